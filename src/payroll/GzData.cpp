#include "payroll/GzData.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "app/Session.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "payroll/GzBank.h"
#include "payroll/GzDataImport.h"
#include "payroll/GzReports.h"
#include "payroll/SalaryMonth.h"
#include "store/DBFun.h"
#include "store/Permission.h"
#include "store/PieceworkMonth.h"
#include "toolkit/DataGrid.h"
#include "toolkit/FrozenColumns.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Setup.h"

namespace {
// The fixed fields before the items: two hidden codes, then what the user sees.
const SalaryMonth::SheetLayout kLayout = SalaryMonth::sheetLayout();
const int kWkcode = kLayout.wkcode;
const int kFirstItem = kLayout.firstItem;

QString monthText(int year, int month) {
  return QStringLiteral("%1-%2").arg(year, 4, 10, QChar('0')).arg(month, 2, 10, QChar('0'));
}

// Marks the sheet as being filled by the program, not typed by the user.
class FillGuard {
 public:
  explicit FillGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FillGuard() { flag_ = false; }

 private:
  bool& flag_;
};
}  // namespace

TfrmGzData::TfrmGzData(QWidget* parent) : TChildWindow(parent) {
  setObjectName("TfrmGzData");
  setWindowTitle(QStringLiteral("工资数据录入"));

  createOwnToolBar(QStringLiteral("工资数据"), "ToolBar1");
  addButton("btnLoad", QStringLiteral("调出"), QStyle::SP_DialogOpenButton, &TfrmGzData::btnLoadClick);
  btnRegen = addButton("btnRegen", QStringLiteral("重新生成"), QStyle::SP_BrowserReload, &TfrmGzData::btnRegenClick);
  btnStaff = addButton("btnUpdateStaff", QStringLiteral("更新人员"), QStyle::SP_FileDialogNewFolder,
                       &TfrmGzData::btnUpdateStaffClick);
  btnCalc = addButton("btnCalc", QStringLiteral("计算"), QStyle::SP_DialogApplyButton, &TfrmGzData::btnCalcClick);
  btnPayslip =
      addButton("btnPayslip", QStringLiteral("工资条"), QStyle::SP_FileDialogDetailedView, &TfrmGzData::btnPayslipClick);
  btnPaySheet =
      addButton("btnPaySheet", QStringLiteral("工资表"), QStyle::SP_FileDialogListView, &TfrmGzData::btnPaySheetClick);
  btnBank = addButton("btnBank", QStringLiteral("代发文件"), QStyle::SP_ArrowRight, &TfrmGzData::btnBankClick);
  addButton("btnSetup", QStringLiteral("设置"), QStyle::SP_FileDialogContentsView, &TfrmGzData::btnSetupClick);
  addButton("btnExport", QStringLiteral("导出"), QStyle::SP_DialogSaveButton, &TfrmGzData::btnExportClick);
  btnImport = addTool("btnImport", QStringLiteral("导入"), QStyle::SP_ArrowLeft);
  Import::setUpButton(btnImport, [this] { btnImportClick(); }, [this] { btnImportTemplateClick(); });
  addButton("btnExit", QStringLiteral("退出"), QStyle::SP_DialogCloseButton, &TfrmGzData::btnExitClick);

  auto* band = new QFrame(this);
  band->setObjectName("CoolBar1");
  band->setFrameShape(QFrame::StyledPanel);
  auto* head = new QLabel(QStringLiteral("工资数据"), band);
  QFont hf = head->font();
  hf.setBold(true);
  hf.setPointSize(hf.pointSize() + 4);
  head->setFont(hf);
  auto* lblMonth = new QLabel(QStringLiteral("工资月份"), band);
  edtMonth = new MonthPicker(band, QStringLiteral("yyyy年MM月"));
  edtMonth->setObjectName("edtMonth");
  lblMonth->setBuddy(edtMonth);
  QDate biz = Session::bizQDate();
  if (biz.isValid()) edtMonth->setYearMonth(biz.year(), biz.month());
  auto* bandLayout = new QHBoxLayout(band);
  bandLayout->setContentsMargins(8, 4, 8, 4);
  bandLayout->addWidget(head);
  bandLayout->addSpacing(24);
  bandLayout->addWidget(lblMonth);
  bandLayout->addWidget(edtMonth);
  bandLayout->addStretch(1);

  grid = new DataGrid(this);
  grid->setObjectName("grid");
  tmp.setObjectName("tmp");
  tmp.onFieldChange = [this](DataSet&, const QString&) {
    if (!filling_) typed_ = true;
  };
  grid->setDataSet(&tmp);
  // the department, position, code and name stay in view when the items scroll
  new FrozenColumns(grid, kWkcode + 2);

  // The hint line says how the keys work, and why a key typed into a cell
  // that takes nothing did nothing.
  lblHint = new QLabel(this);
  lblHint->setObjectName("lblHint");
  lblHint->setContentsMargins(8, 2, 8, 2);
  connect(grid, &DataGrid::readOnlyCellTyped, this, &TfrmGzData::readOnlyCellTyped);
  connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { lblHint->setText(keyHint()); });
  // Enter in the month picker loads the month and goes to its first input cell
  edtMonth->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(band);
  layout->addWidget(grid, 1);
  layout->addWidget(lblHint);
  lblHint->setText(keyHint());

  // The formulas are those of the moment the window opens.
  formulas_ = SalaryMonth::readFormulas(db());
}

