/*
 * Edits one piece-work record: a header with date, trade, process, price, headcount, coefficient,
 * quantity and amount, and a grid of worker lines held in the in-memory `tmp` data set. A caller
 * picks the mode with `prepareAdd` or `prepareModify` before showing the dialog; the first
 * `showEvent` creates the line table and, in modify mode, loads the stored lines. Changes flow
 * downward. A chosen process fills the price and headcount, price, quantity or coefficient
 * recompute the amount, and a new amount is spread over every line by its ratio. A chosen position
 * fills a line's ratio from the process split. The flags `filling_` and `lineSwitch_` silence
 * these handlers while code rather than the user writes the fields.
 */
#include "piecework/JjDataMdy.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "app/Session.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "piecework/Piecework.h"
#include "toolkit/NumEdit.h"
#include "toolkit/WideCombo.h"
#include "reference/SelWorker.h"
#include "store/DBFun.h"
#include "toolkit/DataGrid.h"
#include "toolkit/DataNavigator.h"
#include "toolkit/EnterAsTab.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"
#include "toolkit/FieldRow.h"

namespace {

// Caption of every error box in this dialog.
const QString kError = QStringLiteral("错误");

// A "[code]name" text that really names a code: both brackets, and at least
// one character between the first "[" and the first "]".
bool hasCode(const QString& text) {
  // For example, "[01]ab" has open 0 and close 3 and passes; "[]ab" has close 1, which is not
  // greater than open + 1, and fails; "ab" has no brackets and fails.
  int open = text.indexOf('['), close = text.indexOf(']');
  return open >= 0 && close > open + 1;
}

QString lineCode(const QString& text) { return MyFun::codeOf(text); }

}  // namespace

