/*
 * Builds the bank payment file from the loaded salary sheet. exportFile shows the TfrmGzBank
 * dialog to pick the net pay item column and the format, then asks for a path. collect takes each
 * sheet row's amount from that column and pairs it with the bank account and ID number read from
 * the worker table. write then produces xlsx, UTF-8 CSV or GB18030 CSV, always through
 * FileDialog::replaceFile with a temporary path. Employees who have pay but no account are left
 * out of the file and named in the message shown after the export.
 */
#include "payroll/GzBank.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHash>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "toolkit/DataGrid.h"
#include "toolkit/EnterAsTab.h"
#include "toolkit/FieldRow.h"
#include "toolkit/FileDialog.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Workbook.h"

namespace {
// Column order shared by the CSV header and the xlsx heading row; the widths array in writeXlsx
// has one entry per title, so both must change together.
const QStringList kTitles = {"序号", "姓名", "银行帐号", "身份证号", "金额", "备注"};

QString remark(int year, int month) { return QString("%1年%2月工资").arg(year).arg(month); }
QString money(double v) { return QString::number(v, 'f', 2); }

// The item columns of the salary grid: named "f" + number.
QList<QPair<QString, QString>> itemsOf(DataGrid* grid) {
  // Built once and case-insensitive, so "F12" matches while "f12a" or "fx" do not.
  static const QRegularExpression item("^f\\d+$", QRegularExpression::CaseInsensitiveOption);
  QList<QPair<QString, QString>> out;
  for (int c = 0; c < grid->columnCount(); ++c)
    if (item.match(grid->column(c).field).hasMatch()) out.append({grid->column(c).field, grid->column(c).title});
  return out;
}

// Quotes only when needed, doubling inner quotes: a"b,c becomes "a""b,c"; text without quote,
// comma or line break is returned unchanged.
QString csvField(const QString& text) {
  if (!text.contains(QRegularExpression("[\",\r\n]"))) return text;
  return "\"" + QString(text).replace("\"", "\"\"") + "\"";
}

bool writeCsv(const GzBank::Payment& pay, bool gb18030, const QString& path, int year, int month,
              QString* error) {
  QStringList lines;
  lines << kTitles.join(',');
  // The serial counts written rows only, so employees skipped in collect leave no gap in the
  // numbering.
  int n = 0;
  for (const GzBank::Row& r : pay.rows)
    lines << QStringList{QString::number(++n), csvField(r.wkname), csvField(r.bankacc), csvField(r.sfid),
                         money(r.amount), remark(year, month)}
                 .join(',');
  // The count goes under the name column and the total under the amount column, matching the xlsx
  // total row.
  lines << QStringList{"合计", QString("共%1人").arg(pay.rows.size()), "", "", money(pay.total), ""}.join(',');
  // CRLF line ends, including after the last line.
  const QString text = lines.join("\r\n") + "\r\n";

  QByteArray bytes;
  if (gb18030) {
    QStringEncoder enc("GB18030");
    // Without a GB18030 encoder the function fails with a reason before the target path is
    // touched.
    if (!enc.isValid()) {
      if (error) *error = "本机不支持GB18030编码";
      return false;
    }
    bytes = enc.encode(text);
  } else {
    // The BOM marks the text as UTF-8 for programs that would otherwise guess another encoding.
    bytes = "\xEF\xBB\xBF" + text.toUtf8();
  }
  return FileDialog::replaceFile(
      path,
      [&bytes](const QString& tmpPath, QString* why) {
        QFile f(tmpPath);
        // A short write or a failed flush counts as failure, so replaceFile never puts an
        // incomplete file in place of the existing one.
        if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush()) return true;
        *why = f.errorString();
        return false;
      },
      error);
}

