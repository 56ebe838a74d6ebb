#pragma once
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

// A statement the store refused; what() carries the store's own message.
class StoreError : public std::runtime_error {
 public:
  explicit StoreError(const QString& message);
  QString message() const { return QString::fromUtf8(what()); }
};

// Kind of a result column, from its declared type in the table.
enum class FieldType { String, Integer, Float, Date, Unknown };

// One connection to an SQLite database file, for the one thread that opened
// it. Foreign keys are enforced and the functions year() and month() are
// available on every connection.
class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens read-write; the file must exist unless create is true.
  void open(const QString& path, bool create = false);
  void close();
  bool isOpen() const { return db_ != nullptr; }
  QString path() const { return path_; }
  sqlite3* handle() const { return db_; }

  // Transactions are not nested: begin() inside a transaction is an error.
  void begin();
  void commit();
  void rollback();
  bool inTransaction() const { return inTransaction_; }

  // Runs one or more statements without parameters (schema scripts).
  void execScript(const QString& sql);

 private:
  sqlite3* db_ = nullptr;
  QString path_;
  bool inTransaction_ = false;
};

// Rolls back on destruction unless commit() was called, so that an error
// thrown part-way through a save leaves the stored data as it was.
class Transaction {
 public:
  explicit Transaction(Connection& c) : c_(c) { c_.begin(); }
  ~Transaction() {
    if (!done_) {
      try {
        c_.rollback();
      } catch (...) {
      }
    }
  }
  void commit() {
    c_.commit();
    done_ = true;
  }

 private:
  Connection& c_;
  bool done_ = false;
};

// A value read from a result column. NULL reads as empty text or 0.
class FieldValue {
 public:
  explicit FieldValue(QVariant v = {}) : v_(std::move(v)) {}
  bool isNull() const { return v_.isNull() || !v_.isValid(); }
  QVariant value() const { return v_; }
  QString asString() const;
  qint64 asInteger() const;
  double asFloat() const;
  QDate asDate() const;

 private:
  QVariant v_;
};

// One row of a running statement, read where SQLite holds it: valid only
// while the function it was handed to runs.
class StepRow {
 public:
  explicit StepRow(sqlite3_stmt* statement) : stmt_(statement) {}
  bool isNull(int column) const;
  // A whole number or a double as a double; false, leaving number as it
  // is, for any other value.
  bool readNumber(int column, double* number) const;
  // The value as Query::open() holds it: a whole number, a double, text,
  // bytes or null.
  QVariant value(int column) const;
  // What FieldValue reads from that value, without building it for the
  // common types.
  QString str(int column) const;
  // The bytes of a text value as the store holds them (UTF-8), valid until
  // the next row; a null view for any other value.
  QByteArrayView utf8(int column) const;
  double num(int column) const;
  qint64 integer(int column) const;

 private:
  sqlite3_stmt* stmt_;
};

// A statement with parameters and, after open(), its whole result held in
// memory so it can be walked, counted and re-read. Parameters are bound by
// position; a name (":name", matched without regard to case) binds the
// positions it stands for, so loops that run a statement for many rows bind
// by position and skip the names.
class Query {
 public:
  explicit Query(Connection* connection = nullptr) : conn_(connection) {}
  void setConnection(Connection* c) {
    if (c != conn_) compiled_.reset();
    conn_ = c;
  }
  Connection* connection() const { return conn_; }

  // Setting a new text closes the query and forgets earlier parameters.
  void setSql(const QString& sql);
  QString sql() const { return sql_; }
  // Binds a value to ":name"; a null QVariant binds NULL. QDate binds "yyyy-MM-dd".
  Query& bind(const QString& name, const QVariant& value);
  // Binds the parameter at a position, counted from 1 as SQLite numbers
  // them ("?" in order, "?N" at N, a name at its first occurrence).
  Query& bind(int position, const QVariant& value);

  void open();          // runs a statement with a result
  // Runs a statement with a result and hands each row to eachRow as SQLite
  // steps to it, holding none (recordCount() stays 0); the column names and
  // types are known before the first row. For results too large to hold
  // twice on their way into a grid.
  void open(const std::function<void(const StepRow&)>& eachRow);
  void open(const QString& sql) { setSql(sql); open(); }
  // Runs a statement without a result; returns the rows changed. Running it
  // again before setSql or close reuses its compiled form with the values
  // bound since (open() does the same).
  int exec();
  int exec(const QString& sql) { setSql(sql); return exec(); }
  void close();

  bool isActive() const { return active_; }
  bool isEmpty() const { return rows_.isEmpty(); }
  int recordCount() const { return rows_.size(); }
  int fieldCount() const { return names_.size(); }
  QStringList fieldNames() const { return names_; }
  QString fieldName(int i) const { return names_.value(i); }
  FieldType fieldType(int i) const { return types_.value(i, FieldType::Unknown); }
  int fieldIndex(const QString& name) const;  // -1 when absent (case-insensitive)

  void first() { pos_ = 0; }
  void next() { ++pos_; }
  bool eof() const { return pos_ >= rows_.size(); }
  int recNo() const { return pos_; }
  void moveTo(int row) { pos_ = row; }

  FieldValue field(const QString& name) const;  // throws StoreError for an unknown column
  FieldValue field(int index) const;
  QString str(const QString& name) const { return field(name).asString(); }
  double num(const QString& name) const { return field(name).asFloat(); }
  qint64 integer(const QString& name) const { return field(name).asInteger(); }

  const QVector<QVector<QVariant>>& rows() const { return rows_; }

 private:
  struct Prepared;
  Prepared& compile();
  void bindNamed(const QString& name, const QVariant& value);
  void clearResult();
  Connection* conn_;
  QString sql_;
  QVector<QVariant> values_;  // by position - 1
  QVector<bool> bound_;
  // Values bound by name before the statement was compiled; compiling turns
  // them into positions.
  QVector<std::pair<QString, QVariant>> named_;
  QStringList names_;
  QVector<FieldType> types_;
  QVector<QVector<QVariant>> rows_;
  int pos_ = 0;
  bool active_ = false;
  std::shared_ptr<Prepared> compiled_;  // until setSql, close or another connection
  friend struct Prepared;
};

// Result column names as the windows read them: a bare name where it occurs
// once, alias + "." + name where the same name comes from several tables of
// a join. Exposed for tests.
QStringList resultColumnNames(const QString& sql, const QStringList& bareNames,
                              const QStringList& originTables);