// Builds the layout and fills the trade and coefficient lists. It then wires the handlers, so
// values set here do not trigger them.
TfrmJjDataMdy::TfrmJjDataMdy(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmJjDataMdy");
  setWindowTitle(QStringLiteral("增加计件数据"));

  auto* header = new QGridLayout;
  int row = 0;
  // `after` goes into a third column, such as the currency label beside the price.
  auto addRow = [&](const QString& caption, QWidget* field, QWidget* after = nullptr) {
    addFieldRow(header, row, caption, field);
    if (after) header->addWidget(after, row, 2);
    ++row;
  };

  edtDt = new QDateEdit(this);
  edtDt->setObjectName("edtDt");
  edtDt->setDisplayFormat("yyyy-MM-dd");
  edtDt->setCalendarPopup(true);
  addRow(QStringLiteral("日  期"), edtDt);

  cboGz = new WideCombo(this);
  cboGz->setObjectName("cboGz");
  addRow(QStringLiteral("计件工种"), cboGz);
  cboGx = new WideCombo(this);
  cboGx->setObjectName("cboGx");
  addRow(QStringLiteral("计件工序"), cboGx);

  edtUnit = new QLineEdit(this);
  edtUnit->setObjectName("edtUnit");
  edtUnit->setReadOnly(true);
  edtUnit->setFocusPolicy(Qt::NoFocus);  // shown only: Enter passes it by
  addRow(QStringLiteral("计价单位"), edtUnit);

  edtPrice = new NumEdit(6, false, this);
  edtPrice->setObjectName("edtPrice");
  addRow(QStringLiteral("计件单价"), edtPrice, new QLabel(QStringLiteral("元"), this));
  edtRs = new NumEdit(6, false, this);
  edtRs->setObjectName("edtRs");
  addRow(QStringLiteral("工序人数"), edtRs);

  cboXs = new WideCombo(this);
  cboXs->setObjectName("cboXs");
  addRow(QStringLiteral("系数名称"), cboXs);
  edtXs = new NumEdit(2, true, this);
  edtXs->setObjectName("edtXs");
  addRow(QStringLiteral("系  数"), edtXs);
  edtSl = new NumEdit(2, true, this);
  edtSl->setObjectName("edtSl");
  addRow(QStringLiteral("计件数量"), edtSl);
  edtJe = new NumEdit(2, true, this);
  edtJe->setObjectName("edtJe");
  edtJe->setReadOnly(true);
  edtJe->setFocusPolicy(Qt::NoFocus);
  addRow(QStringLiteral("计件金额"), edtJe);
  header->setColumnStretch(1, 1);

  // the lines
  tmp.setObjectName("tmp");
  // "worker" and "workertp" hold "[code]name" texts; the code is taken back out with `lineCode`
  // when saving. "bl" is the ratio and "je" is the line amount.
  tmp.addField("worker", FieldType::String, 40);
  tmp.addField("workertp", FieldType::String, 30);
  tmp.addField("bl", FieldType::Float);
  tmp.addField("je", FieldType::Float);

  grid = new DataGrid(this);
  grid->setObjectName("grid");
  grid->setAutoAppend(true);

  // The pick list offers positions as code-name texts. `positions_` maps code to name so that
  // `loadLines` can turn stored codes into the same texts.
  QStringList positionList;
  {
    Query q(&db());
    q.open("select * from worker_tp order by tpcode");
    for (q.first(); !q.eof(); q.next()) {
      positionList << MyFun::codeName(q.str("tpcode"), q.str("tpname"));
      positions_.insert(q.str("tpcode"), q.str("tpname"));
    }
  }
  GridColumn cWorker{"worker", QStringLiteral("员工姓名"), 120};
  cWorker.ellipsis = true;
  GridColumn cTp{"workertp", QStringLiteral("职位名称"), 110};
  cTp.pickList = positionList;
  GridColumn cBl{"bl", QStringLiteral("分成比例"), 70, "0.00"};
  GridColumn cJe{"je", QStringLiteral("金额"), 80, "0.00"};
  // The line amount is always derived from the ratio and the record amount, so it is not typed.
  cJe.readOnly = true;
  cJe.infoColor = true;
  grid->setColumns({cWorker, cTp, cBl, cJe});
  grid->setDataSet(&tmp);

  auto* nav = new DataNavigator(grid, this);
  nav->setDeleteQuestion(QStringLiteral("删除记录吗？"));

  auto* linesBox = new QGroupBox(QStringLiteral("员工分成"), this);
  auto* linesLayout = new QVBoxLayout(linesBox);
  linesLayout->addWidget(nav);
  linesLayout->addWidget(grid);

  btnSave = new QPushButton(QStringLiteral("保存"), this);
  btnSave->setObjectName("btnSave");
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);

  auto* top = new QHBoxLayout;
  top->addLayout(header, 2);
  top->addWidget(linesBox, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  resize(820, 420);

  // FormCreate: the fill switch is off; the lists with their empty entries
  cboGz->addItem(QString());
  cboGz->addItems(DBFun::codeNames("jjgz", "gzcode", "gzname"));
  cboXs->addItem(QString());
  cboXs->addItems(DBFun::codeNames("jjxs", "xscode", "xsname"));
  edtDt->setDate(Session::bizQDate());

  // only the user's choices run the change handlers
  Guard::connect(cboGz, &QComboBox::activated, this, &TfrmJjDataMdy::cboGzChange);
  Guard::connect(cboGx, &QComboBox::activated, this, &TfrmJjDataMdy::cboGxChange);
  Guard::connect(cboXs, &QComboBox::activated, this, &TfrmJjDataMdy::cboXsChange);
  // `edtJe`'s change signal is the step that spreads a new record amount over the lines.
  connect(edtPrice, &NumEdit::changed, this, &TfrmJjDataMdy::edtSlChange);
  connect(edtXs, &NumEdit::changed, this, &TfrmJjDataMdy::edtSlChange);
  connect(edtSl, &NumEdit::changed, this, &TfrmJjDataMdy::edtSlChange);
  connect(edtJe, &NumEdit::changed, this, &TfrmJjDataMdy::edtJeChange);

  tmp.onFieldChange = [this](DataSet&, const QString& field) {
    if (field == "workertp")
      tmpworkertpChange();
    else if (field == "bl")
      tmpblChange();
  };
  // A false return keeps the line in edit, so an invalid worker or position is never posted.
  tmp.beforePost = [this](DataSet&) { return tmpBeforePost(); };
  // Column 0 is the worker column; its button opens the worker picker.
  connect(grid, &DataGrid::editButtonClicked, this, [this](int column) {
    if (column == 0) gridColumns0EditButtonClick();
  });

  Guard::connect(btnSave, &QPushButton::clicked, this, &TfrmJjDataMdy::btnYesClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  new EnterAsTab(this);
  // Installed on the application so that Enter is also seen in the cell editors the grid creates
  // later.
  qApp->installEventFilter(this);
}

// The callbacks capture `this` and `tmp` outlives this body, so they are cleared first and cannot
// call into a dialog that is being destroyed.
TfrmJjDataMdy::~TfrmJjDataMdy() {
  qApp->removeEventFilter(this);
  tmp.onFieldChange = nullptr;
  tmp.beforePost = nullptr;
}

void TfrmJjDataMdy::prepareAdd() {
  mode_ = Add;
  setWindowTitle(QStringLiteral("增加计件数据"));
}

// `activated` fires only on user choices, so the process list is filled here explicitly before the
// process is selected. `filling_` stops the value changes from recomputing the stored amount. This
// must run before the dialog is shown, since `showEvent` reads `pid_` to load the lines.
void TfrmJjDataMdy::prepareModify(const JjRecord& r) {
  mode_ = Modify;
  pid_ = r.pid;
  setWindowTitle(QStringLiteral("修改计件数据"));
  filling_ = true;
  edtDt->setDate(r.dt);
  cboGz->setCurrentIndex(cboGz->findText(r.gzText));
  fillProcesses();
  cboGx->setCurrentIndex(cboGx->findText(r.gxText));
  edtPrice->setValue(r.price);
  edtRs->setValue(r.rs);
  cboXs->setCurrentIndex(cboXs->findText(r.xsText));
  edtXs->setValue(r.xs);
  edtSl->setValue(r.sl);
  edtJe->setValue(r.je);
  filling_ = false;
}

// Runs once, because later shows would otherwise recreate the table and load the lines again.
void TfrmJjDataMdy::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  tmp.createTable();
  if (mode_ == Modify) loadLines();
}

