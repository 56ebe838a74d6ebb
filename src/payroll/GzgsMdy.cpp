/*
 * Dialog that edits one formula row of gzgs: the target item, the formula text and an optional
 * condition. The gzxm items are read once into items_ in xh order. They fill the target combo and
 * the source list, and they drive describe, problemOf and itemsReadFromTarget. Operator and item
 * buttons append text to whichever box the radio buttons select. save checks both texts with
 * TExParser, asks before saving text it doubts, then inserts or updates with readable
 * descriptions, so setMode must come before exec.
 */
#include "payroll/GzgsMdy.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/MainDM.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "payroll/ExParser.h"
#include "store/DBFun.h"
#include "toolkit/EnterAsTab.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"

TfrmGzgsMdy::TfrmGzgsMdy(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmGzgsMdy");
  setWindowTitle("工资项目修改");

  Query q(&db());
  q.open("select * from gzxm order by xh");
  // items_ keeps gzxm order by xh; itemIndex positions, and so the order check in
  // itemsReadFromTarget, rely on it.
  for (q.first(); !q.eof(); q.next()) items_.append({q.str("fname"), q.str("xmname")});

  cboDest = new QComboBox(this);
  cboDest->setObjectName("cboDest");
  lstSrc = new QListWidget(this);
  lstSrc->setObjectName("lstSrc");
  for (const Item& it : items_) {
    cboDest->addItem(MyFun::codeName(it.fname, it.xmname));
    lstSrc->addItem(MyFun::codeName(it.fname, it.xmname));
  }
  lstSrc->addItem("[JJe]计件金额");
  lstSrc->addItem("[JSl]计件数量");
  lstSrc->addItem("[GZTP]工资类型");
  cboDest->setCurrentIndex(0);
  lstSrc->setCurrentRow(0);

  edtGs = new QLineEdit(this);
  edtGs->setObjectName("edtGs");
  edtCon = new QLineEdit(this);
  edtCon->setObjectName("edtCon");

  rgOption = new QGroupBox("编辑选项", this);
  rgOption->setObjectName("rgOption");
  rbGs = new QRadioButton("公式", rgOption);
  rbGs->setObjectName("rbGs");
  rbCon = new QRadioButton("条件", rgOption);
  rbCon->setObjectName("rbCon");
  rbGs->setChecked(true);
  auto* optLayout = new QHBoxLayout(rgOption);
  optLayout->addWidget(rbGs);
  optLayout->addWidget(rbCon);
  connect(rbGs, &QRadioButton::toggled, this, &TfrmGzgsMdy::applyOption);

  auto label = [this](const QString& caption, QWidget* buddy) {
    auto* l = new QLabel(caption, this);
    l->setBuddy(buddy);
    return l;
  };
  auto* fields = new QGridLayout;
  fields->addWidget(label("工资项目", cboDest), 0, 0);
  fields->addWidget(cboDest, 0, 1);
  lblGs = label("计算公式", edtGs);
  fields->addWidget(lblGs, 1, 0);
  fields->addWidget(edtGs, 1, 1);
  lblCon = label("采用条件", edtCon);
  fields->addWidget(lblCon, 2, 0);
  fields->addWidget(edtCon, 2, 1);
  fields->setColumnStretch(1, 1);

  auto button = [this](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  static const struct {
    const char* name;
    const char* text;
  } ops[] = {{"btnPlus", "+"}, {"btnMinus", "-"}, {"btnMul", "*"}, {"btnDiv", "/"},
             {"btnLeft", "("}, {"btnRight", ")"}, {"btnGt", ">"},  {"btnLt", "<"},
             {"btnEq", "="},   {"btnGe", ">="},   {"btnLe", "<="}, {"btnNe", "<>"}};
  auto* opGrid = new QGridLayout;
  int i = 0;
  for (const auto& op : ops) {
    QPushButton* b = button(op.name, QString::fromLatin1(op.text));
    b->setFixedWidth(44);
    QFont f = b->font();
    f.setPointSize(f.pointSize() + 2);
    f.setBold(true);
    b->setFont(f);
    b->setFocusPolicy(Qt::NoFocus);  // the caret stays in the box being edited
    // Each button appends its own caption to the box the radio buttons select.
    connect(b, &QPushButton::clicked, this, [this, b] { appendText(b->text()); });
    // Twelve operators at six per row fill two rows; the seventh, ">", goes to row 1, column 0.
    opGrid->addWidget(b, i / 6, i % 6);
    operatorButtons.append(b);
    ++i;
  }

  btnAddItem = button("btnAddItem", "添加项目");
  btnClear = button("btnClear", "清除公式");
  btnYes = button("btnYes", "确定");
  btnCancel = button("btnCancel", "取消");
  connect(btnAddItem, &QPushButton::clicked, this, [this] {
    // Only the code part of the selected source entry is appended; double-clicking an entry clicks
    // this button.
    if (QListWidgetItem* it = lstSrc->currentItem()) appendText(MyFun::codeOf(it->text()));
  });
  connect(lstSrc, &QListWidget::itemDoubleClicked, btnAddItem, &QPushButton::click);
  connect(btnClear, &QPushButton::clicked, this, [this] {
    QLineEdit* box = activeBox();
    box->clear();
    box->setFocus();
  });
  Guard::connect(btnYes, &QPushButton::clicked, this, &TfrmGzgsMdy::save);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addWidget(rgOption);
  left->addLayout(opGrid);
  auto* edits = new QHBoxLayout;
  edits->addWidget(btnAddItem);
  edits->addWidget(btnClear);
  edits->addStretch();
  left->addLayout(edits);
  left->addStretch();

  auto* right = new QVBoxLayout;
  right->addWidget(label("来源项目", lstSrc));
  right->addWidget(lstSrc, 1);

  auto* body = new QHBoxLayout;
  body->addLayout(left, 3);
  body->addLayout(right, 2);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnYes);
  bottom->addWidget(btnCancel);

  auto* top = new QVBoxLayout(this);
  top->addLayout(body, 1);
  top->addLayout(bottom);
  resize(600, 340);

  // the fields in their reading order, though the source list sits apart
  setTabOrder(cboDest, edtGs);
  setTabOrder(edtGs, edtCon);
  setTabOrder(edtCon, lstSrc);
  setTabOrder(lstSrc, rbGs);
  setTabOrder(rbGs, rbCon);
  setTabOrder(rbCon, btnAddItem);
  setTabOrder(btnAddItem, btnClear);
  setTabOrder(btnClear, btnYes);
  setTabOrder(btnYes, btnCancel);

  // rbGs was checked before toggled was connected, so the enabled states are set here explicitly.
  // Later, one connection covers both radios, since checking either one toggles rbGs.
  applyOption();
  new EnterAsTab(this);
}