TfrmGzData::~TfrmGzData() = default;

QAction* TfrmGzData::addButton(const char* name, const QString& text, QStyle::StandardPixmap icon,
                               void (TfrmGzData::*handler)()) {
  QAction* a = addTool(name, text, icon);
  Guard::connect(a, &QAction::triggered, this, handler);
  return a;
}

void TfrmGzData::setMode(int mode) {
  mode_ = mode;
  QToolBar* bar = ownToolBar();
  auto drop = [bar](QAction*& a) {
    if (!a) return;
    bar->removeAction(a);
    delete a;
    a = nullptr;
  };
  if (mode == 1 || mode == 2) {
    drop(btnCalc);
    drop(btnRegen);
    drop(btnStaff);
    drop(btnImport);
    drop(mode == 1 ? btnPaySheet : btnPayslip);
  }
  if (mode == 1) drop(btnBank);
  grid->setGridReadOnly(mode != 0);
  lblHint->setText(keyHint());
}

QString TfrmGzData::keyHint() const {
  if (mode_ == 1) return QStringLiteral("F5 调出　Ctrl+P 打印工资条");
  if (mode_ == 2) return QStringLiteral("F5 调出　Ctrl+Shift+P 打印工资表");
  return QStringLiteral("回车：下一格　↑ ↓：确认输入并移到上一行、下一行的同一列（按列录入）　F5 调出　F9 计算");
}

void TfrmGzData::readOnlyCellTyped(int column) {
  const int f = tmp.fieldIndex(grid->column(column).field);
  lblHint->setText(f >= kFirstItem
                       ? QStringLiteral("“%1”由公式计算，不能输入；按 F9 计算").arg(grid->column(column).title)
                       : QStringLiteral("“%1”取自员工名册，不能在此修改").arg(grid->column(column).title));
}

bool TfrmGzData::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtMonth && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (!Guard::run(this, [this] { btnLoadClick(); })) return true;
      if (isLoaded() && !tmp.isEmpty()) {
        grid->setFocus(Qt::TabFocusReason);
        grid->setCurrentCell(0, grid->firstEditableColumn());
      }
      return true;
    }
  }
  return TChildWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- buttons

void TfrmGzData::btnLoadClick() {
  if (!settleTypedValues()) return;
  loadMonth(edtMonth->year(), edtMonth->month(), false);
}

void TfrmGzData::btnRegenClick() {
  if (!settleTypedValues()) return;
  if (!MsgBox::ask(QStringLiteral("要重新生成当月工资数据吗？"), this, MsgBox::Answer::No)) return;
  loadMonth(edtMonth->year(), edtMonth->month(), true);
}

// Staff changes inside the loaded month without wiping it: rows for the new
// hires, and on Yes none for those who have left; the other rows stay.
void TfrmGzData::btnUpdateStaffClick() {
  if (!isLoaded() || !settleTypedValues()) return;
  SalaryMonth::StaffChange change;
  try {
    const int leavers = SalaryMonth::leaverRows(db(), loadedYear_, loadedMonth_);
    const bool removeLeavers =
        leavers > 0 &&
        MsgBox::ask(QStringLiteral("有 %1 名离职员工在本月工资表中，是否删除他们的工资行？").arg(leavers), this);
    change = SalaryMonth::updateStaff(db(), loadedYear_, loadedMonth_, removeLeavers);
  } catch (const std::exception& e) {
    MsgBox::error(QStringLiteral("更新人员失败(") + ErrorText::of(e) + ")", QStringLiteral("错误"), this);
    return;
  }
  loadMonth(loadedYear_, loadedMonth_, false);
  if (isLoaded())
    MsgBox::info(QStringLiteral("本月工资表已更新：增加 %1 名在职员工，删除 %2 名离职员工。")
                     .arg(change.added)
                     .arg(change.removed),
                 QStringLiteral("提示"), this);
}

