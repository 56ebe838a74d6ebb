/*
 * The storage rules of one salary month, in gzdata rows and a per-month item copy in gzxm_m.
 * prepare, regenerate, carryOver and updateStaff create or replace rows inside transactions. load
 * reads a month into a DataSet whose seven fixed fields precede one Float field per item. The
 * sheet overload of calculate turns that sheet into a SalaryTable, runs the formula engine over
 * it, and writes back only the cells that changed. save then replaces the stored rows with the
 * sheet's rows. recalculate chains prepare, load, calculate and save for a month.
 */
#include "payroll/SalaryMonth.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "common/MyFun.h"
#include "payroll/ExParser.h"
#include "payroll/StoredMonths.h"
#include "store/DBFun.h"
#include "store/PieceworkMonth.h"
#include "store/Store.h"
#include "toolkit/DataSet.h"

namespace SalaryMonth {

namespace {

// Every statement given here must name its parameters :xyear and :xmonth; the result is true as
// soon as the query returns any row.
bool hasRows(Connection& db, const QString& sql, int year, int month) {
  Query q(&db);
  q.setSql(sql);
  q.bind("xyear", year).bind("xmonth", month);
  q.open();
  return !q.isEmpty();
}

// Returns what Query::exec returns; updateStaff reports that result as its added and removed
// counts.
int exec(Connection& db, const QString& sql, int year, int month) {
  Query q(&db);
  q.setSql(sql);
  q.bind("xyear", year).bind("xmonth", month);
  return q.exec();
}

// The employees' piece-work sums of the month, read with one grouped query;
// a failure is kept and fails every formula that names them, as a query per
// request would have.
class PieceSums {
 public:
  struct Sum {
    double je = 0, sl = 0;
  };
  // Column 0 is the employee code, 1 the amount and 2 the quantity. If the read throws, the error
  // text is kept and the rows already inserted stay.
  void read(Connection& db, int year, int month) {
    try {
      Query q(&db);
      q.setSql(PieceworkMonth::kEmployeeSums);
      PieceworkMonth::bindMonth(q, year, month);
      q.open();
      for (const QVector<QVariant>& row : q.rows())
        sums_.insert(row[0].toString(), {FieldValue(row[1]).asFloat(), FieldValue(row[2]).asFloat()});
    } catch (const std::exception& e) {
      error_ = QString::fromUtf8(e.what());
    }
  }
  const QString& error() const { return error_; }
  // An employee with no piece-work row gets a default Sum, which is zero amount and zero quantity.
  Sum of(const QString& wkcode) const { return sums_.value(wkcode); }

