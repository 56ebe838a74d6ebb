#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "关于...": the program's name, version and build date, where its data
// lives, and the licences of the libraries it uses.
class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent = nullptr);

  QLabel* lblName;
  QLabel* lblVersion;
  QLabel* lblDatabase;
  QPlainTextEdit* memLicences;
  QPushButton* btnClose;

  // The compiler's date of this build, "yyyy-MM-dd".
  static QString buildDate();
};