void TfrmGzData::btnCalcClick() {
  if (!isLoaded() || !commitEdit() || tmp.isEmpty()) return;
  if (!MsgBox::ask(QStringLiteral("确认要计算") + monthText(loadedYear_, loadedMonth_) +
                       QStringLiteral("月份工资并保存吗？"),
                   this))
    return;
  if (calculateAndSave()) MsgBox::info(QStringLiteral("计算完毕"), QStringLiteral("提示"), this);
}

void TfrmGzData::btnPayslipClick() {
  if (!isLoaded()) return;
  if (!DBFun::hasPermission(Permission::Payslips)) {
    MsgBox::error(QStringLiteral("本功能无操作权限"), QStringLiteral("提示"), this);
    return;
  }
  GzReports::showPayslips(this, grid, loadedYear_, loadedMonth_);
}

void TfrmGzData::btnPaySheetClick() {
  if (!isLoaded()) return;
  if (!DBFun::hasPermission(Permission::PaymentSheet)) {
    MsgBox::error(QStringLiteral("本功能无操作权限"), QStringLiteral("提示"), this);
    return;
  }
  GzReports::showPaymentSheet(this, grid, loadedYear_, loadedMonth_);
}

// The bank file pays what was calculated and saved: values typed since are
// settled first.
void TfrmGzData::btnBankClick() {
  if (!isLoaded()) return;
  if (!DBFun::hasPermission(Permission::PaymentSheet)) {
    MsgBox::error(QStringLiteral("本功能无操作权限"), QStringLiteral("提示"), this);
    return;
  }
  if (!settleTypedValues()) return;
  GzBank::exportFile(this, grid, loadedYear_, loadedMonth_);
}

void TfrmGzData::btnSetupClick() {
  if (isLoaded()) Setup::showDialog(this, settingsSection(), grid);
}

void TfrmGzData::btnExportClick() {
  if (!isLoaded()) return;
  static const char* const headings[] = {"工资数据", "工资条", "工资发放表"};
  const QString heading = QString::fromUtf8(headings[mode_ >= 0 && mode_ <= 2 ? mode_ : 0]);
  Setup::exportGrid(grid, this, {heading, GzReports::periodText(loadedYear_, loadedMonth_)});
}

// Input items from a spreadsheet go into the loaded sheet; 计算 saves them
// as it saves typed values.
void TfrmGzData::btnImportClick() {
  if (!isLoaded()) {
    MsgBox::error(QStringLiteral("请先调出要导入的月份"), QStringLiteral("提示"), this);
    return;
  }
  if (commitEdit()) GzDataImport::run(this, tmp, importItems());
}

void TfrmGzData::btnImportTemplateClick() {
  if (!isLoaded()) {
    MsgBox::error(QStringLiteral("请先调出要导入的月份"), QStringLiteral("提示"), this);
    return;
  }
  GzDataImport::saveTemplate(this, tmp, importItems(), GzReports::periodText(loadedYear_, loadedMonth_));
}

// The month's items as the import takes them; those a formula computes are
// the grid's read-only item columns.
QVector<GzDataImport::Item> TfrmGzData::importItems() const {
  QVector<GzDataImport::Item> items;
  for (int f = kFirstItem; f < tmp.fieldCount(); ++f) {
    const int c = grid->columnOfField(tmp.fieldDef(f).name);
    items.append({f, itemTitle(f), c >= 0 && grid->column(c).readOnly});
  }
  return items;
}

void TfrmGzData::btnExitClick() { close(); }

void TfrmGzData::closeEvent(QCloseEvent* event) {
  if (!settleTypedValues()) {
    event->ignore();
    return;
  }
  TChildWindow::closeEvent(event);
}

// Values typed since the last calculation are not dropped without a
// question: Yes calculates and saves them, No drops them, Cancel stays.
// False when the caller has to stop.
bool TfrmGzData::settleTypedValues() {
  if (mode_ != 0 || !isLoaded()) return true;
  if (!commitEdit()) return false;
  if (!typed_) return true;
  switch (MsgBox::askYesNoCancel(QStringLiteral("数据已修改，是否计算并保存？"), this)) {
    case MsgBox::Answer::Yes:
      return calculateAndSave();
    case MsgBox::Answer::No:
      typed_ = false;
      return true;
    default:
      return false;
  }
}