 private:
  QHash<QString, Sum> sums_;
  QString error_;
};

// Matching ignores case, so "gztp" and "GzTp" both name the pay type. JJe and JSl, by contrast,
// must match exactly.
bool isPayType(const QString& name) { return name.compare(QLatin1String("GZTP"), Qt::CaseInsensitive) == 0; }

// The month's copy of the item list, from the current items, when it has none.
void giveItemCopy(Connection& db, int year, int month) {
  // The copy is made only when the month has no item rows at all. An existing copy is never
  // refreshed from the current item list, so later item edits do not reach a month that already
  // has its copy.
  if (!hasRows(db, "select 1 from gzxm_m where xyear=:xyear and xmonth=:xmonth limit 1", year, month))
    exec(db,
         "insert into gzxm_m(xyear,xmonth,xh,fname,xmname,ftype,fsize) "
         "select :xyear,:xmonth,xh,fname,xmname,ftype,fsize from gzxm order by xh",
         year, month);
}

}  // namespace

// Rows are added only when the month has no gzdata rows. A month that already has some rows gets
// no new employees here; updateStaff fills those gaps.
void prepare(Connection& db, int year, int month) {
  giveItemCopy(db, year, month);
  if (!hasRows(db, "select 1 from gzdata where xyear=:xyear and xmonth=:xmonth limit 1", year, month))
    exec(db, "insert into gzdata(xyear,xmonth,wkcode) select :xyear,:xmonth,wkcode from worker where state=0", year,
         month);
}

// The delete and the fresh prepare commit together, and the commit runs only when both steps
// finish without throwing.
void regenerate(Connection& db, int year, int month) {
  Transaction t(db);
  DBFun::deleteMonth(db, year, month);
  prepare(db, year, month);
  t.commit();
}

int carryOver(Connection& db, int fromYear, int fromMonth, int toYear, int toMonth) {
  if (fromYear == toYear && fromMonth == toMonth)
    throw StoreError(QStringLiteral("转出转入月份不能是同一个月"));
  Transaction t(db);
  // The target month is cleared only when it has salary rows; its item copy is made later, when
  // the target is first prepared.
  if (DBFun::monthHasSalary(db, toYear, toMonth)) DBFun::deleteMonth(db, toYear, toMonth);
  // The source gets its item copy now, if it has none, so that later loads of the source still
  // find its items.
  giveItemCopy(db, fromYear, fromMonth);

  Query source(&db);
  source.setSql("select * from gzdata where xyear=:xyear and xmonth=:xmonth");
  source.bind("xyear", fromYear).bind("xmonth", fromMonth);
  source.open();
  // Column names come from select *, so every gzdata column is carried. For example, the columns
  // xyear,xmonth,wkcode,f1 give "insert into gzdata(xyear,xmonth,wkcode,f1)
  // values(:c0,:c1,:c2,:c3)".
  const QStringList cols = source.fieldNames();
  QStringList params;
  for (int c = 0; c < cols.size(); ++c) params << ":c" + QString::number(c);
  Query insert(&db);
  insert.setSql("insert into gzdata(" + cols.join(',') + ") values(" + params.join(',') + ")");
  // c0 and c1 hold the target year and month for every row, on the assumption that the first two
  // columns of gzdata are xyear and xmonth.
  insert.bind("c0", toYear).bind("c1", toMonth);
  // every column after xyear and xmonth, by position; NULL stays NULL
  for (const QVector<QVariant>& row : source.rows()) {
    // Parameters c2 and up are rebound for each row before exec. The c < row.size() bound keeps a
    // short row from reading past its end.
    for (int c = 2; c < cols.size() && c < row.size(); ++c) insert.bind("c" + QString::number(c), row[c]);
    insert.exec();
  }
  t.commit();
  // The count is the source month's row count, leavers included.
  return source.recordCount();
}

int leaverRows(Connection& db, int year, int month) {
  Query q(&db);
  q.setSql(
      "select count(*) from gzdata where xyear=:xyear and xmonth=:xmonth"
      " and wkcode in (select wkcode from worker where state=1)");
  q.bind("xyear", year).bind("xmonth", month);
  q.open();
  return int(q.field(0).asInteger());
}

StaffChange updateStaff(Connection& db, int year, int month, bool removeLeavers) {
  StaffChange change;
  Transaction t(db);
  // Only employees in service (state 0) with no row in this month get one, in code order. Rows
  // that already exist are left untouched.
  change.added = exec(db,
                      "insert into gzdata(xyear,xmonth,wkcode) select :xyear,:xmonth,wkcode from worker w"
                      " where state=0 and not exists (select 1 from gzdata d where d.xyear=:xyear"
                      " and d.xmonth=:xmonth and d.wkcode=w.wkcode) order by wkcode",
                      year, month);
  if (removeLeavers)
    change.removed = exec(db,
                          "delete from gzdata where xyear=:xyear and xmonth=:xmonth"
                          " and wkcode in (select wkcode from worker where state=1)",
                          year, month);
  t.commit();
  return change;
}

QVector<Item> items(Connection& db, int year, int month) {
  Query q(&db);
  q.setSql("select fname,xmname,ftype from gzxm_m where xyear=:xyear and xmonth=:xmonth order by xh");
  q.bind("xyear", year).bind("xmonth", month);
  q.open();
  QVector<Item> out;
  // An item counts as text only when ftype is exactly 1.
  for (q.first(); !q.eof(); q.next()) out.append({q.str("fname"), q.str("xmname"), q.integer("ftype") == 1});
  return out;
}

namespace {

// Department or position names by the UTF-8 of their code; a code without a
// name has empty text.
QHash<QByteArray, QString> namesByCode(Connection& db, const QString& sql) {
  QHash<QByteArray, QString> names;
  Query q(&db);
  q.open(sql);
  // Names are keyed by the UTF-8 bytes of the code, so readSheetRows can look them up straight
  // from the row's raw bytes. When a code repeats, the later name replaces the earlier one.
  for (q.first(); !q.eof(); q.next()) names.insert(q.field(0).asString().toUtf8(), q.field(1).asString());
  return names;
}

// Text that is plainly a decimal number ("12", "-0.50", blanks around it),
// read as QString::toDouble reads it: both round to the nearest double.
bool readPlainDecimal(QByteArrayView text, double* number) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && *begin == ' ') ++begin;
  while (end > begin && end[-1] == ' ') --end;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char* digits = begin < end && *begin == '-' ? begin + 1 : begin;
  if (digits == end || !digit(*digits) || !digit(end[-1])) return false;
  int points = 0;
  for (const char* p = digits; p < end; ++p)
    if (*p == '.' ? ++points > 1 : !digit(*p)) return false;
  // from_chars starts at begin so that the sign is included, and the whole trimmed range must be
  // consumed.
  const auto read = std::from_chars(begin, end, *number);
  return read.ec == std::errc() && read.ptr == end;
}

