/*
 * Holds, for the formula functions, each employee's sums of the named item columns over earlier
 * months of the loaded year and their values in the month before. readRows resolves item names to
 * slots and reads every employee with one grouped query into one flat vector; setEmployee then
 * points current_ at one employee's block. The accessors read from that block, or throw EvalError
 * once a read has failed. The tax table is read separately, and its problem text makes withholding
 * throw.
 */
#include "payroll/StoredMonths.h"

#include "common/ErrorText.h"
#include "store/Store.h"

StoredMonths::StoredMonths(int year, int month) : year_(year), month_(month) {}

void StoredMonths::readRows(Connection& db, const QStringList& items) {
  slots_.clear();
  employees_.clear();
  values_.clear();
  // current_ points into values_, so it is dropped together with the vector it points into.
  current_ = nullptr;
  readError_.clear();
  try {
    // Only item columns: the names formulas may use for items start with "f".
    Query table(&db);
    // The condition matches no row, so only the column list of gzdata comes back for fieldIndex to
    // match against.
    table.open("select * from gzdata where 1=0");
    QStringList columns;
    for (const QString& item : items) {
      const int c = item.startsWith('f') ? table.fieldIndex(item) : -1;
      // A name that is skipped never reaches slots_, so slotOf later reports it as an unknown
      // item.
      if (c < 0 || slots_.contains(item)) continue;
      const QString column = table.fieldName(c);
      // Names that resolve to the same column share one slot, so each column is summed once.
      int slot = columns.indexOf(column);
      if (slot < 0) {
        slot = columns.size();
        columns << column;
      }
      slots_.insert(item, slot);
    }
    itemCount_ = columns.size();

    QString sql = "select wkcode,count(case when xyear=:year then 1 end)";
    for (const QString& c : columns) sql += ",total(case when xyear=:year then " + c + " end)";
    for (const QString& c : columns) sql += ",total(case when xyear=:pyear and xmonth=:pmonth then " + c + " end)";
    sql += " from gzdata where xyear=:year and xmonth<:month or xyear=:pyear and xmonth=:pmonth group by wkcode";
    Query q(&db);
    q.setSql(sql);
    q.bind("year", year_).bind("month", month_);
    // For month 1 no row of the loaded year is earlier, and the month before is December of the
    // year before; for month 5 the month before is month 4, which is also counted in the sums.
    q.bind("pyear", month_ == 1 ? year_ - 1 : year_).bind("pmonth", month_ == 1 ? 12 : month_ - 1);
    q.open();
    // Example: with 3 columns each employee has 7 doubles: the row count, 3 sums, then 3 values of
    // the month before.
    const int stride = 1 + 2 * itemCount_;
    values_.reserve(size_t(q.recordCount()) * stride);
    for (const QVector<QVariant>& row : q.rows()) {
      // An offset is kept instead of a pointer; setEmployee turns it into a pointer once the
      // vector is filled.
      employees_.insert(row[0].toString(), int(values_.size()));
      for (int i = 1; i <= stride; ++i) values_.push_back(row[i].toDouble());
    }
  } catch (const std::exception& e) {
    // Partial results are discarded, and readError_ then makes every later slotOf and
    // monthsWithSalary throw.
    slots_.clear();
    employees_.clear();
    values_.clear();
    readError_ = QStringLiteral("读取往月工资数据失败(%1)").arg(ErrorText::of(e));
  }
}

void StoredMonths::readTaxTable(Connection& db) {
  try {
    setTaxTable(TaxTable::load(db));
  } catch (const std::exception& e) {
    tax_ = TaxTable();
    taxProblem_ = QStringLiteral("读取个税税率表失败(%1)").arg(ErrorText::of(e));
  }
}

void StoredMonths::setTaxTable(const TaxTable& table) {
  tax_ = table;
  taxProblem_ = tax_.problem();
}

void StoredMonths::setEmployee(const QString& wkcode) {
  auto it = employees_.constFind(wkcode);
  current_ = it == employees_.constEnd() ? nullptr : values_.data() + it.value();
}

int StoredMonths::slotOf(const QString& item) const {
  if (!readError_.isEmpty()) throw EvalError(readError_);
  auto it = slots_.constFind(item);
  if (it == slots_.constEnd()) throw EvalError(QStringLiteral("“%1”不是工资项目").arg(item));
  return it.value();
}

double StoredMonths::yearToDate(const QString& item) { return yearToDateAt(slotOf(item)); }

double StoredMonths::previousMonth(const QString& item) { return previousMonthAt(slotOf(item)); }

int StoredMonths::monthsWithSalary() {
  if (!readError_.isEmpty()) throw EvalError(readError_);
  // Rows of earlier months plus the month being calculated. Example: rows in months 1 to 3,
  // calculated for month 4, gives 3 + 1 = 4; an employee without rows gives 1.
  return (current_ ? int(current_[0]) : 0) + 1;
}

double StoredMonths::withholding(double taxable) {
  if (!taxProblem_.isEmpty()) throw EvalError(QStringLiteral("个税税率表有误：") + taxProblem_);
  return tax_.withholding(taxable);
}