bool writeXlsx(const GzBank::Payment& pay, const QString& tmpPath, int year, int month, QString* error) {
  Workbook wb(tmpPath);
  if (!wb.isOpen()) return wb.close(error);
  lxw_worksheet* ws = wb.addSheet(QStringLiteral("银行代发"));
  lxw_format* head = wb.heading();
  lxw_format* text = wb.text();  // account and ID numbers: as numbers they would lose digits
  lxw_format* amount = wb.numberFormat(QStringLiteral("0.00"));
  lxw_format* totalAmount = wb.numberFormat(QStringLiteral("0.00"), true);
  // One width per kTitles entry; a text format is set only on columns 2 and 3, the account and ID
  // columns.
  const double widths[] = {6, 10, 24, 22, 12, 16};
  for (int c = 0; c < kTitles.size(); ++c) {
    worksheet_set_column(ws, c, c, widths[c], c == 2 || c == 3 ? text : nullptr);
    worksheet_write_string(ws, 0, c, kTitles[c].toUtf8().constData(), head);
  }
  lxw_row_t row = 1;
  for (const GzBank::Row& r : pay.rows) {
    // The serial equals the row index because row 1 is the first data row under the heading: the
    // third employee is written in row 3 with number 3.
    worksheet_write_number(ws, row, 0, row, nullptr);
    worksheet_write_string(ws, row, 1, r.wkname.toUtf8().constData(), nullptr);
    worksheet_write_string(ws, row, 2, r.bankacc.toUtf8().constData(), text);
    worksheet_write_string(ws, row, 3, r.sfid.toUtf8().constData(), text);
    worksheet_write_number(ws, row, 4, r.amount, amount);
    worksheet_write_string(ws, row, 5, remark(year, month).toUtf8().constData(), nullptr);
    ++row;
  }
  // The total row follows the last employee: with 3 employees it is row 4.
  worksheet_write_string(ws, row, 0, "合计", head);
  worksheet_write_string(ws, row, 1, QString("共%1人").arg(pay.rows.size()).toUtf8().constData(), head);
  worksheet_write_number(ws, row, 4, pay.total, totalAmount);
  // Keeps the heading row visible while scrolling.
  worksheet_freeze_panes(ws, 1, 0);
  return wb.close(error);
}
}  // namespace

namespace GzBank {

Payment collect(DataGrid* sheet, const QString& payItem) {
  Payment pay;
  DataSet* ds = sheet ? sheet->dataSet() : nullptr;
  const int item = ds ? ds->fieldIndex(payItem) : -1;
  // A null sheet, a grid without a data set, or a payItem that is not a field all give an empty
  // Payment.
  if (item < 0) return pay;
  QHash<QString, QPair<QString, QString>> roster;  // wkcode -> (bank account, ID number)
  Query q(&db());
  q.open("select wkcode,bankacc,sfid from worker");
  // Trimming makes a blank account count as missing; when a wkcode appears twice, the later row
  // wins.
  for (q.first(); !q.eof(); q.next()) roster.insert(q.str("wkcode"), {q.str("bankacc").trimmed(), q.str("sfid").trimmed()});

  const int code = ds->fieldIndex("wkcode"), name = ds->fieldIndex("wkname");
  double total = 0;
  for (int r = 0; r < ds->recordCount(); ++r) {
    // Rounding before the zero test means 0.004 becomes 0 and the row is skipped.
    const double amount = MyFun::roundTo(2, MyFun::toNumber(ds->valueAt(r, item)));
    if (amount == 0) continue;
    Row row{ds->valueAt(r, code).toString(), ds->valueAt(r, name).toString(), {}, {}, amount};
    // A wkcode absent from the roster yields empty strings, so that employee lands in missing.
    const auto person = roster.value(row.wkcode);
    row.bankacc = person.first;
    row.sfid = person.second;
    if (row.bankacc.isEmpty()) {
      pay.missing << row.wkcode + " " + row.wkname;
      continue;
    }
    total += amount;
    pay.rows << row;
  }
  // Rounded again because a sum of two-decimal doubles can drift off the cent.
  pay.total = MyFun::roundTo(2, total);
  return pay;
}

bool write(const Payment& payment, Format format, const QString& path, int year, int month, QString* error) {
  // The CSV writer wraps itself in replaceFile; the xlsx branch is wrapped here because Workbook
  // writes straight to the temporary path.
  if (format != Xlsx) return writeCsv(payment, format == CsvGb18030, path, year, month, error);
  return FileDialog::replaceFile(
      path, [&](const QString& tmpPath, QString* why) { return writeXlsx(payment, tmpPath, year, month, why); },
      error);
}

void exportFile(QWidget* parent, DataGrid* sheet, int year, int month) {
  const auto items = itemsOf(sheet);
  // A sheet without item columns returns silently, with no dialog.
  if (items.isEmpty()) return;
  TfrmGzBank dlg(items, parent);
  if (dlg.exec() != QDialog::Accepted) return;
  const Format format = dlg.format();
  const QString base = "银行代发-" + QString("%1年%2月").arg(year).arg(month);
  const QString path =
      format == Xlsx
          ? FileDialog::getExportFileName(parent, "Bank", base + ".xlsx", "Excel 工作簿 (*.xlsx)")
          : FileDialog::getExportFileName(parent, "Bank", base + ".csv",
                                          format == CsvGb18030 ? "CSV 文件，GB18030 编码 (*.csv)"
                                                               : "CSV 文件，UTF-8 编码 (*.csv)");
  // An empty path means the save dialog was cancelled.
  if (path.isEmpty()) return;
  QString why;
  // collect queries the database and may throw; the catch below reports that as a failed export.
  try {
    const Payment pay = collect(sheet, dlg.payItem());
    if (!write(pay, format, path, year, month, &why)) {
      MsgBox::error("导出失败(" + why + ")", "提示", parent);
      return;
    }
    QString more = QString("共%1人，合计金额 %2 元。").arg(pay.rows.size()).arg(money(pay.total));
    if (!pay.missing.isEmpty())
      more += "\n\n以下员工没有银行帐号，未写入代发文件：" + pay.missing.join("、");
    FileDialog::exported(parent, path, more);
  } catch (const std::exception& e) {
    MsgBox::error("导出失败(" + ErrorText::of(e) + ")", "提示", parent);
  }
}

}  // namespace GzBank

