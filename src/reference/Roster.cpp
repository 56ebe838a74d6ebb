/*
 * Maps worker rows to and from Employee. saveEmployee writes one employee with a single insert or
 * update. employees reads the whole table into a hash keyed by code, and the import uses it to
 * find stored employees.
 */
#include "reference/Roster.h"

#include "store/Store.h"

namespace Roster {

void saveEmployee(Connection& c, const Employee& e, bool add) {
  Query q(&c);
  if (add)
    q.setSql(
        "insert into worker(wkcode,wkname,bmcode,sex,tpcode,sfid,xl,addr,phone,indate,bankacc,gztp,state,mm) "
        "values(:wkcode,:wkname,:bmcode,:sex,:tpcode,:sfid,:xl,:addr,:phone,:indate,:bankacc,:gztp,:state,:mm)");
  else
    q.setSql(
        "update worker set wkname=:wkname,bmcode=:bmcode,sex=:sex,tpcode=:tpcode,sfid=:sfid,xl=:xl,"
        "addr=:addr,phone=:phone,indate=:indate,bankacc=:bankacc,gztp=:gztp,state=:state,mm=:mm where wkcode=:wkcode");
  // Both modes bind every field. The update's where clause matches on wkcode, so this call cannot
  // change an employee's code.
  q.bind("wkcode", e.wkcode)
      .bind("wkname", e.wkname)
      .bind("bmcode", e.bmcode)
      .bind("sex", e.sex)
      .bind("tpcode", e.tpcode)
      .bind("sfid", e.sfid)
      .bind("xl", e.xl)
      .bind("addr", e.addr)
      .bind("phone", e.phone)
      .bind("indate", e.indate)
      .bind("bankacc", e.bankacc)
      .bind("gztp", e.gztp)
      .bind("state", e.state)
      .bind("mm", e.mm);
  q.exec();
}

QHash<QString, Employee> employees(Connection& c) {
  Query q(&c);
  q.open("select * from worker");
  QHash<QString, Employee> all;
  // Sizes the hash once from the row count, so it does not grow row by row.
  all.reserve(q.recordCount());
  // orNull keeps a database NULL apart from a stored 0, so a pay type or state of 0 is not read as
  // unset.
  auto orNull = [&q](const char* name) {
    FieldValue v = q.field(QString::fromLatin1(name));
    return v.isNull() ? QVariant() : v.value();
  };
  for (q.first(); !q.eof(); q.next()) {
    Employee e;
    e.wkcode = q.str("wkcode");
    e.wkname = q.str("wkname");
    e.bmcode = q.str("bmcode");
    e.sex = q.str("sex");
    // An empty position code counts as no position, the same as NULL, so tpcode is either a
    // non-empty string or null.
    e.tpcode = q.field("tpcode").isNull() || q.str("tpcode").isEmpty() ? QVariant() : QVariant(q.str("tpcode"));
    e.sfid = q.str("sfid");
    e.xl = q.str("xl");
    e.addr = q.str("addr");
    e.phone = q.str("phone");
    QDate d = q.field("indate").asDate();
    // A date that does not come back valid becomes a null indate rather than an invalid QDate.
    e.indate = d.isValid() ? QVariant(d) : QVariant();
    e.bankacc = q.str("bankacc");
    e.gztp = orNull("gztp");
    e.state = orNull("state");
    e.mm = q.str("mm");
    all.insert(e.wkcode, e);
  }
  return all;
}

}  // namespace Roster