// The month's rows into the sheet, each in the order of its fields and of
// their types: the fixed fields as text (a department or position without a
// name as empty text), each item as a number or empty.
void readSheetRows(Connection& db, int year, int month, const QVector<Item>& list, DataSet& sheet) {
  // Both lookups are read once per load instead of being joined per row.
  const QHash<QByteArray, QString> departments = namesByCode(db, "select bmcode,bmname from depart");
  const QHash<QByteArray, QString> positions = namesByCode(db, "select tpcode,tpname from worker_tp");
  QString sql = "select w.bmcode,w.tpcode,d.wkcode,w.wkname,w.sex";
  // Item fnames go into the statement as column names, so each one must be a gzdata column.
  for (const Item& item : list) sql += "," + item.fname;  // only gzdata has item columns
  sql +=
      " from gzdata d join worker w on d.wkcode=w.wkcode"
      " where d.xyear=:xyear and d.xmonth=:xmonth order by w.bmcode,w.wkcode";
  Query q(&db);
  q.setSql(sql);
  q.bind("xyear", year).bind("xmonth", month);

  const int first = sheetLayout().firstItem, wkcode = sheetLayout().wkcode;
  const QString noName = QString::fromUtf8("", 0);  // as the store gives empty text
  // the statement's columns: the five fixed ones, then the items
  const int shift = first - 5;
  const int fields = first + int(list.size());
  sheet.setRows(q, [&](const StepRow& row, RowStore& rows, int r) {
    // The distinct-value hint for the employee code and name fields is given once, on the first
    // row.
    if (r == 0) {  // one row an employee: codes and names seldom repeat
      rows.expectDistinct(wkcode);
      rows.expectDistinct(wkcode + 1);
    }
    // When the column is NULL, the cell is left unset; the raw UTF-8 path is tried before any
    // conversion to a QString.
    auto text = [&](int field, int c) {
      const QByteArrayView utf8 = row.utf8(c);
      if (!utf8.isNull())
        rows.setUtf8(r, field, utf8);
      else if (!row.isNull(c))
        rows.setText(r, field, row.str(c));
    };
    auto name = [&](int field, int c, const QHash<QByteArray, QString>& names) {
      const QByteArrayView utf8 = row.utf8(c);
      const QByteArray code = utf8.isNull() ? row.str(c).toUtf8() : QByteArray::fromRawData(utf8.data(), utf8.size());
      // A NULL code or a code missing from the lookup both give empty text, never a NULL cell.
      rows.setText(r, field, row.isNull(c) ? noName : names.value(code, noName));
    };
    // Fields 0 to 6 come from statement columns 0, 1, 0, 1, 2, 3 and 4. The department and
    // position names reuse columns 0 and 1, the codes, through the lookups.
    text(0, 0);
    text(1, 1);
    name(2, 0, departments);
    name(3, 1, positions);
    text(4, 2);
    text(5, 3);
    text(6, 4);
    for (int f = first; f < fields; ++f) {
      const int c = f - shift;
      double number;
      // The cheapest readings come first: the row's own number, then plain decimal text straight
      // from its bytes. A QVariant is built only when both fail.
      if (row.readNumber(c, &number) || readPlainDecimal(row.utf8(c), &number)) {
        rows.setNumber(r, f, number);
        continue;
      }
      const QVariant v = row.value(c);
      if (v.isNull()) continue;
      if (v.typeId() != QMetaType::QString) {
        rows.setNumber(r, f, v.toDouble());
        continue;
      }
      const QString typed = v.toString().trimmed();
      // Blank text stays an empty cell rather than zero.
      if (typed.isEmpty()) continue;
      bool ok = true;
      const double parsed = typed.toDouble(&ok);
      // Text that is not a number stops the whole load, naming the employee code, the item's title
      // and the text.
      if (!ok)
        throw ConvertError(QStringLiteral("员工 %1 的“%2”为“%3”，不是数值，本月无法调出")
                               .arg(rows.value(r, wkcode).toString(), list[f - first].title, v.toString()));
      rows.setNumber(r, f, parsed);
    }
  });
}

}  // namespace

