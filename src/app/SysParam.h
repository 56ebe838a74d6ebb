#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "系统参数": the installation's settings kept in params: the organisation's
// name (pid 8), the widths of new codes (pids 1 to 6) and the automatic
// employee numbering (pid 7). Each value is checked before anything is saved;
// all of them are saved together.
class TfrmSysParam : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSysParam(QWidget* parent = nullptr);

  QLineEdit* edtOrg;
  QLineEdit* edtWidth[6];  // pids 1 to 6
  QCheckBox* chkAutoCode;
  QPushButton* btnSave;
  QPushButton* btnCancel;

  // A width must be empty or a whole number up to this.
  static constexpr int kMaxWidth = 20;

 private:
  void load();
  void save();
};
