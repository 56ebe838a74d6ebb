#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class DataGrid;
class QComboBox;
class QPushButton;

// The bank salary file ("代发文件"): one row per employee whose net pay in the
// loaded sheet is not 0, with the bank account and identity card number from
// the roster, and a last line with the count and the total.
namespace GzBank {

enum Format { Xlsx = 0, CsvUtf8 = 1, CsvGb18030 = 2 };

struct Row {
  QString wkcode, wkname, bankacc, sfid;
  double amount = 0;
};
struct Payment {
  QList<Row> rows;       // written, in sheet order
  QStringList missing;   // "代码 姓名" of those with pay but no bank account
  double total = 0;
};

// The net pay of every sheet row from the item column payItem of the grid.
Payment collect(DataGrid* sheet, const QString& payItem);
// Writes the file; false with the reason when it cannot. An existing file is
// replaced only once the new one is complete.
bool write(const Payment& payment, Format format, const QString& path, int year, int month,
           QString* error = nullptr);
// The button: asks for the item and the format, then the file, writes it and
// names it, and the employees left out for want of an account.
void exportFile(QWidget* parent, DataGrid* sheet, int year, int month);

}  // namespace GzBank

// Chooses the item that is the net pay and the file format; both are
// remembered in config.ini (section "Bank").
class TfrmGzBank : public QDialog {
  Q_OBJECT
 public:
  // items: the sheet's item columns as (fname, title).
  TfrmGzBank(const QList<QPair<QString, QString>>& items, QWidget* parent = nullptr);
  QString payItem() const;
  GzBank::Format format() const;

  QComboBox* cboItem;
  QComboBox* cboFormat;
  QPushButton* btnYes;
  QPushButton* btnCancel;

 private:
  void confirm();
};