// ---------------------------------------------------------------- dialog

TfrmGzBank::TfrmGzBank(const QList<QPair<QString, QString>>& items, QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmGzBank");
  setWindowTitle("银行代发文件");
  cboItem = new QComboBox(this);
  cboItem->setObjectName("cboItem");
  for (const auto& [fname, title] : items) cboItem->addItem(title, fname);
  // findData gives -1 when the remembered item is not among this sheet's columns; the first item
  // then stays selected.
  const int remembered = cboItem->findData(MyFun::readIni("Bank", "PayItem"));
  if (remembered >= 0) cboItem->setCurrentIndex(remembered);
  cboFormat = new QComboBox(this);
  cboFormat->setObjectName("cboFormat");
  cboFormat->addItems({"Excel 工作簿 (.xlsx)", "CSV 文本，UTF-8 编码", "CSV 文本，GB18030 编码"});
  const int format = MyFun::readIni("Bank", "Format", "0").toInt();
  // A stored index outside the list falls back to 0, Excel; the entries' order must match the
  // Format values 0, 1, 2.
  cboFormat->setCurrentIndex(format >= 0 && format < cboFormat->count() ? format : 0);

  btnYes = new QPushButton("确定", this);
  btnYes->setObjectName("btnYes");
  btnYes->setDefault(true);
  btnCancel = new QPushButton("取消", this);
  btnCancel->setObjectName("btnCancel");
  Guard::connect(btnYes, &QPushButton::clicked, this, &TfrmGzBank::confirm);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* form = new QGridLayout;
  addFieldRow(form, 0, "实发工资项目", cboItem);
  addFieldRow(form, 1, "文件格式", cboFormat);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnYes);
  buttons->addWidget(btnCancel);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(form);
  lay->addLayout(buttons);
  setMinimumWidth(340);
  new EnterAsTab(this);
}

QString TfrmGzBank::payItem() const { return cboItem->currentData().toString(); }
// A direct cast from the combo index, so it relies on the entry order above.
GzBank::Format TfrmGzBank::format() const { return GzBank::Format(cboFormat->currentIndex()); }

void TfrmGzBank::confirm() {
  try {
    MyFun::writeIni("Bank", "PayItem", payItem());
    MyFun::writeIni("Bank", "Format", QString::number(cboFormat->currentIndex()));
  } catch (const std::exception&) {
    // The choice is still good for this file.
  }
  accept();
}
