#pragma once
#include <QDialog>

class DataGrid;
class DataNavigator;
class DataSet;
class QPushButton;

// Shows and edits the withholding table on cumulative taxable income that
// the formula function TAX uses. A table whose bounds do not rise or whose
// rates lie outside 0 to 1 is refused.
class TfrmTaxRate : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmTaxRate(QWidget* parent = nullptr);

  DataSet* tmpRate;
  DataGrid* grid;
  DataNavigator* nav;
  QPushButton* btnYes;
  QPushButton* btnCancel;

 private:
  void btnYesClick();
};
