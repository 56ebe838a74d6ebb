#pragma once
#include <QDialog>

// The worker picker: a tree of departments with their employees, narrowed
// to the employees whose code or name holds the text typed into its find box.
// exec() returns Accepted when an employee was chosen; wkcode() and wkname()
// then give the choice.
class TfrmSelWorker : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSelWorker(QWidget* parent = nullptr);
  ~TfrmSelWorker() override;

  QString wkcode() const;
  QString wkname() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void filter(const QString& typed);
  struct Private;
  Private* d;
};
