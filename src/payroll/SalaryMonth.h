#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

class Connection;
class DataSet;

// The business rules of one salary month, over a connection and plain
// values, used by the salary window and by batch tools.
namespace SalaryMonth {

// Gives the month its copy of the item list and one row per employee in
// service (default values), each only when the month has none.
void prepare(Connection& db, int year, int month);

// Empties the month (rows and item copy) and prepares it afresh, as one change.
void regenerate(Connection& db, int year, int month);

// In one transaction: the target month's rows and item copy, when it has
// rows, go; every row of the source month is copied into the target with
// its values (NULL stays NULL), leavers included; the source gets its item
// copy when it has none. The target gets its own copy when it is first
// prepared. Returns the rows carried; refuses to carry a month onto itself.
int carryOver(Connection& db, int fromYear, int fromMonth, int toYear, int toMonth);

// Rows of the month whose employees have left (state 1).
int leaverRows(Connection& db, int year, int month);

struct StaffChange {
  int added = 0;
  int removed = 0;
};
// In one transaction: a row with default values for every employee in
// service without one, and, when asked, the leavers' rows removed. Every
// other row stays as it is.
StaffChange updateStaff(Connection& db, int year, int month, bool removeLeavers);

// One item of a month's item copy.
struct Item {
  QString fname;
  QString title;  // xmname
  bool text = false;  // ftype 1: a text column in gzdata
};
// The month's item copy in item order.
QVector<Item> items(Connection& db, int year, int month);

// Reads the stored month into `sheet`, defined afresh: bmcode, tpcode,
// bmname, tpname, wkcode, wkname, sex (sheetLayout()), then one number per
// item of the month's copy, one row per salary row whose employee is on the
// roster, by department and code. A text item holding words stops the load
// with the employee and the item named. Returns the month's items.
QVector<Item> load(Connection& db, int year, int month, DataSet& sheet);

// A salary formula as stored, in formula-number order.
struct Formula {
  QString target;
  QString gs;
  QString con;
};
QVector<Formula> readFormulas(Connection& db);

// Where a sheet keeps the employee code and where its item fields begin
// (every field from there on is an item named by its fname).
struct SheetLayout {
  int wkcode;
  int firstItem;
};

// The layout of a sheet read by load().
inline SheetLayout sheetLayout() { return {4, 7}; }

// A month's sheet as the calculation sees it: per row the employee, per item
// a number. A cell holding words is NaN (a formula reading it fails); an
// empty cell reads as 0.
class SalaryTable {
 public:
  SalaryTable(QStringList items, QStringList employees);

  const QStringList& items() const { return items_; }          // fnames, in item order
  const QStringList& employees() const { return employees_; }  // wkcode per row
  int rowCount() const { return int(employees_.size()); }
  int itemCount() const { return int(items_.size()); }

  double value(int row, int item) const { return values_[index(row, item)]; }
  bool isEmpty(int row, int item) const { return empty_[index(row, item)]; }
  void setValue(int row, int item, double value);
  void clear(int row, int item);  // empty

 private:
  size_t index(int row, int item) const { return size_t(row) * size_t(items_.size()) + size_t(item); }
  QStringList items_;
  QStringList employees_;
  std::vector<double> values_;
  std::vector<bool> empty_;
};

// Calculates every row of the table in item order: an item that is the
// target of a formula (the first one counts) gets its value rounded to two
// decimals when the condition holds, keeps its value when it does not, and
// becomes empty when the formula fails. A formula reads earlier items with
// their new values and later ones with their values from before. What the
// formulas read besides the row (piece-work sums, pay types, stored months,
// the withholding table) is read with one query each for the whole table.
// Returns the items that are targets of formulas (only those can change).
QVector<int> calculate(Connection& db, int year, int month, const QVector<Formula>& formulas, SalaryTable& table);

// The same over the salary window's sheet: its items become a table, and
// the calculated items are written back into the sheet.
void calculate(Connection& db, int year, int month, const QVector<Formula>& formulas, DataSet& sheet,
               const SheetLayout& layout);

// Replaces the month's stored rows by the sheet's rows in one transaction;
// a text item receives its number as text, an empty value NULL.
void save(Connection& db, int year, int month, const DataSet& sheet, const SheetLayout& layout);

// Prepares a stored month, calculates it with the current formulas and saves
// it, as the salary window's 计算 does.
void recalculate(Connection& db, int year, int month);

}  // namespace SalaryMonth