bool TfrmGzData::calculateAndSave() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    CalcSheet();
    SaveSheet();
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    MsgBox::error(QStringLiteral("计算失败(") + ErrorText::of(e) + ")", QStringLiteral("错误"), this);
    return false;
  }
  QApplication::restoreOverrideCursor();
  typed_ = false;
  return true;
}

// The open cell editor hands its text to tmp and the row is posted. A text
// that is not a number is refused with the cell named; the editor keeps the
// focus and nothing goes on.
bool TfrmGzData::commitEdit() {
  if (!grid->commitEditor()) return false;
  try {
    if (tmp.isEditing() && !tmp.post()) return false;
  } catch (const std::exception& e) {
    MsgBox::error(ErrorText::of(e), QStringLiteral("提示"), this);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- load

// Loads (or regenerates and loads) a month. A load that fails leaves the
// window unloaded, so that nothing can save a sheet that was read in part.
void TfrmGzData::loadMonth(int year, int month, bool regenerate) {
  releaseSheet();
  try {
    if (regenerate) SalaryMonth::regenerate(db(), year, month);
    loadedYear_ = year;
    loadedMonth_ = month;
    PrepareMonth(year, month);
    LoadSheet();
    if (BuildColumns()) Setup::loadColumns(settingsSection(), grid);
  } catch (const std::exception& e) {
    unload();
    MsgBox::error(ErrorText::of(e), QStringLiteral("提示"), this);
  }
}

void TfrmGzData::unload() {
  releaseSheet();
  grid->clearColumns();
  columnsShape_.clear();
}

void TfrmGzData::releaseSheet() {
  loadedYear_ = loadedMonth_ = 0;
  typed_ = false;
  tmp.close();
  tmp.clearFields();
  itemTitle_.clear();
}

void TfrmGzData::PrepareMonth(int year, int month) { SalaryMonth::prepare(db(), year, month); }

void TfrmGzData::LoadSheet() {
  itemTitle_.clear();
  const FillGuard filling(filling_);
  for (const SalaryMonth::Item& item : SalaryMonth::load(db(), loadedYear_, loadedMonth_, tmp))
    itemTitle_.insert(item.fname.toLower(), item.title);
}

bool TfrmGzData::BuildColumns() {
  static const char* const titles[] = {"", "", "部门名称", "职位名称", "员工代码", "员工姓名", "性别"};
  QSet<QString> targets;  // a formula's target is calculated, not typed
  for (const SalaryMonth::Formula& formula : formulas_) targets.insert(formula.target.toLower());
  QVector<GridColumn> cols;
  for (int f = 0; f < tmp.fieldCount(); ++f) {
    GridColumn c;
    c.field = tmp.fieldDef(f).name;
    if (f < 2) {
      c.visible = false;
      c.tag = 1;
    } else if (f < kFirstItem) {
      c.title = QString::fromUtf8(titles[f]);
      c.width = f == 6 ? 40 : 70;
      c.infoColor = true;
      c.readOnly = true;
    } else {
      c.width = 60;
      c.displayFormat = "0.00";
      c.title = itemTitle(f);
      c.infoColor = c.readOnly = targets.contains(c.field.toLower());
    }
    cols << c;
  }
  // A month with the very items of the sheet shown keeps its columns, and
  // with them the widths and choices the clerk has set since.
  QStringList shape;
  for (const GridColumn& c : cols)
    shape << c.field + '|' + c.title + '|' + QString::number(c.readOnly) + QString::number(c.infoColor);
  if (shape == columnsShape_ && grid->columnCount() == cols.size()) return false;
  grid->setColumns(cols);
  columnsShape_ = shape;
  return true;
}

// ---------------------------------------------------------------- calculation

void TfrmGzData::CalcSheet() {
  const FillGuard filling(filling_);
  SalaryMonth::calculate(db(), loadedYear_, loadedMonth_, formulas_, tmp, kLayout);
}

double TfrmGzData::PieceSum(int column) {
  Query q(&db());
  q.setSql(PieceworkMonth::kEmployeeSum);
  PieceworkMonth::bindMonth(q, loadedYear_, loadedMonth_);
  q.bind("wkcode", tmp.valueAt(tmp.recNo(), kWkcode));
  q.open();
  return q.field(column).asFloat();
}

// ---------------------------------------------------------------- save

void TfrmGzData::SaveSheet() {
  if (!isLoaded()) throw ConvertError(QStringLiteral("没有完整调出的工资数据，不能保存"));
  SalaryMonth::save(db(), loadedYear_, loadedMonth_, tmp, kLayout);
}
