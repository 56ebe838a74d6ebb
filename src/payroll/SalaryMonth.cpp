#include "payroll/SalaryMonth.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <map>
#include <memory>

#include "common/MyFun.h"
#include "payroll/ExParser.h"
#include "payroll/StoredMonths.h"
#include "store/DBFun.h"
#include "store/Store.h"
#include "toolkit/DataSet.h"

namespace SalaryMonth {

namespace {

bool hasRows(Connection& db, const QString& sql, int year, int month) {
  Query q(&db);
  q.setSql(sql);
  q.bind("xyear", year).bind("xmonth", month);
  q.open();
  return !q.isEmpty();
}

int exec(Connection& db, const QString& sql, int year, int month) {
  Query q(&db);
  q.setSql(sql);
  q.bind("xyear", year).bind("xmonth", month);
  return q.exec();
}

// The employees' piece-work sums of the month, read with one grouped query;
// a failure is kept and reported by each request, as a query per request
// would have been.
class PieceSums {
 public:
  void read(Connection& db, int year, int month) {
    try {
      Query q(&db);
      q.setSql(
          "select d.wkcode,sum(d.je),sum(sl) from jjdata m,jjdata_d d where m.pid=d.pid"
          " and year(dt)=:xyear and month(dt)=:xmonth group by d.wkcode");
      q.bind("xyear", year).bind("xmonth", month);
      q.open();
      for (const QVector<QVariant>& row : q.rows())
        sums_.insert(row[0].toString(), {FieldValue(row[1]).asFloat(), FieldValue(row[2]).asFloat()});
    } catch (const std::exception& e) {
      error_ = QString::fromUtf8(e.what());
    }
  }
  double get(const QString& wkcode, int column) const {
    if (!error_.isEmpty()) throw StoreError(error_);
    auto it = sums_.constFind(wkcode);
    if (it == sums_.constEnd()) return 0;
    return column == 0 ? it->je : it->sl;
  }

 private:
  struct Sum {
    double je = 0, sl = 0;
  };
  QHash<QString, Sum> sums_;
  QString error_;
};

bool isPayType(const QString& name) { return name.compare(QLatin1String("GZTP"), Qt::CaseInsensitive) == 0; }

// The month's copy of the item list, from the current items, when it has none.
void giveItemCopy(Connection& db, int year, int month) {
  if (!hasRows(db, "select 1 from gzxm_m where xyear=:xyear and xmonth=:xmonth limit 1", year, month))
    exec(db,
         "insert into gzxm_m(xyear,xmonth,xh,fname,xmname,ftype,fsize) "
         "select :xyear,:xmonth,xh,fname,xmname,ftype,fsize from gzxm order by xh",
         year, month);
}

}  // namespace

void prepare(Connection& db, int year, int month) {
  giveItemCopy(db, year, month);
  if (!hasRows(db, "select 1 from gzdata where xyear=:xyear and xmonth=:xmonth limit 1", year, month))
    exec(db, "insert into gzdata(xyear,xmonth,wkcode) select :xyear,:xmonth,wkcode from worker where state=0", year,
         month);
}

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
  if (DBFun::monthHasSalary(db, toYear, toMonth)) DBFun::deleteMonth(db, toYear, toMonth);
  giveItemCopy(db, fromYear, fromMonth);

  Query source(&db);
  source.setSql("select * from gzdata where xyear=:xyear and xmonth=:xmonth");
  source.bind("xyear", fromYear).bind("xmonth", fromMonth);
  source.open();
  const QStringList cols = source.fieldNames();
  QStringList params;
  for (int c = 0; c < cols.size(); ++c) params << ":c" + QString::number(c);
  Query insert(&db);
  insert.setSql("insert into gzdata(" + cols.join(',') + ") values(" + params.join(',') + ")");
  insert.bind("c0", toYear).bind("c1", toMonth);
  // every column after xyear and xmonth, by position; NULL stays NULL
  for (const QVector<QVariant>& row : source.rows()) {
    for (int c = 2; c < cols.size() && c < row.size(); ++c) insert.bind("c" + QString::number(c), row[c]);
    insert.exec();
  }
  t.commit();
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
  for (q.first(); !q.eof(); q.next()) out.append({q.str("fname"), q.str("xmname"), q.integer("ftype") == 1});
  return out;
}