// ---------------------------------------------------------------- header

void TfrmJjDataMdy::fillProcesses() {
  // With no trade the process list stays empty, without even a blank entry; otherwise a blank
  // entry leads the list and is selected.
  if (cboGz->currentText().isEmpty()) {
    cboGx->clear();
    return;
  }
  cboGx->clear();
  cboGx->addItem(QString());
  cboGx->addItems(DBFun::processNames(MyFun::codeOf(cboGz->currentText())));
  cboGx->setCurrentIndex(0);
}

void TfrmJjDataMdy::cboGzChange() { fillProcesses(); }

// A process row that cannot be found leaves the header unchanged and returns before the amount is
// recomputed.
void TfrmJjDataMdy::cboGxChange() {
  if (cboGx->currentText().isEmpty()) {
    edtUnit->clear();
    edtPrice->setValue(0);
    edtRs->setValue(0);
  } else {
    Query q(&db());
    q.setSql("select * from jjgx where gzcode=:gzcode and gxcode=:gxcode");
    q.bind("gzcode", MyFun::codeOf(cboGz->currentText()));
    q.bind("gxcode", MyFun::codeOf(cboGx->currentText()));
    q.open();
    if (q.isEmpty()) return;
    edtUnit->setText(q.str("unit"));
    edtPrice->setValue(q.field("price").value());
    edtRs->setValue(q.field("rs").value());
  }
  // the amount follows the price even when its text did not change
  edtSlChange();
}