QVector<Item> load(Connection& db, int year, int month, DataSet& sheet) {
  const QVector<Item> list = items(db, year, month);
  // The views are told once, when the sheet is complete or the load failed.
  sheet.disableControls();
  try {
    sheet.close();
    sheet.clearFields();
    sheet.addField("bmcode", FieldType::String, 10);
    sheet.addField("tpcode", FieldType::String, 10);
    sheet.addField("bmname", FieldType::String, 20);
    sheet.addField("tpname", FieldType::String, 20);
    sheet.addField("wkcode", FieldType::String, 20);
    sheet.addField("wkname", FieldType::String, 20);
    sheet.addField("sex", FieldType::String, 2);
    // Every item field is Float, text items included; their text is read as numbers in
    // readSheetRows.
    for (const Item& item : list) sheet.addField(item.fname, FieldType::Float);
    sheet.createTable();
    readSheetRows(db, year, month, list, sheet);
  } catch (...) {
    sheet.enableControls();
    throw;
  }
  sheet.enableControls();
  return list;
}

QVector<Formula> readFormulas(Connection& db) {
  Query q(&db);
  // Formulas come in xh order, which decides which formula of a target counts first in calculate.
  q.open("select fname,gs,con from gzgs order by xh");
  QVector<Formula> out;
  for (q.first(); !q.eof(); q.next()) out.append({q.str("fname"), q.str("gs"), q.str("con")});
  return out;
}

namespace {

// A formula or condition text with its names and function reads resolved
// once for a calculation: each name to where its value is, each read to its
// stored slot. A text that cannot but fail (it does not parse, names what
// the month lacks, or needs a read that failed) keeps the reason instead.
struct ResolvedText {
  enum class Source { Item, PieceAmount, PieceQuantity, PayType };
  struct Name {
    Source source;
    int item = 0;  // Source::Item: index among the sheet's items
  };
  struct Read {
    FormulaRef::Kind kind;
    int slot = 0;  // YearToDate, PreviousMonth
  };
  TExParser parser;
  std::vector<Name> names;
  std::vector<Read> reads;
  QString failure;
};

}  // namespace

SalaryTable::SalaryTable(QStringList items, QStringList employees)
    : items_(std::move(items)),
      employees_(std::move(employees)),
      values_(size_t(items_.size()) * size_t(employees_.size()), 0.0),
      empty_(values_.size(), true) {}

void SalaryTable::setValue(int row, int item, double value) {
  // Any double can be stored, NaN included, and the cell is then no longer empty.
  values_[index(row, item)] = value;
  empty_[index(row, item)] = false;
}

void SalaryTable::clear(int row, int item) {
  values_[index(row, item)] = 0;
  empty_[index(row, item)] = true;
}

