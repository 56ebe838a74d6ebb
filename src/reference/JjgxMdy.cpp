/*
 * Edits one process of a trade, adding it in mode 1 or changing it in mode 2, together with its
 * split among worker positions. The split lives in the in-memory tmpSplit data set, whose rows
 * hold a position as "[code]name", a ratio, and a price derived as the process price times the
 * ratio to four decimals. Saving passes the process and all split rows to Processes::save. In mode
 * 1 the dialog stays open after each save for the next process.
 */
#include "reference/JjgxMdy.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "reference/Processes.h"
#include "store/DBFun.h"
#include "toolkit/DataGrid.h"
#include "toolkit/DataNavigator.h"
#include "toolkit/DataSet.h"
#include "toolkit/EnterAsTab.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"
#include "toolkit/NumEdit.h"
#include "toolkit/FieldRow.h"

TfrmJjgxMdy::TfrmJjgxMdy(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("TfrmJjgxMdy");
  setWindowTitle(QStringLiteral("计件工序修改"));

  lblGz = new QLabel(QStringLiteral("所属工种："), this);
  lblGz->setObjectName("lblGz");
  QFont bold = lblGz->font();
  bold.setBold(true);
  lblGz->setFont(bold);

  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  edtCode = edit("edtCode");
  edtName = edit("edtName");
  edtUnit = edit("edtUnit");
  edtPrice = new NumEdit(6, true, this);
  edtPrice->setObjectName("edtPrice");
  edtRs = new NumEdit(6, false, this);
  edtRs->setObjectName("edtRs");
  // The validator accepts digits only, and the event filter below drops other keys before they
  // reach it.
  edtCode->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtCode));
  edtCode->installEventFilter(this);

  auto* fields = new QGridLayout;
  int row = 0;
  auto place = [&](const QString& caption, QWidget* control, QWidget* after = nullptr) {
    addFieldRow(fields, row, caption, control, Qt::AlignRight);
    if (after) fields->addWidget(after, row, 2);
    ++row;
  };
  place(QStringLiteral("工序代码"), edtCode);
  place(QStringLiteral("工序名称"), edtName);
  place(QStringLiteral("计价单位"), edtUnit);
  place(QStringLiteral("计件单价"), edtPrice, new QLabel(QStringLiteral("元"), this));
  place(QStringLiteral("工序人数"), edtRs);
  fields->setColumnMinimumWidth(1, 220);

  tmpSplit = new DataSet(this);
  tmpSplit->setObjectName("tmpSplit");
  tmpSplit->addField("workertp", FieldType::String, 30);
  tmpSplit->addField("bl", FieldType::Float);
  tmpSplit->addField("price", FieldType::Float);
  tmpSplit->createTable();

  QStringList positions;
  Query& q = dmMain()->qryExec;
  q.open("select * from worker_tp order by tpcode");
  // These position texts become the pick list of the position column.
  for (q.first(); !q.eof(); q.next()) positions << MyFun::codeName(q.str("tpcode"), q.str("tpname"));
  q.close();

  auto* group = new QGroupBox(QStringLiteral("职位分成"), this);
  group->setObjectName("GroupBox1");
  grid = new DataGrid(group);
  grid->setObjectName("grid");
  grid->setAutoAppend(true);
  GridColumn tp{"workertp", QStringLiteral("职位名称"), 170};
  tp.pickList = positions;
  GridColumn bl{"bl", QStringLiteral("分成比例"), 90};
  GridColumn pr{"price", QStringLiteral("单价"), 90};
  // The price column is read-only because it is computed from the ratio.
  pr.readOnly = true;
  pr.infoColor = true;
  pr.displayFormat = "0.0000";
  grid->setColumns({tp, bl, pr});
  grid->setDataSet(tmpSplit);

  nav = new DataNavigator(grid, group);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(nav);
  groupLayout->addWidget(grid);

  btnSave = new QPushButton(QStringLiteral("保存"), this);
  btnSave->setObjectName("btnSave");
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblGz);
  layout->addLayout(fields);
  layout->addWidget(group, 1);
  layout->addLayout(buttons);
  resize(420, 480);

  new EnterAsTab(this);
  Guard::connect(btnSave, &QPushButton::clicked, this, &TfrmJjgxMdy::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // While loadSplit fills the table, rows from the database are posted without the position check.
  tmpSplit->beforePost = [this](DataSet&) { return loading_ || checkSplitRow(); };
  tmpSplit->onFieldChange = [this](DataSet& ds, const QString& field) {
    if (loading_ || field.compare("bl", Qt::CaseInsensitive) != 0) return;
    // A changed ratio recomputes the row's price: a unit price of 2.5 with ratio 0.3 gives 0.75,
    // shown as 0.7500.
    ds.setValue("price", MyFun::roundTo(4, price() * ds.num("bl")));
  };
  connect(edtPrice, &NumEdit::changed, this, [this] {
    // A changed process price reprices every split row, except while the caller fills the fields
    // with recalc turned off.
    if (recalc_) recalcPrices();
  });
}

QString TfrmJjgxMdy::priceText(double price) { return QString::number(price, 'f', 6); }

// Only digits and backspace reach the code box; Enter has already moved the
// focus on by then and is dropped like every other key.
bool TfrmJjgxMdy::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtCode && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    QString text = key->text();
    // Keys whose text is empty, such as the arrows or Delete, pass through; only single-character
    // text is checked for a digit.
    bool digit = text.size() == 1 && text[0] >= '0' && text[0] <= '9';
    if (!text.isEmpty() && !digit && key->key() != Qt::Key_Backspace && key->key() != Qt::Key_Tab &&
        key->key() != Qt::Key_Backtab)
      return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmJjgxMdy::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (loaded_) return;
  loaded_ = true;
  // Loading waits for the first show because the caller sets the mode, trade and code between
  // construction and exec.
  if (mode_ == 2) loadSplit();
}

