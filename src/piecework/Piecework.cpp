/*
 * Computes piecework amounts and stores piecework records. recordAmount and lineAmount give a
 * record's total and a line's share of it; Splits loads the jjgx_d ratios into a hash keyed by
 * trade, process and position. RecordWriter keeps four prepared statements for the jjdata header
 * and its jjdata_d lines, and saveRecord wraps one add or update in a transaction, numbering a new
 * record before it is written.
 */
#include "piecework/Piecework.h"

#include "common/MyFun.h"

namespace Piecework {

double recordAmount(double price, double quantity, bool withCoefficient, double coefficient) {
  // For price 1.5, quantity 10 and coefficient 1.2 the amount is 15 × 1.2 = 18, rounded to 18.00;
  // without the coefficient it stays 15.00.
  double t = price * quantity;
  if (withCoefficient) t = coefficient * t;
  return MyFun::roundTo(2, t);
}

// A record amount of 18.00 with ratio 0.3 gives 5.40.
double lineAmount(double recordAmount, double ratio) { return MyFun::roundTo(2, recordAmount * ratio); }

namespace {
QString splitKey(const QString& gzcode, const QString& gxcode, const QString& tpcode) {
  // The 0x1f separator keeps the three codes apart, so trade "1" with process "23" cannot collide
  // with trade "12" with process "3".
  return gzcode + QChar(0x1f) + gxcode + QChar(0x1f) + tpcode;
}
}  // namespace

Splits::Splits(Connection& c, const QString& gzcode, const QString& gxcode) {
  Query q(&c);
  q.setSql("select gzcode,gxcode,tpcode,bl from jjgx_d where gzcode=:gzcode and gxcode=:gxcode order by rowid");
  q.bind("gzcode", gzcode).bind("gxcode", gxcode);
  read(q);
}

Splits::Splits(Connection& c) {
  Query q(&c);
  q.setSql("select gzcode,gxcode,tpcode,bl from jjgx_d order by rowid");
  read(q);
}

void Splits::read(Query& q) {
  q.open();
  for (const QVector<QVariant>& row : q.rows()) {
    const QString key = splitKey(row[0].toString(), row[1].toString(), row[2].toString());
    // Rows arrive in rowid order and a key already present is skipped, so the first row for a
    // position wins. A null ratio is stored as 0.0, so ratio() returns null only for a position
    // with no row at all.
    if (!ratios_.contains(key)) ratios_.insert(key, row[3].isNull() ? QVariant(0.0) : row[3]);
  }
}

QVariant Splits::ratio(const QString& gzcode, const QString& gxcode, const QString& tpcode) const {
  return ratios_.value(splitKey(gzcode, gxcode, tpcode));
}

RecordWriter::RecordWriter(Connection& c) : c_(c), insert_(&c), update_(&c), deleteLines_(&c), insertLine_(&c) {
  insert_.setSql(
      "insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xscode,xs,sl,je,opername) "
      "values(:pid,:dt,:gzcode,:gxcode,:price,:rs,:xscode,:xs,:sl,:je,:opername)");
  update_.setSql(
      "update jjdata set dt=:dt,gzcode=:gzcode,gxcode=:gxcode,price=:price,rs=:rs,xscode=:xscode,"
      "xs=:xs,sl=:sl,je=:je where pid=:pid");
  deleteLines_.setSql("delete from jjdata_d where pid=:pid");
  insertLine_.setSql("insert into jjdata_d(pid,wkcode,tpcode,bl,je) values(:pid,:wkcode,:tpcode,:bl,:je)");
}

int RecordWriter::nextNumber() {
  Query q(&c_);
  q.open("select max(pid) from jjdata");
  return int(q.field(0).asInteger()) + 1;
}

namespace {
void bindHeader(Query& q, const Record& r) {
  q.bind("pid", r.pid)
      .bind("dt", r.dt)
      .bind("gzcode", r.gzcode)
      .bind("gxcode", r.gxcode)
      .bind("price", r.price)
      .bind("rs", r.rs)
      .bind("xscode", r.xscode)
      .bind("xs", r.xs)
      .bind("sl", r.sl)
      .bind("je", r.je);
}
}  // namespace

void RecordWriter::add(const Record& r) {
  bindHeader(insert_, r);
  insert_.bind("opername", r.opername);
  insert_.exec();
  writeLines(r);
}

void RecordWriter::update(const Record& r) {
  bindHeader(update_, r);
  update_.exec();
  // The old lines are deleted before writeLines, so the record ends with exactly its current lines
  // rather than old and new ones together.
  deleteLines_.bind("pid", r.pid);
  deleteLines_.exec();
  writeLines(r);
}

void RecordWriter::writeLines(const Record& r) {
  for (const Line& l : r.lines) {
    insertLine_.bind("pid", r.pid).bind("wkcode", l.wkcode).bind("tpcode", l.tpcode).bind("bl", l.bl).bind("je", l.je);
    insertLine_.exec();
  }
}

int saveRecord(Connection& c, const Record& r, bool add) {
  Transaction t(c);
  RecordWriter w(c);
  // The caller's record stays untouched; only the copy receives the new number, and that number is
  // what the caller gets back.
  Record saved = r;
  if (add) {
    saved.pid = w.nextNumber();
    w.add(saved);
  } else {
    w.update(saved);
  }
  // Commit is reached only after the header and all of its lines have been written.
  t.commit();
  return saved.pid;
}

}  // namespace Piecework