QVector<int> calculate(Connection& db, int year, int month, const QVector<Formula>& formulas, SalaryTable& table) {
  const int itemCount = table.itemCount();

  // Item names as written and in lower case -> index among the items.
  QHash<QString, int> itemIndex;
  // Items are indexed both as written and in lower case. A name is looked up exactly first and
  // then lowercased, so the item "fAB" is found from "fAB" or "fab", but not from "FAB".
  for (int i = 0; i < itemCount; ++i) {
    const QString& name = table.items()[i];
    itemIndex.insert(name, i);
    itemIndex.insert(name.toLower(), i);
  }

  // Each distinct text is parsed and resolved once for the whole calculation.
  std::map<QString, std::unique_ptr<ResolvedText>> texts;
  // Texts are keyed by their content, so equal formula or condition texts share one parser and one
  // resolution. An empty text yields no ResolvedText.
  auto textFor = [&](const QString& text) -> ResolvedText* {
    if (text.isEmpty()) return nullptr;
    auto& t = texts[text];
    if (!t) {
      t = std::make_unique<ResolvedText>();
      t->parser.setExpression(text);
    }
    return t.get();
  };
  struct Rule {
    int item;
    ResolvedText* con;
    ResolvedText* gs;
  };
  QVector<Rule> rules;
  // Rules follow item order. For each item only the first formula whose target matches, ignoring
  // case, is considered; if its gs is empty the item gets no rule, and no later formula of that
  // target is tried.
  for (int i = 0; i < itemCount; ++i) {
    const QString& name = table.items()[i];
    for (const Formula& formula : formulas) {
      if (formula.target.compare(name, Qt::CaseInsensitive) != 0) continue;
      if (ResolvedText* gs = textFor(formula.gs)) rules.append({i, textFor(formula.con), gs});
      break;  // only the first formula of a target counts
    }
  }

  // What the texts read besides the row's items, each read once for the sheet.
  bool readsPieceWork = false, readsPayType = false, readsStoredMonths = false, readsTax = false;
  QStringList storedItems;
  for (const auto& [text, t] : texts) {
    try {
      // A text that fails to parse throws here, and its reason is kept as the failure.
      for (const QString& n : t->parser.names()) {
        if (n == QLatin1String("JJe") || n == QLatin1String("JSl")) readsPieceWork = true;
        if (isPayType(n)) readsPayType = true;
      }
      for (const FormulaRef& r : t->parser.references()) {
        readsStoredMonths = true;
        if (!r.item.isEmpty()) storedItems << r.item;
      }
      readsTax = readsTax || t->parser.usesTax();
    } catch (const EvalError& e) {
      t->failure = e.reason();
    }
  }
  PieceSums pieces;
  // Each outside source is queried only when some text needs it, once for the whole table.
  if (readsPieceWork) pieces.read(db, year, month);
  QHash<QString, int> payTypes;
  QString payTypeError;
  if (readsPayType) {
    try {
      Query q(&db);
      q.open("select wkcode,gztp from worker");
      // An employee missing from worker gets pay type 0 from the default value at the row loop.
      for (const QVector<QVariant>& row : q.rows()) payTypes.insert(row[0].toString(), row[1].toInt());
    } catch (const std::exception& e) {
      payTypeError = QString::fromUtf8(e.what());
    }
  }
  StoredMonths stored(year, month);
  if (readsStoredMonths) stored.readRows(db, storedItems);
  if (readsTax) stored.readTaxTable(db);

  size_t mostNames = 0, mostReads = 0;
  for (auto& [text, t] : texts) {
    // The context is set even for a failing text, so every parser has the stored months attached.
    t->parser.context = &stored;
    if (!t->failure.isEmpty()) continue;
    try {
      for (const QString& name : t->parser.names()) {
        using Source = ResolvedText::Source;
        // Any name starting with 'f' must be an item of this month. An unknown name, or a source
        // whose read failed, marks the text as failed rather than stopping the calculation.
        if (name.startsWith('f')) {
          auto it = itemIndex.constFind(name);
          if (it == itemIndex.constEnd()) it = itemIndex.constFind(name.toLower());
          if (it == itemIndex.constEnd()) throw EvalError(QStringLiteral("“%1”不是本月的工资项目").arg(name));
          t->names.push_back({Source::Item, it.value()});
        } else if (name == QLatin1String("JJe") || name == QLatin1String("JSl")) {
          if (!pieces.error().isEmpty()) throw EvalError(pieces.error());
          t->names.push_back({name == QLatin1String("JJe") ? Source::PieceAmount : Source::PieceQuantity});
        } else if (isPayType(name)) {
          if (!payTypeError.isEmpty()) throw EvalError(payTypeError);
          t->names.push_back({Source::PayType});
        } else {
          throw EvalError(QStringLiteral("“%1”不是工资项目").arg(name));
        }
      }
      for (const FormulaRef& r : t->parser.references()) {
        ResolvedText::Read read{r.kind};
        // Only year-to-date and previous-month reads need a slot in the stored rows; Month and
        // Year come from the arguments.
        if (r.kind == FormulaRef::YearToDate || r.kind == FormulaRef::PreviousMonth) read.slot = stored.slotOf(r.item);
        if (r.kind == FormulaRef::MonthsWithSalary && !stored.readError().isEmpty())
          throw EvalError(stored.readError());
        t->reads.push_back(read);
      }
    } catch (const EvalError& e) {
      t->failure = e.reason();
    }
    // The largest name and read counts size one pair of buffers that every evaluation shares.
    mostNames = std::max(mostNames, t->names.size());
    mostReads = std::max(mostReads, t->reads.size());
  }

  // The row being calculated, as numbers: its items (an item that is no
  // number fails the formulas reading it), its piece-work and pay type.
  std::vector<double> items(static_cast<size_t>(itemCount));
  PieceSums::Sum piece;
  double payType = 0;
  std::vector<double> nameValues(mostNames), readValues(mostReads);
  // false when the evaluation fails
  auto evaluate = [&](ResolvedText& t, double& result) -> bool {
    if (!t.failure.isEmpty()) return false;
    for (size_t i = 0; i < t.names.size(); ++i) {
      const ResolvedText::Name& n = t.names[i];
      switch (n.source) {
        case ResolvedText::Source::Item: nameValues[i] = items[n.item]; break;
        case ResolvedText::Source::PieceAmount: nameValues[i] = piece.je; break;
        case ResolvedText::Source::PieceQuantity: nameValues[i] = piece.sl; break;
        case ResolvedText::Source::PayType: nameValues[i] = payType; break;
      }
    }
    for (size_t i = 0; i < t.reads.size(); ++i) {
      const ResolvedText::Read& r = t.reads[i];
      switch (r.kind) {
        case FormulaRef::YearToDate: readValues[i] = stored.yearToDateAt(r.slot); break;
        case FormulaRef::PreviousMonth: readValues[i] = stored.previousMonthAt(r.slot); break;
        case FormulaRef::MonthsWithSalary: readValues[i] = stored.monthsWithSalary(); break;
        case FormulaRef::Month: readValues[i] = month; break;
        case FormulaRef::Year: readValues[i] = year; break;
      }
    }
    try {
      result = t.parser.evaluate(nameValues.data(), readValues.data());
      return std::isfinite(result);
    } catch (...) {
      return false;
    }
  };

  for (int row = 0; row < table.rowCount(); ++row) {
    const QString& wkcode = table.employees()[row];
    // Each row starts from its stored values; items is then updated rule by rule as values change.
    for (int i = 0; i < itemCount; ++i) items[i] = table.value(row, i);
    if (readsPieceWork) piece = pieces.of(wkcode);
    if (readsPayType) payType = payTypes.value(wkcode);
    if (readsStoredMonths) stored.setEmployee(wkcode);
    for (const Rule& r : rules) {
      double condition = 0, value = 0;
      // A condition holds only when it evaluates exactly to 1.0. A failing condition counts as not
      // holding.
      const bool applies = !r.con || (evaluate(*r.con, condition) && condition == 1.0);
      // The formula is evaluated even when the condition does not hold, so a failing formula
      // clears the cell either way. A good value is kept only when the condition holds.
      if (evaluate(*r.gs, value)) {
        if (!applies) continue;
        // Rounded to two decimals, so 1234.567 becomes 1234.57.
        value = MyFun::roundTo(2, value);
        table.setValue(row, r.item, value);
        // Later rules in the same row read this new value; earlier rules have already read the old
        // one.
        items[r.item] = value;
      } else {
        table.clear(row, r.item);
        items[r.item] = 0;
      }
    }
  }
  // Each item has at most one rule, so the targets hold no duplicates.
  QVector<int> targets;
  for (const Rule& r : rules) targets.append(r.item);
  return targets;
}