void TfrmJjDataMdy::cboXsChange() {
  // Index 0 is the blank "no coefficient" entry, and -1 means nothing is selected.
  if (cboXs->currentIndex() <= 0) {
    edtXs->setValue(0);
  } else {
    Query q(&db());
    q.setSql("select * from jjxs where xscode=:xscode");
    q.bind("xscode", MyFun::codeOf(cboXs->currentText()));
    q.open();
    if (!q.isEmpty()) edtXs->setValue(q.field("xs").value());
  }
  // choosing or leaving a coefficient changes the amount even when the
  // coefficient value stays the same
  edtSlChange();
}

// The combo decides whether the coefficient applies, so with the blank entry chosen any value left
// in `edtXs` is ignored.
void TfrmJjDataMdy::edtSlChange() {
  if (filling_) return;
  edtJe->setValue(
      Piecework::recordAmount(edtPrice->number(), edtSl->number(), cboXs->currentIndex() > 0, edtXs->number()));
}

double TfrmJjDataMdy::amount() const { return edtJe->number(); }

// Does nothing without lines or while filling. `lineSwitch_` lets each line post without the
// worker checks and stops a position write from fetching a ratio. `disableControls` keeps the grid
// from following each move.
void TfrmJjDataMdy::edtJeChange() {
  if (filling_ || !tmp.isActive() || tmp.isEmpty()) return;
  // A line the user is still editing is set aside and put back in edit
  // afterwards, so that its checks still run before it is posted.
  const QStringList names{"worker", "workertp", "bl"};
  int current = tmp.recNo();
  bool pending = tmp.isEditing() && tmp.modified();
  bool pendingNew = pending && tmp.state() == DataSet::Insert;
  QVariantList typed;
  if (pending)
    for (const QString& n : names) typed << tmp.value(n);
  tmp.disableControls();
  lineSwitch_ = true;
  try {
    if (tmp.isEditing()) tmp.cancel();
    for (int r = 0; r < tmp.recordCount(); ++r) {
      tmp.moveTo(r);
      tmp.edit();
      tmp.setValue("je", Piecework::lineAmount(amount(), MyFun::toNumber(tmp.value("bl"))));
      tmp.post();
    }
    if (pending) {
      if (pendingNew) {
        // A new line is appended again at the end, so `current` is not needed for it.
        tmp.append();
      } else {
        tmp.moveTo(current);
        tmp.edit();
      }
      for (int i = 0; i < names.size(); ++i) tmp.setValue(names[i], typed[i]);  // the ratio sets the amount
    } else if (!tmp.isEmpty()) {
      // Clamped because cancelling an unchanged new line removes a row. With `current` 5 and three
      // rows left, row 2 becomes current.
      tmp.moveTo(qMin(current, tmp.recordCount() - 1));
    }
  } catch (...) {
    lineSwitch_ = false;
    tmp.enableControls();
    throw;
  }
  lineSwitch_ = false;
  tmp.enableControls();
}

// ---------------------------------------------------------------- lines

void TfrmJjDataMdy::tmpblChange() {
  // Uses the header amount, so the line amount reflects both the ratio and the current header.
  tmp.setValue("je", Piecework::lineAmount(amount(), MyFun::toNumber(tmp.value("bl"))));
}

// Runs only for a user's own edit, and only after a process is chosen. If the split has no ratio
// for the position, the typed ratio is kept.
void TfrmJjDataMdy::tmpworkertpChange() {
  if (lineSwitch_) return;
  QString text = tmp.str("workertp");
  if (text.isEmpty() || cboGx->currentText().isEmpty()) return;
  if (!hasCode(text)) {
    MsgBox::error(QStringLiteral("职位输入错误"), kError, this);
    return;
  }
  const QString gz = MyFun::codeOf(cboGz->currentText()), gx = MyFun::codeOf(cboGx->currentText());
  const QVariant ratio = Piecework::Splits(db(), gz, gx).ratio(gz, gx, lineCode(text));
  if (!ratio.isNull()) tmp.setValue("bl", ratio);
}