void TfrmJjgxMdy::loadSplit() {
  tmpSplit->createTable();
  Query& q = dmMain()->qryExec;
  q.close();
  q.setSql(
      "select '['||a.tpcode||']'||tpname as workertp,bl,price from jjgx_d a,worker_tp b "
      "where a.tpcode=b.tpcode and gzcode=:gzcode and gxcode=:gxcode  order by a.tpcode");
  q.bind("gzcode", gzcode_).bind("gxcode", edtCode->text());
  q.open();
  // loading_ stops beforePost from checking and onFieldChange from recomputing, so each row keeps
  // the price stored in jjgx_d.
  loading_ = true;
  tmpSplit->disableControls();
  for (q.first(); !q.eof(); q.next()) {
    tmpSplit->append();
    tmpSplit->setValue("workertp", q.str("workertp"));
    tmpSplit->setValue("bl", q.field("bl").value());
    tmpSplit->setValue("price", q.field("price").value());
    tmpSplit->post();
  }
  q.close();
  tmpSplit->enableControls();
  loading_ = false;
  if (!tmpSplit->isEmpty()) tmpSplit->first();
}

double TfrmJjgxMdy::price() const { return edtPrice->number(); }

void TfrmJjgxMdy::recalcPrices() {
  if (tmpSplit->isEmpty()) return;
  double p = price();
  // The current row number is kept so the cursor can return there after the loop.
  int current = tmpSplit->recNo();
  tmpSplit->disableControls();
  for (bool moved = tmpSplit->first(); moved && !tmpSplit->eof(); moved = tmpSplit->next()) {
    tmpSplit->edit();
    // A unit price of 4 with ratio 0.25 gives 1.0000.
    tmpSplit->setValue("price", MyFun::roundTo(4, p * tmpSplit->num("bl")));
    // A refused post stops the loop with that row still in edit, and the cursor is then left on it
    // instead of returning.
    if (!tmpSplit->post()) break;
  }
  if (tmpSplit->state() == DataSet::Browse && !tmpSplit->isEmpty()) tmpSplit->moveTo(current);
  tmpSplit->enableControls();
}

bool TfrmJjgxMdy::checkSplitRow() {
  QString tp = tmpSplit->str("workertp");
  int open = tp.indexOf('['), close = tp.indexOf(']');
  if (tp.isEmpty())
    splitError_ = QStringLiteral("请选择职位");
  else if (open < 0 || close < 0 || close <= open + 1)
    splitError_ = QStringLiteral("职位输入错误");
  else if (!DBFun::positionExists(tp.mid(1, close - 1)))
    splitError_ = QStringLiteral("职位不存在");
  else
    return true;
  // The message is also kept in splitError_ so btnSaveClick can raise it when a pending row fails
  // to post.
  MsgBox::error(splitError_, QStringLiteral("错误"), this);
  return false;
}

void TfrmJjgxMdy::btnSaveClick() {
  QString code = edtCode->text();
  if (code.isEmpty() || edtName->text().isEmpty()) {
    MsgBox::error(QStringLiteral("请填写工序代码和名称"), QStringLiteral("提示"), this);
    return;
  }
  // The number fields are validated and any open cell editor is written into its row before
  // anything is checked against the data.
  if (!NumEdit::checkAll(this) || !grid->commitEditor()) return;
  // Duplicate codes are checked only when adding, since the code box is locked when modifying.
  if (mode_ == 1 && DBFun::processExists(gzcode_, code)) {
    MsgBox::error(QStringLiteral("工序代码已存在"), QStringLiteral("提示"), this);
    return;
  }
  try {
    // A blank row left by auto-append is dropped instead of being checked; any other pending row
    // must post, or the save stops with the split error.
    if (tmpSplit->state() == DataSet::Insert && !tmpSplit->modified())
      tmpSplit->cancel();
    else if (tmpSplit->isEditing() && !tmpSplit->post())
      throw StoreError(splitError_);
    const int tp = tmpSplit->fieldIndex("workertp"), bl = tmpSplit->fieldIndex("bl"),
              pr = tmpSplit->fieldIndex("price");
    QVector<Processes::Share> split;
    for (int row = 0; row < tmpSplit->recordCount(); ++row) {
      const QString workertp = tmpSplit->valueAt(row, tp).toString();
      // The position code is the text between the leading bracket and the first ']'.
      split.append({workertp.mid(1, workertp.indexOf(']') - 1), MyFun::toNumber(tmpSplit->valueAt(row, bl)),
                    MyFun::toNumber(tmpSplit->valueAt(row, pr))});
    }
    Processes::save(db(), {gzcode_, code, edtName->text(), edtUnit->text(), edtPrice->value(), edtRs->value()},
                    split, mode_ == 1);
  } catch (const std::exception& e) {
    MsgBox::error(QStringLiteral("保存失败(") + ErrorText::of(e) + ")", QStringLiteral("错误"), this);
    return;
  }
  MsgBox::info(QStringLiteral("保存成功"), QStringLiteral("提示"), this);
  if (mode_ != 1) {
    accept();
    return;
  }
  // In add mode the form is prepared for the next process with a new code, an empty split and a
  // price of 0, while the name, unit and number of workers keep their values.
  edtCode->setText(DBFun::nextProcessCode(gzcode_));
  tmpSplit->emptyTable();
  edtPrice->setValue(0);
  edtCode->setFocus();
}
