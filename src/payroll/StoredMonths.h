#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "payroll/ExParser.h"
#include "payroll/TaxTable.h"

class Connection;

// What the formula functions read while a month's sheet is calculated: the
// employees' salary rows of the loaded year before the loaded month and of
// the month before it (YTD, PREV, MONTHS), the loaded month (MONTH, YEAR) and
// the withholding table (TAX). The rows of the whole sheet are read with one
// query; setEmployee() then points the functions at one employee.
class StoredMonths : public FormulaContext {
 public:
  StoredMonths(int year, int month);

  // Reads the rows for the items named (as YTD and PREV write them). A name
  // that is not an item column of gzdata is remembered, and asking for it
  // fails as an unknown item does.
  void readRows(Connection& db, const QStringList& items);
  // Reads the withholding table; a table that cannot be used makes TAX fail.
  void readTaxTable(Connection& db);
  void setTaxTable(const TaxTable& table);

  void setEmployee(const QString& wkcode);

  // Where an item's values are among those read, for a caller that asks for
  // them row after row; throws EvalError as yearToDate() would.
  int slotOf(const QString& item) const;
  double yearToDateAt(int slot) const { return current_ ? current_[1 + slot] : 0; }
  double previousMonthAt(int slot) const { return current_ ? current_[1 + itemCount_ + slot] : 0; }
  // Why the rows could not be read, or empty text.
  const QString& readError() const { return readError_; }

  double yearToDate(const QString& item) override;
  double previousMonth(const QString& item) override;
  int monthsWithSalary() override;
  int year() override { return year_; }
  int month() override { return month_; }
  double withholding(double taxable) override;

 private:
  int year_, month_;
  QHash<QString, int> slots_;        // item as written -> index among the items read
  int itemCount_ = 0;
  // per employee: earlier months of the year, then the items' sums, then
  // their values in the month before
  QHash<QString, int> employees_;
  std::vector<double> values_;
  const double* current_ = nullptr;  // null: the employee has no earlier rows
  QString readError_;
  TaxTable tax_;
  QString taxProblem_;
};