QVector<Item> load(Connection& db, int year, int month, DataSet& sheet) {
  const QVector<Item> list = items(db, year, month);
  sheet.close();
  sheet.clearFields();
  sheet.addField("bmcode", FieldType::String, 10);
  sheet.addField("tpcode", FieldType::String, 10);
  sheet.addField("bmname", FieldType::String, 20);
  sheet.addField("tpname", FieldType::String, 20);
  sheet.addField("wkcode", FieldType::String, 20);
  sheet.addField("wkname", FieldType::String, 20);
  sheet.addField("sex", FieldType::String, 2);
  for (const Item& item : list) sheet.addField(item.fname, FieldType::Float);
  sheet.createTable();

  QString sql =
      "select w.bmcode,w.tpcode,coalesce(b.bmname,''),coalesce(t.tpname,''),d.wkcode,w.wkname,w.sex";
  for (const Item& item : list) sql += "," + item.fname;  // only gzdata has item columns
  sql +=
      " from gzdata d join worker w on d.wkcode=w.wkcode left join depart b on b.bmcode=w.bmcode"
      " left join worker_tp t on t.tpcode=w.tpcode"
      " where d.xyear=:xyear and d.xmonth=:xmonth order by w.bmcode,w.wkcode";
  Query q(&db);
  q.setSql(sql);
  q.bind("xyear", year).bind("xmonth", month);
  q.open();

  const int first = sheetLayout().firstItem, wkcode = sheetLayout().wkcode;
  sheet.disableControls();
  try {
    for (const QVector<QVariant>& row : q.rows()) {
      sheet.append();
      for (int c = 0; c < row.size(); ++c) {
        try {
          sheet.setValueAt(c, row[c]);
        } catch (const ConvertError&) {
          throw ConvertError(QStringLiteral("员工 %1 的“%2”为“%3”，不是数值，本月无法调出")
                                 .arg(row[wkcode].toString(), list[c - first].title, row[c].toString()));
        }
      }
      sheet.post();
    }
    if (!sheet.isEmpty()) sheet.first();
  } catch (...) {
    sheet.enableControls();
    throw;
  }
  sheet.enableControls();
  return list;
}

QVector<Formula> readFormulas(Connection& db) {
  Query q(&db);
  q.open("select fname,gs,con from gzgs order by xh");
  QVector<Formula> out;
  for (q.first(); !q.eof(); q.next()) out.append({q.str("fname"), q.str("gs"), q.str("con")});
  return out;
}