void calculate(Connection& db, int year, int month, const QVector<Formula>& formulas, DataSet& sheet,
               const SheetLayout& layout) {
  // An inactive or empty sheet is left as it is, and no formula is read or evaluated.
  if (!sheet.isActive() || sheet.isEmpty()) return;
  QStringList items, employees;
  for (int f = layout.firstItem; f < sheet.fieldCount(); ++f) items << sheet.fieldDef(f).name;
  for (int r = 0; r < sheet.recordCount(); ++r) employees << sheet.valueAt(r, layout.wkcode).toString();
  SalaryTable table(items, employees);
  for (int r = 0; r < table.rowCount(); ++r) {
    for (int i = 0; i < table.itemCount(); ++i) {
      const QVariant v = sheet.valueAt(r, layout.firstItem + i);
      if (v.isNull()) continue;
      try {
        // A value that cannot be made a number becomes NaN rather than an empty cell, so formulas
        // reading it fail while a passed-over cell keeps its words.
        table.setValue(r, i, MyFun::toNumber(v));
      } catch (const ConvertError&) {
        table.setValue(r, i, std::numeric_limits<double>::quiet_NaN());
      }
    }
  }

  // The copy keeps the values from before, so that only the cells that really changed are written
  // back.
  const SalaryTable before = table;
  const QVector<int> targets = calculate(db, year, month, formulas, table);

  // Only what the calculation changed goes back: a cell a condition passed
  // over keeps what it held, words included.
  auto changed = [&](int r, int i) {
    if (table.isEmpty(r, i) != before.isEmpty(r, i)) return true;
    const double now = table.value(r, i), then = before.value(r, i);
    // NaN never equals itself, so two NaNs are treated as unchanged here.
    return !(now == then || (std::isnan(now) && std::isnan(then)));
  };
  sheet.disableControls();
  try {
    for (int r = 0; r < table.rowCount(); ++r) {
      sheet.moveTo(r);  // the sheet has no beforePost: a move is never refused
      // Every row is edited and posted, even when none of its targets changed.
      sheet.edit();
      for (int i : targets) {
        if (!changed(r, i)) continue;
        const int field = layout.firstItem + i;
        if (table.isEmpty(r, i))
          sheet.setValueAt(field, QVariant());
        else
          sheet.setValueAt(field, table.value(r, i));
      }
      sheet.post();
    }
  } catch (...) {
    sheet.enableControls();
    throw;
  }
  // The cursor ends on the first row.
  sheet.first();
  sheet.enableControls();
}