// The worker must name an existing worker code. An empty position is accepted, but a position that
// is filled in must name an existing position code. Each refusal shows its message and keeps the
// line in edit.
bool TfrmJjDataMdy::tmpBeforePost() {
  if (lineSwitch_) return true;
  QString worker = tmp.str("worker");
  QString position = tmp.str("workertp");
  QString refusal;
  if (worker.isEmpty())
    refusal = QStringLiteral("请选择员工");
  else if (!hasCode(worker))
    refusal = QStringLiteral("员工输入错误");
  else if (!DBFun::workerExists(lineCode(worker)))
    refusal = QStringLiteral("员工不存在");
  else if (position.isEmpty())
    return true;
  else if (!hasCode(position))
    refusal = QStringLiteral("职位输入错误");
  else if (!DBFun::positionExists(lineCode(position)))
    refusal = QStringLiteral("职位不存在");
  if (refusal.isEmpty()) return true;
  MsgBox::error(refusal, kError, this);
  return false;
}

// Fills the current line, or a new one when the table is empty. Writing "workertp" runs
// `tmpworkertpChange`, which can fill the ratio.
void TfrmJjDataMdy::setWorker(const QString& code, const QString& name) {
  if (tmp.isEmpty())
    tmp.append();
  else
    tmp.edit();
  tmp.setValue("worker", MyFun::codeName(code, name));
  tmp.setValue("workertp", DBFun::workerPosition(code));
  syncEditor();
}

// An editor left open over the employee cell would write its old text back.
void TfrmJjDataMdy::syncEditor() {
  if (auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())))
    editor->setText(grid->cellValue(tmp.recNo(), grid->currentColumn()).toString());
}

// A cancelled picker leaves the line as it was.
void TfrmJjDataMdy::gridColumns0EditButtonClick() {
  TfrmSelWorker picker(this);
  if (picker.exec() == QDialog::Accepted) setWorker(picker.wkcode(), picker.wkname());
}

// Only Enter or Return without Ctrl, and only on the grid or its open cell editor. When an editor
// is open only its own key event is handled, so a key reaching both widgets acts once. A true
// return consumes the key.
bool TfrmJjDataMdy::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  if (key->modifiers() & Qt::ControlModifier) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || (w != grid && !grid->isAncestorOf(w))) return false;
  // the key reaches the grid and, while a cell is edited, the cell's editor
  QWidget* editor = grid->indexWidget(grid->currentIndex());
  if (editor ? w != editor : w != grid) return false;
  return gridKeyDown();
}

