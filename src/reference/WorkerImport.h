#pragma once
#include <QStringList>
#include <QVector>

#include "reference/Roster.h"
#include "toolkit/ImportPreview.h"

class Connection;
class QWidget;

// The roster's import: one employee per row, columns by their titles. A
// code that exists updates that employee; an empty code is numbered by the
// next-code rule. An empty cell keeps what is stored (or, for a new
// employee, what the employee dialog starts with).
namespace WorkerImport {

QStringList titles();
QVector<GridColumn> columns();  // of the preview
QVector<QVariant> example(Connection& c);

struct Plan {
  QVector<ImportRow> rows;              // every row of the file, as the preview shows it
  QVector<Roster::Employee> employees;  // the rows that can be stored, in file order
  QVector<bool> adds;                   // new employee (true) or update
  QVector<int> lines;                   // their row numbers in the file
};
Plan check(Connection& c, const ImportTable& table);
// Stores every employee of the plan in one transaction and returns how many;
// throws with a message for the clerk, having stored none.
int write(Connection& c, const Plan& plan);

// "导入" of the roster window: file, preview, write. True when something was written.
bool run(QWidget* parent);
// "导出模板" of the roster window.
void saveTemplate(QWidget* parent);

}  // namespace WorkerImport
