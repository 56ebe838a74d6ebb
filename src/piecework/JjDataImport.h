#pragma once
#include <QStringList>
#include <QVector>

#include "piecework/Piecework.h"
#include "toolkit/ImportPreview.h"

class QWidget;

// The piece-work import: one record per row (date, trade, process, quantity,
// optional coefficient, the workers' codes), priced and split as the entry
// dialog does it and signed by the session's operator.
namespace JjDataImport {

QStringList titles();
QVector<GridColumn> columns();  // of the preview
QVector<QVariant> example(Connection& c);

struct Plan {
  QVector<ImportRow> rows;                // every row of the file, as the preview shows it
  QVector<Piecework::Record> records;     // the rows that can be stored, in file order
  QVector<int> lines;                     // their row numbers in the file
};
Plan check(Connection& c, const ImportTable& table, const QString& operName);
// Numbers and stores every record with its lines in one transaction and
// returns how many; throws with a message for the clerk, having stored none.
int write(Connection& c, const Plan& plan);

// "导入" of the piece-work list: file, preview, write. True when something was written.
bool run(QWidget* parent);
// "导出模板" of the piece-work list.
void saveTemplate(QWidget* parent);

}  // namespace JjDataImport