// Acts in the worker column, or on any column while the table is empty. Blank worker text opens
// the picker. Text starting with a digit is looked up as a worker code, so "012" becomes that
// worker's code-name text. Other text is kept as typed, and `tmpBeforePost` checks it later. After
// typing, Enter moves to the next cell.
bool TfrmJjDataMdy::gridKeyDown() {
  if (!tmp.isActive()) return false;
  if (!tmp.isEmpty() && grid->currentColumn() != 0) return false;
  auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
  bool editing = editor != nullptr;
  QString typed = editing ? editor->text() : QString();
  if (editing) {
    // the editor goes first so that what follows writes the cell itself
    emit grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  auto done = [&] {
    if (!editing) return false;
    grid->moveNext();
    return true;
  };

  if (editing ? typed.isEmpty() : tmp.str("worker").isEmpty()) {
    gridColumns0EditButtonClick();
    return done();
  }
  if (!editing) return false;
  if (typed != tmp.str("worker")) tmp.setValue("worker", typed);
  // `typed` is not empty here, since an empty text took the picker branch above, so `at(0)` has a
  // character.
  if (!(typed.at(0) >= '0' && typed.at(0) <= '9')) return done();

  Query q(&db());
  q.setSql("select * from worker where wkcode=:wkcode");
  q.bind("wkcode", typed);
  q.open();
  if (q.isEmpty()) {
    MsgBox::error(QStringLiteral("员工代码不存在"), QStringLiteral("提示"), this);
    return done();
  }
  setWorker(q.str("wkcode"), q.str("wkname"));
  return done();
}

// ---------------------------------------------------------------- save

void TfrmJjDataMdy::btnYesClick() {
  if (cboGz->currentText().isEmpty() || cboGx->currentText().isEmpty()) {
    MsgBox::error(QStringLiteral("请选择工种和工序"), QStringLiteral("提示"), this);
    return;
  }
  if (!NumEdit::checkAll(this) || !grid->commitEditor()) return;
  if (tmp.isEditing()) {
    if (tmp.modified()) {
      if (!tmp.post()) return;
    } else {
      tmp.cancel();
    }
  }

  Piecework::Record r;
  r.pid = pid_;
  r.dt = edtDt->date();
  r.gzcode = MyFun::codeOf(cboGz->currentText());
  r.gxcode = MyFun::codeOf(cboGx->currentText());
  r.price = edtPrice->value();
  r.rs = edtRs->value();
  // A null `xscode` stores the record without a coefficient.
  r.xscode = cboXs->currentText().isEmpty() ? QVariant() : QVariant(MyFun::codeOf(cboXs->currentText()));
  r.xs = edtXs->value();
  r.sl = edtSl->value();
  r.je = edtJe->value();
  r.opername = Session::operName();
  const int fWorker = tmp.fieldIndex("worker"), fTp = tmp.fieldIndex("workertp");
  const int fBl = tmp.fieldIndex("bl"), fJe = tmp.fieldIndex("je");
  for (int row = 0; row < tmp.recordCount(); ++row)
    r.lines.append({lineCode(tmp.valueAt(row, fWorker).toString()), lineCode(tmp.valueAt(row, fTp).toString()),
                    MyFun::toNumber(tmp.valueAt(row, fBl)), MyFun::toNumber(tmp.valueAt(row, fJe))});
  try {
    pid_ = Piecework::saveRecord(db(), r, mode_ == Add);
  } catch (const std::exception& e) {
    MsgBox::error(QStringLiteral("保存失败(") + ErrorText::of(e) + ")", kError, this);
    return;
  }

  MsgBox::info(QStringLiteral("保存成功"), QStringLiteral("提示"), this);
  if (mode_ == Modify) {
    accept();
    return;
  }
  tmp.emptyTable();
  // The process list is empty when no trade is chosen, so -1 is used then.
  cboGx->setCurrentIndex(cboGx->count() > 0 ? 0 : -1);
  cboXs->setCurrentIndex(0);
  // the next record starts at the process, the first field it must choose
  cboGx->setFocus(Qt::TabFocusReason);
}

// ---------------------------------------------------------------- loading

void TfrmJjDataMdy::loadLines() {
  lineSwitch_ = true;
  tmp.disableControls();
  try {
    Query q(&db());
    q.setSql("select * from jjdata_d d,worker w where d.wkcode=w.wkcode and pid=:pid");
    q.bind("pid", pid_);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
      tmp.append();
      tmp.setValue("worker", MyFun::codeName(q.str("d.wkcode"), q.str("wkname")));
      tmp.setValue("workertp", q.str("d.tpcode"));
      tmp.setValue("bl", q.field("bl").value());
      tmp.setValue("je", q.field("je").value());
      tmp.post();
    }
    for (int r = 0; r < tmp.recordCount(); ++r) {
      tmp.moveTo(r);
      QString code = tmp.str("workertp");
      if (code.isEmpty() || !positions_.contains(code)) continue;
      tmp.setValue("workertp", MyFun::codeName(code, positions_.value(code)));
      tmp.post();
    }
    if (!tmp.isEmpty()) tmp.first();
  } catch (...) {
    lineSwitch_ = false;
    tmp.enableControls();
    throw;
  }
  lineSwitch_ = false;
  tmp.enableControls();
}
