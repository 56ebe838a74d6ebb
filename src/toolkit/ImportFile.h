#pragma once
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The rows of a spreadsheet handed in for import: the first worksheet of an
// .xlsx workbook or a CSV file. A cell is a QString, a double, a QDate (a
// number the workbook formats as a date) or an invalid QVariant when empty.
class ImportTable {
 public:
  QStringList titles;
  QVector<QVector<QVariant>> rows;  // the data rows under the titles; blank rows left out
  QVector<int> lines;               // each data row's row number in the file, for messages
  bool date1904 = false;            // the workbook counts its date serials from 1904

  // Takes the title row: the first of the leading rows that holds one of the
  // known titles (so a title line above the column titles is passed over),
  // else the first row. Everything above it is dropped.
  void useTitles(const QStringList& known);
  // The column titled so, compared without blanks; -1 when there is none.
  int column(const QString& title) const;
  // The first of these titles that the file has (a title and its other names).
  int column(const QStringList& anyOf) const;
  QVariant cell(int row, int column) const;

  // A date from a date cell, a serial number or a text such as 2026-03-05,
  // 2026/3/5, 2026.3.5, 2026年3月5日 or 20260305. False when it is none.
  bool toDate(const QVariant& cell, QDate* date) const;

  // Every row as read, before useTitles; kept so the title row can be chosen.
  QVector<QVector<QVariant>> raw;
  QVector<int> rawLines;
};

// The columns an import reads: each by its title, then the other titles it
// is known by (those of the windows' grids, so an export imports again).
using ImportColumns = QVector<QStringList>;

namespace ImportFile {

// Reads the file; on failure false with a reason for the clerk in Chinese.
bool read(const QString& path, ImportTable* table, QString* error);
// The same for bytes in memory (CSV only), as read() decodes a CSV file:
// UTF-8 with or without a byte order mark, UTF-16 with its mark, else GB18030.
bool readCsv(const QByteArray& bytes, ImportTable* table, QString* error);

// A cell as the clerk sees it: text trimmed, whole numbers without decimals,
// dates as yyyy-MM-dd.
QString text(const QVariant& cell);
// A number from a number cell or a text such as "12.5" or "1,000"; false for
// any other text. An empty cell is no number.
bool toNumber(const QVariant& cell, double* number);
// A number cell too long to hold a code (an identity card or bank account
// typed as a number): the spreadsheet has already cut its last digits.
bool isCutNumber(const QVariant& cell);
// Blanks removed, so "性  别" and "性别" are the same title.
QString titleKey(const QString& title);
// A cell's text between Chinese quotes, for the reasons of refused rows.
QString quoted(const QString& text);
QStringList firstTitles(const ImportColumns& columns);
QStringList allTitles(const ImportColumns& columns);

// Writes a workbook of one sheet: bold titles, then the rows. Text cells stay
// text (codes keep their leading zeros), dates get a date format. Written
// beside the target first, so a failure leaves an existing file as it was.
bool writeWorkbook(const QString& path, const QStringList& titles, const QVector<QVector<QVariant>>& rows,
                   QString* error);

}  // namespace ImportFile

// Finds a reference record (department, position, trade, process,
// coefficient, employee) by what a clerk writes for it: its code, its name
// or "[code]name". A code that a spreadsheet turned into a number (0012
// into 12) is found by its value when only one code has that value.
class CodeLookup {
 public:
  enum Result { Found, Unknown, Ambiguous };

  void add(const QString& code, const QString& name);
  bool isEmpty() const { return names_.isEmpty(); }
  bool contains(const QString& code) const { return names_.contains(code); }
  Result find(const QString& text, QString* code) const;
  // The same, for a row of an import: empty when found, else why the cell is
  // refused, naming what was sought ("部门“[09]”不存在").
  QString find(const QString& text, const QString& what, QString* code) const;
  QString name(const QString& code) const { return names_.value(code); }
  QString entry(const QString& code) const;  // "[code]name"

 private:
  QHash<QString, QString> names_;
  QHash<QString, QStringList> byName_;
  QHash<qint64, QStringList> byValue_;
};
