#pragma once
#include <QHash>
#include <QString>
#include <QStyle>

#include "payroll/GzDataImport.h"
#include "payroll/SalaryMonth.h"
#include "store/Store.h"
#include "toolkit/ChildWindow.h"
#include "toolkit/DataSet.h"

class DataGrid;
class MonthPicker;
class QAction;
class QLabel;

// The monthly salary sheet: one row per employee, one column per salary item
// of the month's item copy. Mode 0 enters and calculates, modes 1 and 2 are
// read-only views from which payslips and the payment sheet are printed.
class TfrmGzData : public TChildWindow {
  Q_OBJECT
 public:
  explicit TfrmGzData(QWidget* parent = nullptr);
  ~TfrmGzData() override;

  // Set by the opener right after creation: 0 entry, 1 payslips, 2 payment sheet.
  void setMode(int mode);
  int mode() const { return mode_; }

  int loadedYear() const { return loadedYear_; }
  int loadedMonth() const { return loadedMonth_; }
  DataSet* sheet() { return &tmp; }
  DataGrid* dataGrid() const { return grid; }
  MonthPicker* monthPicker() const { return edtMonth; }

  // The operations of the sheet, in the order a load and a calculation use them.
  void PrepareMonth(int year, int month);
  void LoadSheet();
  // false when the grid already shows these columns
  bool BuildColumns();
  void CalcSheet();
  void SaveSheet();
  double PieceSum(int column);  // 0: piece-work amount, 1: quantity, of the current row

 protected:
  // Asks before values typed since the last calculation are dropped.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void btnLoadClick();
  void btnRegenClick();
  void btnUpdateStaffClick();
  void btnCalcClick();
  void btnPayslipClick();
  void btnPaySheetClick();
  void btnBankClick();
  void btnSetupClick();
  void btnExportClick();
  void btnImportClick();
  void btnImportTemplateClick();
  void btnExitClick();

  // A month is loaded only when the whole load succeeded; until then every
  // button but 调出 and 重新生成 does nothing.
  bool isLoaded() const { return loadedMonth_ != 0; }
  void loadMonth(int year, int month, bool regenerate);
  void unload();        // the sheet and its columns
  void releaseSheet();  // the sheet only, for a load that follows at once
  bool commitEdit();
  QString keyHint() const;
  void readOnlyCellTyped(int column);
  bool settleTypedValues();
  bool calculateAndSave();
  QVector<GzDataImport::Item> importItems() const;
  QString itemTitle(int field) const { return itemTitle_.value(tmp.fieldDef(field).name.toLower()); }
  QString settingsSection() const { return QStringLiteral("GzData") + QString::number(mode_); }
  QAction* addButton(const char* name, const QString& text, QStyle::StandardPixmap icon,
                     void (TfrmGzData::*handler)());

  int mode_ = 0;
  int loadedYear_ = 0;
  int loadedMonth_ = 0;

  QVector<SalaryMonth::Formula> formulas_;  // read once when the window opens
  QHash<QString, QString> itemTitle_;  // item name in lower case -> xmname
  QStringList columnsShape_;           // what the grid's columns were built from
  bool typed_ = false;    // values typed since the last load or calculation
  bool filling_ = false;  // the program, not the user, is writing into tmp

  DataSet tmp;
  DataGrid* grid = nullptr;
  MonthPicker* edtMonth = nullptr;
  QLabel* lblHint = nullptr;
  QAction* btnCalc = nullptr;
  QAction* btnRegen = nullptr;
  QAction* btnStaff = nullptr;
  QAction* btnPayslip = nullptr;
  QAction* btnPaySheet = nullptr;
  QAction* btnBank = nullptr;
  QAction* btnImport = nullptr;
};
