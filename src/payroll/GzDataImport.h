#pragma once
#include <QStringList>
#include <QVector>

#include "toolkit/ImportPreview.h"

class DataSet;
class QWidget;

// The input items of a loaded month from a spreadsheet: a column 员工代码
// and one column per salary item titled with the item's name. The values go
// into the sheet, not yet saved; "计算" saves them as it saves typed values.
namespace GzDataImport {

// A salary item of the loaded month: its field in the sheet, its name, and
// whether a formula computes it (then it is not imported).
struct Item {
  int field = -1;
  QString xmname;
  bool computed = false;
};

struct Change {
  int row;    // of the sheet
  int field;  // of the sheet
  double value;
};

struct Plan {
  QVector<Item> columns;      // the items the file brings, in file order
  QVector<ImportRow> rows;    // every row of the file, as the preview shows it
  QVector<Change> changes;    // of the rows that can be taken
  int good = 0;
  QStringList notes;          // columns that are not imported, and why
};

// The sheet holds the month's rows; wkcode and wkname are its fields of
// those names. Known lists the employees of the roster, for the reasons.
Plan check(const ImportTable& table, const DataSet& sheet, const QVector<Item>& items, const CodeLookup& roster);
// Puts the values into the sheet; returns the number of rows changed.
int apply(DataSet& sheet, const Plan& plan);

QStringList titles(const QVector<Item>& items);

// "导入" of the salary window: file, preview, values into the sheet. True
// when the sheet was changed.
bool run(QWidget* parent, DataSet& sheet, const QVector<Item>& items);
// "导出模板": the titles and the sheet's first employee.
void saveTemplate(QWidget* parent, const DataSet& sheet, const QVector<Item>& items, const QString& monthTitle);

}  // namespace GzDataImport
