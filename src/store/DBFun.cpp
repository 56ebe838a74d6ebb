/*
 * Lookup, numbering and permission helpers that share one query, which the context installed by
 * setContext supplies. q3 closes whatever that query last held, and run loads, binds and opens a
 * statement on it. Each helper reads its result and closes it before returning, so helpers can be
 * called one after another. Codes are padded to widths read from params. The month functions that
 * take a Connection use a Query of their own instead of the shared one.
 */
#include "store/DBFun.h"

#include <limits>

#include "store/Store.h"

namespace {

DBFun::Context& context() {
  static DBFun::Context c;
  return c;
}

// Closing first drops any result a previous helper or caller left open on the shared query, so the
// new statement starts clean.
Query& q3() {
  if (!context().query) throw StoreError(QStringLiteral("没有打开的数据库"));
  Query& q = context().query();
  q.close();
  return q;
}

// Opens the statement on the helpers' query; the caller reads and closes.
Query& run(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> params = {}) {
  Query& q = q3();
  q.setSql(sql);
  for (const auto& p : params) q.bind(QString::fromLatin1(p.first), p.second);
  q.open();
  return q;
}

// Reports whether the statement returned any row; the row's content is not read.
bool found(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> params) {
  Query& q = run(sql, params);
  bool any = !q.isEmpty();
  q.close();
  return any;
}

// A width or number kept as text; blanks trimmed, empty gives 0.
int toInt(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  bool ok = false;
  const int n = t.toInt(&ok, 10);
  // Text such as "4a" throws rather than giving a number, so a bad width in params stops the
  // numbering with a message.
  if (!ok) throw StoreError(QStringLiteral("“%1”不是有效的整数").arg(t));
  return n;
}

QString codeName(const QString& code, const QString& name) { return "[" + code + "]" + name; }

}  // namespace

