#pragma once
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include "store/Store.h"

// Piece-work pricing and the saving of a record with its lines, the same for
// the entry dialog and the import.
namespace Piecework {

// price × quantity, times the coefficient when one is chosen, rounded to two decimals.
double recordAmount(double price, double quantity, bool withCoefficient, double coefficient);
// A line's share of the record's amount by its ratio, rounded to two decimals.
double lineAmount(double recordAmount, double ratio);
// The process splits: each position's ratio in a process, from the first
// split row that names it. Read for one process (the entry dialog) or for
// all (the import).
class Splits {
 public:
  Splits(Connection& c, const QString& gzcode, const QString& gxcode);
  explicit Splits(Connection& c);
  // Null when the process's split has no row for the position.
  QVariant ratio(const QString& gzcode, const QString& gxcode, const QString& tpcode) const;

 private:
  void read(Query& q);
  QHash<QString, QVariant> ratios_;
};

struct Line {
  QString wkcode;
  QString tpcode;  // empty when the line has no position
  double bl = 0;
  double je = 0;
};

// A record as stored; a null number is an empty field.
struct Record {
  int pid = 0;
  QDate dt;
  QString gzcode, gxcode;
  QVariant price, rs;
  QVariant xscode;  // null: no coefficient chosen
  QVariant xs, sl, je;
  QString opername;  // signed when added; a modified record keeps its signature
  QVector<Line> lines;
};

// Writes records with their lines inside the caller's transaction; the
// statements are prepared once for many records.
class RecordWriter {
 public:
  explicit RecordWriter(Connection& c);
  void add(const Record& r);     // the header and its lines
  void update(const Record& r);  // the header, and its lines replaced
  // max(pid) + 1, read within the transaction
  int nextNumber();

 private:
  void writeLines(const Record& r);
  Connection& c_;
  Query insert_, update_, deleteLines_, insertLine_;
};

// Saves one record with its lines in one transaction. A new record is
// numbered max(pid) + 1 at the moment of saving; returns its number.
int saveRecord(Connection& c, const Record& r, bool add);

}  // namespace Piecework