// save inserts in Add mode and updates row xh in Modify mode, so this must be called before the
// dialog runs.
void TfrmGzgsMdy::setMode(Mode mode, int xh) {
  mode_ = mode;
  xh_ = xh;
}

QLineEdit* TfrmGzgsMdy::activeBox() const { return rbCon->isChecked() ? edtCon : edtGs; }

void TfrmGzgsMdy::applyOption() {
  const bool gs = rbGs->isChecked();
  edtGs->setEnabled(gs);
  lblGs->setEnabled(gs);
  edtCon->setEnabled(!gs);
  lblCon->setEnabled(!gs);
}

void TfrmGzgsMdy::appendText(const QString& piece) {
  QLineEdit* box = activeBox();
  box->setText(box->text() + piece);
  // Pieces always go at the end, not at the caret; the caret then moves to the end and focus
  // returns to the box.
  box->setCursorPosition(box->text().size());
  box->setFocus();
}

QString TfrmGzgsMdy::describe(const QString& text) const {
  QString s = text;
  for (int i = items_.size() - 1; i >= 0; --i) s = MyFun::replaceFirst(s, items_[i].fname, items_[i].xmname);
  s = MyFun::replaceFirst(s, "JJe", "计件金额");
  s = MyFun::replaceFirst(s, "JSl", "计件数量");
  return MyFun::replaceFirst(s, "GZTP", "工资类型");
}