void save(Connection& db, int year, int month, const DataSet& sheet, const SheetLayout& layout) {
  QSet<QString> textItems;
  {
    Query q(&db);
    q.setSql("select fname from gzxm_m where xyear=:xyear and xmonth=:xmonth and ftype=1");
    q.bind("xyear", year).bind("xmonth", month);
    q.open();
    // Text item names are lowercased once, matching the lowercased field names below.
    for (q.first(); !q.eof(); q.next()) textItems.insert(q.str("fname").toLower());
  }

  Transaction t(db);
  // Every stored row of the month is deleted, so rows missing from the sheet are gone after the
  // commit.
  exec(db, "delete from gzdata where xyear=:xyear and xmonth=:xmonth", year, month);

  QStringList cols = {"xyear", "xmonth", "wkcode"};
  QVector<bool> asText;
  for (int f = layout.firstItem; f < sheet.fieldCount(); ++f) {
    cols << sheet.fieldDef(f).name;
    asText << textItems.contains(sheet.fieldDef(f).name.toLower());
  }
  // one statement for every row, its values bound by position
  Query q(&db);
  // There is one placeholder per column. Three fixed columns and two items give values(?,?,?,?,?).
  q.setSql("insert into gzdata(" + cols.join(',') + ") values(?" + QString(",?").repeated(cols.size() - 1) + ")");
  // Positions count from 1 here; year and month are bound once for all rows.
  q.bind(1, year).bind(2, month);
  for (int r = 0; r < sheet.recordCount(); ++r) {
    q.bind(3, sheet.valueAt(r, layout.wkcode));
    for (int f = layout.firstItem; f < sheet.fieldCount(); ++f) {
      QVariant v = sheet.valueAt(r, f);
      // A text item stores its number as text with 15 significant digits, so 1234.5 becomes
      // "1234.5". An empty value stays NULL.
      if (!v.isNull() && asText[f - layout.firstItem]) v = QString::number(v.toDouble(), 'g', 15);
      // The first item binds at position 4, after xyear, xmonth and wkcode.
      q.bind(f - layout.firstItem + 4, v);
    }
    q.exec();
  }
  // The statement is closed before the commit.
  q.close();
  t.commit();
}

void recalculate(Connection& db, int year, int month) {
  // prepare makes sure the month has an item copy and rows before load reads them; the sheet then
  // goes through the same calculate and save as the window's sheet.
  prepare(db, year, month);
  DataSet sheet;
  load(db, year, month, sheet);
  calculate(db, year, month, readFormulas(db), sheet, sheetLayout());
  save(db, year, month, sheet, sheetLayout());
}

}  // namespace SalaryMonth