void calculate(Connection& db, int year, int month, const QVector<Formula>& formulas, DataSet& sheet,
               const SheetLayout& layout) {
  if (!sheet.isActive() || sheet.isEmpty()) return;

  // Item names as written and in lower case -> field of the sheet.
  QHash<QString, int> itemField;
  for (int f = layout.firstItem; f < sheet.fieldCount(); ++f) {
    itemField.insert(sheet.fieldDef(f).name, f);
    itemField.insert(sheet.fieldDef(f).name.toLower(), f);
  }

  // Each distinct text is parsed once for the whole calculation; the names
  // are still asked for afresh on every evaluation.
  std::map<QString, std::unique_ptr<TExParser>> parsers;
  auto parserFor = [&](const QString& text) -> TExParser* {
    if (text.isEmpty()) return nullptr;
    auto& p = parsers[text];
    if (!p) {
      p = std::make_unique<TExParser>();
      p->setExpression(text);
    }
    return p.get();
  };
  struct Rule {
    int field;
    TExParser* con;
    TExParser* gs;
  };
  QVector<Rule> rules;
  for (int f = layout.firstItem; f < sheet.fieldCount(); ++f) {
    const QString name = sheet.fieldDef(f).name;
    for (const Formula& formula : formulas) {
      if (formula.target.compare(name, Qt::CaseInsensitive) != 0) continue;
      if (TExParser* gs = parserFor(formula.gs)) rules.append({f, parserFor(formula.con), gs});
      break;  // only the first formula of a target counts
    }
  }

  // What the texts read besides the row's items, each read once for the sheet.
  bool readsPieceWork = false, readsPayType = false, readsStoredMonths = false, readsTax = false;
  QStringList storedItems;
  for (const auto& [text, parser] : parsers) {
    try {
      for (const QString& n : parser->names()) {
        if (n == QLatin1String("JJe") || n == QLatin1String("JSl")) readsPieceWork = true;
        if (isPayType(n)) readsPayType = true;
      }
      for (const FormulaRef& r : parser->references()) {
        readsStoredMonths = true;
        if (!r.item.isEmpty()) storedItems << r.item;
      }
      readsTax = readsTax || parser->usesTax();
    } catch (const EvalError&) {
      // a text that does not parse fails on evaluation
    }
  }
  PieceSums pieces;
  if (readsPieceWork) pieces.read(db, year, month);
  QHash<QString, int> payTypes;
  QString payTypeError;
  if (readsPayType) {
    try {
      Query q(&db);
      q.open("select wkcode,gztp from worker");
      for (const QVector<QVariant>& row : q.rows()) payTypes.insert(row[0].toString(), row[1].toInt());
    } catch (const std::exception& e) {
      payTypeError = QString::fromUtf8(e.what());
    }
  }
  StoredMonths stored(year, month);
  if (readsStoredMonths) stored.readRows(db, storedItems);
  if (readsTax) stored.readTaxTable(db);

  int row = -1;
  QString wkcode;
  auto variable = [&](const QString& name) -> double {
    if (name.startsWith('f')) {
      auto it = itemField.constFind(name);
      if (it == itemField.constEnd()) it = itemField.constFind(name.toLower());
      if (it == itemField.constEnd()) throw EvalError(QStringLiteral("“%1”不是本月的工资项目").arg(name));
      return MyFun::toNumber(sheet.valueAt(row, it.value()));
    }
    if (name == QLatin1String("JJe")) return pieces.get(wkcode, 0);
    if (name == QLatin1String("JSl")) return pieces.get(wkcode, 1);
    if (isPayType(name)) {
      if (!payTypeError.isEmpty()) throw StoreError(payTypeError);
      return payTypes.value(wkcode);
    }
    throw EvalError(QStringLiteral("“%1”不是工资项目").arg(name));
  };
  for (auto& [text, parser] : parsers) {
    parser->onVariable = variable;
    parser->context = &stored;
  }

  sheet.disableControls();
  try {
    for (sheet.first(); !sheet.eof(); sheet.next()) {
      row = sheet.recNo();
      wkcode = sheet.valueAt(row, layout.wkcode).toString();
      if (readsStoredMonths) stored.setEmployee(wkcode);
      sheet.edit();
      for (const Rule& r : rules) {
        bool applies = true;
        if (r.con) {
          try {
            applies = r.con->evaluate() == 1.0;
          } catch (...) {
            applies = false;
          }
        }
        try {
          const double v = r.gs->evaluate();
          if (!std::isfinite(v)) throw EvalError(QStringLiteral("计算结果不是数值"));
          if (applies) sheet.setValueAt(r.field, MyFun::roundTo(2, v));
        } catch (...) {
          sheet.setValueAt(r.field, QVariant());
        }
      }
      sheet.post();
    }
  } catch (...) {
    sheet.enableControls();
    throw;
  }
  if (!sheet.isEmpty()) sheet.first();
  sheet.enableControls();
}

void save(Connection& db, int year, int month, const DataSet& sheet, const SheetLayout& layout) {
  QSet<QString> textItems;
  {
    Query q(&db);
    q.setSql("select fname from gzxm_m where xyear=:xyear and xmonth=:xmonth and ftype=1");
    q.bind("xyear", year).bind("xmonth", month);
    q.open();
    for (q.first(); !q.eof(); q.next()) textItems.insert(q.str("fname").toLower());
  }

  Transaction t(db);
  exec(db, "delete from gzdata where xyear=:xyear and xmonth=:xmonth", year, month);

  QStringList cols = {"xyear", "xmonth", "wkcode"};
  QVector<bool> asText;
  for (int f = layout.firstItem; f < sheet.fieldCount(); ++f) {
    cols << sheet.fieldDef(f).name;
    asText << textItems.contains(sheet.fieldDef(f).name.toLower());
  }
  QStringList params;
  for (const QString& c : cols) params << ":" + c;
  Query q(&db);
  q.setSql("insert into gzdata(" + cols.join(',') + ") values(" + params.join(',') + ")");
  q.bind("xyear", year).bind("xmonth", month);
  for (int r = 0; r < sheet.recordCount(); ++r) {
    q.bind("wkcode", sheet.valueAt(r, layout.wkcode));
    for (int f = layout.firstItem; f < sheet.fieldCount(); ++f) {
      QVariant v = sheet.valueAt(r, f);
      if (!v.isNull() && asText[f - layout.firstItem]) v = QString::number(v.toDouble(), 'g', 15);
      q.bind(cols[f - layout.firstItem + 3], v);
    }
    q.exec();
  }
  q.close();
  t.commit();
}

void recalculate(Connection& db, int year, int month) {
  prepare(db, year, month);
  DataSet sheet;
  load(db, year, month, sheet);
  calculate(db, year, month, readFormulas(db), sheet, sheetLayout());
  save(db, year, month, sheet, sheetLayout());
}

}  // namespace SalaryMonth