int TfrmGzgsMdy::itemIndex(const QString& name) const {
  // Only names starting with a lower-case f can be items, while the match itself ignores case:
  // "F1" gives -1, and "f1" matches an item stored as F1.
  if (!name.startsWith('f')) return -1;
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i].fname.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString TfrmGzgsMdy::problemOf(const QString& text) const {
  TExParser p;
  p.setExpression(text);
  QStringList names;
  QVector<FormulaRef> refs;
  try {
    // A text that does not parse returns the parser's reason as its problem.
    names = p.names();
    refs = p.references();
  } catch (const EvalError& e) {
    return e.reason();
  }
  // The salary sheet gives values to item names beginning with a lower-case
  // "f", to exactly JJe and JSl, and to GZTP in any case.
  for (const QString& n : names) {
    if (n == "JJe" || n == "JSl" || n.compare("GZTP", Qt::CaseInsensitive) == 0) continue;
    if (itemIndex(n) < 0) return QString("“%1”不是工资项目，也不是JJe、JSl或GZTP").arg(n);
  }
  // A reference that names an item must name an existing one; references without an item are not
  // checked.
  for (const FormulaRef& r : refs)
    if (!r.item.isEmpty() && itemIndex(r.item) < 0) return QString("“%1”不是工资项目").arg(r.item);
  return {};
}

QStringList TfrmGzgsMdy::itemsReadFromTarget(const QString& target, const QStringList& texts) const {
  const int targetIndex = itemIndex(target);
  QStringList later;
  // A target that is no item gives no warning.
  if (targetIndex < 0) return later;
  for (const QString& text : texts) {
    TExParser p;
    p.setExpression(text);
    QStringList names;
    try {
      names = p.names();
    } catch (const EvalError&) {
      // Texts that do not parse are skipped here, since problemOf has already reported them.
      continue;
    }
    for (const QString& n : names) {
      const int i = itemIndex(n);
      // i >= targetIndex includes the target itself, and names that are no item (-1) never pass
      // because targetIndex is at least 0. Example: with items f1, f2, f3, target f2 and formula
      // f1+f2*f3, the names of f2 and f3 are listed, each once.
      if (i >= targetIndex && !later.contains(items_[i].xmname)) later << items_[i].xmname;
    }
  }
  return later;
}

void TfrmGzgsMdy::save() {
  const QString gs = edtGs->text();
  const QString con = edtCon->text();
  if (gs.isEmpty()) {
    MsgBox::error("公式不能为空", "提示", this);
    return;
  }
  QString problem = problemOf(gs);
  // The condition may be empty and is checked only when the formula passed; any problem still lets
  // the user save after confirming.
  if (problem.isEmpty() && !con.isEmpty()) {
    problem = problemOf(con);
    if (!problem.isEmpty()) problem = "采用条件中" + problem;
  }
  if (!problem.isEmpty() && !MsgBox::ask("公式有误：" + problem + "，仍要保存吗？", this)) return;
  // Items are calculated in item order: a formula reading its own or a later
  // item gets the value from before the calculation.
  const QString target = MyFun::codeOf(cboDest->currentText());
  const QStringList later = itemsReadFromTarget(target, {gs, con});
  if (!later.isEmpty() &&
      !MsgBox::ask("公式引用了排在后面的项目“" + later.join("、") + "”，计算时将使用计算前的值，仍要保存吗？", this))
    return;

  try {
    Query q(&db());
    if (mode_ == Add) {
      q.setSql("insert into gzgs(xh,fname,gs,gsdesc,con,condesc) values(:xh,:fname,:gs,:gsdesc,:con,:condesc)");
      // A new formula takes the next number from DBFun; a modification keeps the number given to
      // setMode.
      q.bind(":xh", DBFun::nextFormulaNumber());
    } else {
      q.setSql("update gzgs set fname=:fname,gs=:gs,gsdesc=:gsdesc,con=:con,condesc=:condesc where xh=:xh");
      q.bind(":xh", xh_);
    }
    q.bind(":fname", target);
    // The descriptions are stored next to the texts, and the formula list shows them as columns of
    // their own.
    q.bind(":gs", gs).bind(":gsdesc", describe(gs));
    q.bind(":con", con).bind(":condesc", describe(con));
    q.exec();
  } catch (const std::exception& e) {
    // On failure the dialog stays open with its entries. Success accepts it, which is what makes
    // TfrmGzgs::modify reopen and relocate.
    MsgBox::error("保存失败(" + ErrorText::of(e) + ")", "错误", this);
    return;
  }
  MsgBox::info("保存成功", "提示", this);
  accept();
}