namespace DBFun {

void setContext(Context c) { context() = std::move(c); }

QString getParam(int pid) {
  Query& q = run("select * from params where pid=:pid", {{"pid", pid}});
  QString v = q.isEmpty() ? QString() : q.str("pvalue");
  q.close();
  return v;
}

// Given "0041" and width 4, the result is 42 padded to "0042". Given empty text or "A7",
// toLongLong fails and the result is "0001".
QString codeAfter(const QString& greatest, int width) {
  qint64 n = 1;
  bool ok = false;
  qint64 read = greatest.trimmed().toLongLong(&ok);
  if (ok) {
    // past the largest whole number there is no next code to propose
    if (read == std::numeric_limits<qint64>::max()) return QString();
    n = read + 1;
  }
  // rightJustified only pads and never cuts, so 12345 at width 4 stays "12345".
  return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

QString nextCode(const QString& table, const QString& column, int widthPid) {
  // A missing params row gives empty text and so a width of 0, meaning no padding.
  int width = toInt(getParam(widthPid));
  Query& q = run("select " + column + " from " + table + " order by " + column + " desc limit 1");
  QString greatest = q.isEmpty() ? QString() : q.field(0).asString();
  q.close();
  return codeAfter(greatest, width);
}

QString nextProcessCode(const QString& trade) {
  int width = toInt(getParam(4));
  Query& q = run("select gxcode from jjgx where gzcode=:gzcode order by gxcode desc limit 1", {{"gzcode", trade}});
  QString greatest = q.isEmpty() ? QString() : q.field(0).asString();
  q.close();
  return codeAfter(greatest, width);
}

QString nextWorkerCode() { return nextCode("worker", "wkcode", 6); }

bool processExists(const QString& trade, const QString& process) {
  return found("select * from jjgx where gzcode=:gzcode and gxcode=:gxcode", {{"gzcode", trade}, {"gxcode", process}});
}

bool workerExists(const QString& code) { return found("select * from worker where wkcode=:wkcode", {{"wkcode", code}}); }

bool positionExists(const QString& code) {
  return found("select * from worker_tp where tpcode=:tpcode", {{"tpcode", code}});
}

bool workerInUse(const QString& code) {
  if (found("select * from jjdata_d where wkcode=:wkcode limit 1", {{"wkcode", code}})) return true;
  return found("select * from gzdata where wkcode=:wkcode limit 1", {{"wkcode", code}});
}

QString positionName(const QString& code) {
  Query& q = run("select * from worker_tp where tpcode=:tpcode", {{"tpcode", code}});
  QString name = q.isEmpty() ? QString() : q.str("tpname");
  q.close();
  return name;
}

QString workerPosition(const QString& code) {
  Query& q = run("select * from worker where wkcode=:wkcode", {{"wkcode", code}});
  QString tp = q.isEmpty() ? QString() : q.str("tpcode");
  q.close();
  if (tp.isEmpty()) return QString();
  return "[" + tp + "]" + positionName(tp);
}

QStringList codeNames(const QString& table, const QString& codeColumn, const QString& nameColumn) {
  Query& q = run("select " + codeColumn + "," + nameColumn + " from " + table + " order by " + codeColumn);
  QStringList entries;
  for (q.first(); !q.eof(); q.next()) entries << codeName(q.field(0).asString(), q.field(1).asString());
  q.close();
  return entries;
}

QStringList processNames(const QString& trade) {
  Query& q = run("select gxcode,gxname from jjgx where gzcode=:gzcode order by gxcode", {{"gzcode", trade}});
  QStringList entries;
  for (q.first(); !q.eof(); q.next()) entries << codeName(q.field(0).asString(), q.field(1).asString());
  q.close();
  return entries;
}

int nextFieldNumber() {
  // "where 1=0" returns no rows but still gives the column list. The last column's name is all
  // that is read.
  Query& q = run("select * from gzdata where 1=0");
  QString last = q.fieldName(q.fieldCount() - 1);
  q.close();
  // When gzdata has only its key columns, the last one is wkcode and numbering starts at 1. A last
  // column "f12" gives 13.
  if (!last.startsWith('f')) return 1;
  return toInt(last.mid(1)) + 1;
}

int nextFormulaNumber() {
  Query& q = run("select max(xh) from gzgs");
  int n = int(q.field(0).asInteger());
  q.close();
  return n + 1;
}

int nextRecordNumber() {
  Query& q = run("select max(pid) from jjdata");
  int n = int(q.field(0).asInteger());
  q.close();
  return n + 1;
}

void defaultPeriod(int& year, int& month) {
  // Without a businessDate callback an invalid QDate is used, so the year and month come only from
  // gzdata.
  const QDate d = context().businessDate ? context().businessDate() : QDate();
  year = d.year();
  month = d.month();
  Query& q = run("select max(xyear) from gzdata");
  // With no salary rows, max() gives null and the business date is kept.
  bool any = !q.field(0).isNull();
  int y = int(q.field(0).asInteger());
  q.close();
  if (!any) return;
  // The latest year is taken first, then that year's latest month. A month 3 in a later year
  // therefore beats month 12 of an earlier one.
  Query& m = run("select max(xmonth) from gzdata where xyear=:y", {{"y", y}});
  year = y;
  month = int(m.field(0).asInteger());
  m.close();
}

bool monthHasSalary(Connection& db, int year, int month) {
  // Uses its own Query on the given connection, so the shared helper query and any result open on
  // it stay untouched.
  Query q(&db);
  q.setSql("select 1 from gzdata where xyear=:y and xmonth=:m limit 1");
  q.bind("y", year).bind("m", month);
  q.open();
  return !q.isEmpty();
}

bool monthHasSalary(int year, int month) { return monthHasSalary(*q3().connection(), year, month); }

// Deletes the item copy in gzxm_m and the salary rows in gzdata as two separate statements. No
// transaction is opened here.
void deleteMonth(Connection& db, int year, int month) {
  Query q(&db);
  q.setSql("delete from gzxm_m where xyear=:y and xmonth=:m");
  q.bind("y", year).bind("m", month);
  q.exec();
  q.setSql("delete from gzdata where xyear=:y and xmonth=:m");
  q.bind("y", year).bind("m", month);
  q.exec();
}

void deleteMonth(int year, int month) { deleteMonth(*q3().connection(), year, month); }

bool hasPermission(int roleId) {
  const Context& c = context();
  // The administrator is recognised through the callback without any lookup. Otherwise the
  // operator's name and the id must both appear in rolelist. A missing name callback looks up an
  // empty name.
  if (c.operatorIsAdmin && c.operatorIsAdmin()) return true;
  return found("select * from rolelist where opername=:opername and roleid=:roleid",
               {{"opername", c.operatorName ? c.operatorName() : QString()}, {"roleid", roleId}});
}

}  // namespace DBFun
