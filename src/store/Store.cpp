/*
 * Wraps the SQLite C API for the program. Connection opens a file, turns on foreign keys,
 * registers year() and month(), and tracks a single non-nested transaction. Query compiles its
 * text lazily against the connection's current handle and holds parameter values by position;
 * names bound before compiling are resolved to positions when it compiles. It then either buffers
 * every row as QVariants or streams rows through StepRow. FieldValue and StepRow share one set of
 * conversions in which NULL reads as empty or zero, and resultColumnNames qualifies column names
 * repeated across joined tables.
 */
#include "store/Store.h"

#include <sqlite3.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

StoreError::StoreError(const QString& message) : std::runtime_error(message.toUtf8().constData()) {}

namespace {

// Takes SQLite's last message for db, or a fixed text when no handle exists; being noreturn lets
// callers use it as a bare statement after a failed call.
[[noreturn]] void fail(sqlite3* db) {
  throw StoreError(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("database is not open"));
}

// year(dt) and month(dt) over dates stored as "yyyy-MM-dd" text.
void datePart(sqlite3_context* ctx, int argc, sqlite3_value** argv, int from, int len) {
  // A missing or NULL argument yields NULL rather than an error, so year() over an empty column
  // just gives NULL.
  if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  QString s = QString::fromUtf8(text ? text : "");
  bool ok = false;
  // With from 0 and len 4 the year digits are read; with from 5 and len 2 the dash is skipped and
  // "03" parses to 3. Text that is too short or not digits gives NULL.
  int v = s.mid(from, len).toInt(&ok);
  if (ok)
    sqlite3_result_int(ctx, v);
  else
    sqlite3_result_null(ctx);
}
void sqlYear(sqlite3_context* c, int n, sqlite3_value** v) { datePart(c, n, v, 0, 4); }
void sqlMonth(sqlite3_context* c, int n, sqlite3_value** v) { datePart(c, n, v, 5, 2); }

// Order matters: "int" is tested first, so "integer" and "bigint" map to Integer, and "datetime"
// falls through to Date by its "time". An expression column has no declared type and maps to
// Unknown.
FieldType typeFromDecl(const char* decl) {
  if (!decl) return FieldType::Unknown;
  QString d = QString::fromLatin1(decl).toLower();
  if (d.contains("int")) return FieldType::Integer;
  if (d.contains("float") || d.contains("real") || d.contains("double") || d.contains("num"))
    return FieldType::Float;
  if (d.contains("date") || d.contains("time")) return FieldType::Date;
  return FieldType::String;
}

// Words that may follow a table name in a from-clause, so aliasesOf never takes one of them for an
// alias.
const QSet<QString>& sqlKeywords() {
  static const QSet<QString> k = {"where", "left", "right", "inner", "outer", "join", "on", "order",
                                  "group", "having", "limit", "union", "cross", "natural", "as"};
  return k;
}

}  // namespace

// ---------------------------------------------------------------- Connection

Connection::~Connection() { close(); }

void Connection::open(const QString& path, bool create) {
  // Closing first means a failed open leaves this object closed rather than still on the earlier
  // file.
  close();
  // one thread uses a connection: SQLite need not lock around each call
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails; it carries the message and must
    // still be closed.
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(db);
    throw StoreError(msg);
  }
  sqlite3_extended_result_codes(db, 0);
  // Waits up to 2000 ms for a lock held by another connection before a statement reports the
  // database as busy.
  sqlite3_busy_timeout(db, 2000);
  // Reading the schema proves the file is a database at all.
  char* err = nullptr;
  rc = sqlite3_exec(db, "pragma foreign_keys=on; select count(*) from sqlite_master;", nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
    sqlite3_free(err);
    sqlite3_close(db);
    throw StoreError(msg);
  }
  sqlite3_create_function(db, "year", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlYear, nullptr, nullptr);
  sqlite3_create_function(db, "month", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlMonth, nullptr, nullptr);
  // db_ is set only after every check passed, so any throw above leaves isOpen() false.
  db_ = db;
  path_ = path;
  inTransaction_ = false;
}

void Connection::close() {
  if (db_) {
    // close_v2 defers the real close until statements compiled on this handle are finalized, so a
    // Query still holding one does not block it.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  inTransaction_ = false;
}

void Connection::begin() {
  if (inTransaction_) throw StoreError("a transaction is already active");
  // "immediate" takes the write lock at once, so a busy database fails here rather than at the
  // first write. The flag is set only after success.
  execScript("begin immediate");
  inTransaction_ = true;
}

void Connection::commit() {
  if (!inTransaction_) throw StoreError("no transaction is active");
  execScript("commit");
  inTransaction_ = false;
}

void Connection::rollback() {
  if (!inTransaction_) return;
  // The flag is cleared before the rollback runs, so a rollback that throws (Transaction's
  // destructor swallows it) does not leave the connection marked as inside a transaction.
  inTransaction_ = false;
  execScript("rollback");
}

void Connection::execScript(const QString& sql) {
  if (!db_) fail(nullptr);
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
    QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
    sqlite3_free(err);
    throw StoreError(msg);
  }
}

// ---------------------------------------------------------------- FieldValue

QString FieldValue::asString() const {
  if (isNull()) return QString();
  if (v_.typeId() == QMetaType::Double) {
    double d = v_.toDouble();
    // Fifteen significant digits hide binary noise: a sum such as 0.1+0.2 reads as "0.3" rather
    // than carrying its trailing digits.
    return QString::number(d, 'g', 15);
  }
  return v_.toString();
}

qint64 FieldValue::asInteger() const {
  if (isNull()) return 0;
  switch (v_.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
      return v_.toLongLong();
    case QMetaType::Double:
      // Rounds half away from zero, so 2.5 gives 3.
      return qRound64(v_.toDouble());
    default: {
      bool ok = false;
      // " 42 " reads as 42 and blank text as 0, but "4.2" throws rather than truncating.
      QString s = v_.toString().trimmed();
      if (s.isEmpty()) return 0;
      qint64 n = s.toLongLong(&ok);
      if (!ok) throw StoreError(QStringLiteral("'%1' is not a valid integer value").arg(s));
      return n;
    }
  }
}

double FieldValue::asFloat() const {
  if (isNull()) return 0;
  switch (v_.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
      return v_.toDouble();
    default: {
      QString s = v_.toString().trimmed();
      if (s.isEmpty()) return 0;
      bool ok = false;
      double d = s.toDouble(&ok);
      if (!ok) throw StoreError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
      return d;
    }
  }
}

QDate FieldValue::asDate() const {
  if (isNull()) return QDate();
  if (v_.typeId() == QMetaType::QDate) return v_.toDate();
  // left(10) drops any time part after the day; text in another layout gives an invalid QDate, not
  // an error.
  return QDate::fromString(v_.toString().left(10), "yyyy-MM-dd");
}

// ---------------------------------------------------------------- StepRow

bool StepRow::isNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }

bool StepRow::readNumber(int c, double* number) const {
  switch (sqlite3_column_type(stmt_, c)) {
    case SQLITE_FLOAT: *number = sqlite3_column_double(stmt_, c); return true;
    case SQLITE_INTEGER: *number = double(sqlite3_column_int64(stmt_, c)); return true;
    default: return false;
  }
}

QVariant StepRow::value(int c) const {
  switch (sqlite3_column_type(stmt_, c)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt_, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, c));
    case SQLITE_TEXT:
      // The byte count keeps the exact length, and it is read after column_text so it describes
      // the UTF-8 form just fetched.
      return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c)),
                                        sqlite3_column_bytes(stmt_, c)));
    case SQLITE_BLOB:
      return QVariant(
          QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, c)), sqlite3_column_bytes(stmt_, c)));
    default: return QVariant();
  }
}

// The view points into SQLite's buffer and is invalid after the next step or reset.
QByteArrayView StepRow::utf8(int c) const {
  if (sqlite3_column_type(stmt_, c) != SQLITE_TEXT) return {};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
  return QByteArrayView(text, sqlite3_column_bytes(stmt_, c));
}

QString StepRow::str(int c) const {
  switch (sqlite3_column_type(stmt_, c)) {
    case SQLITE_TEXT:
      return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c)),
                               sqlite3_column_bytes(stmt_, c));
    case SQLITE_NULL: return QString();
    // Numbers and blobs go through FieldValue so the text matches what a buffered Query gives,
    // e.g. a double with 15 significant digits.
    default: return FieldValue(value(c)).asString();
  }
}

double StepRow::num(int c) const {
  switch (sqlite3_column_type(stmt_, c)) {
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, c);
    case SQLITE_INTEGER: return double(sqlite3_column_int64(stmt_, c));
    case SQLITE_NULL: return 0;
    // Text goes through asFloat, which throws for text that is not a number.
    default: return FieldValue(value(c)).asFloat();
  }
}

qint64 StepRow::integer(int c) const {
  switch (sqlite3_column_type(stmt_, c)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(stmt_, c);
    case SQLITE_NULL: return 0;
    // A double rounds (2.5 gives 3); text must parse as a whole number or the call throws.
    default: return FieldValue(value(c)).asInteger();
  }
}

// ---------------------------------------------------------------- Query

struct Query::Prepared {
  sqlite3_stmt* stmt = nullptr;
  sqlite3* db = nullptr;
  QStringList names;  // of the parameters, by position, without their prefix; empty for "?"
  ~Prepared() { sqlite3_finalize(stmt); }

  void compile(const QString& sql) {
    QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    // Only the first statement in the text is compiled; the tail is ignored, so later statements
    // never run.
    if (sqlite3_prepare_v2(db, text.constData(), text.size(), &stmt, &tail) != SQLITE_OK) fail(db);
    // Text holding only whitespace or comments compiles to no statement without an error.
    if (!stmt) throw StoreError("empty statement");
    int n = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= n; ++i) {
      const char* raw = sqlite3_bind_parameter_name(stmt, i);
      // The name SQLite reports keeps its prefix (":", "@" or "$"), which raw + 1 drops; "?" and
      // "?N" parameters get an empty name. A repeated name has one index, so it appears once.
      names << (raw && raw[0] != '?' ? QString::fromUtf8(raw + 1) : QString());
    }
  }

  void bindAll(const QVector<QVariant>& values, const QVector<bool>& bound) {
    for (int i = 1; i <= names.size(); ++i) {
      // Each parameter the statement has must have been bound by position; values at positions
      // beyond the statement's count are ignored.
      if (i > bound.size() || !bound[i - 1]) {
        const QString& name = names[i - 1];
        throw StoreError(name.isEmpty() ? QStringLiteral("parameter %1 has no value").arg(i)
                                        : QStringLiteral("parameter :%1 has no value").arg(name));
      }
      bindOne(i, values[i - 1]);
    }
  }

  void bindOne(int i, const QVariant& v) {
    int rc;
    // Both a null and an invalid QVariant bind SQL NULL.
    if (v.isNull() || !v.isValid()) {
      rc = sqlite3_bind_null(stmt, i);
    } else {
      switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        // A bool binds 1 or 0.
        case QMetaType::Bool:
          rc = sqlite3_bind_int64(stmt, i, v.toLongLong());
          break;
        case QMetaType::Double:
        case QMetaType::Float:
          rc = sqlite3_bind_double(stmt, i, v.toDouble());
          break;
        case QMetaType::QDate: {
          QByteArray s = v.toDate().toString("yyyy-MM-dd").toUtf8();
          // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because s is destroyed at the end
          // of this block.
          rc = sqlite3_bind_text(stmt, i, s.constData(), s.size(), SQLITE_TRANSIENT);
          break;
        }
        default: {
          QByteArray s = v.toString().toUtf8();
          rc = sqlite3_bind_text(stmt, i, s.constData(), s.size(), SQLITE_TRANSIENT);
        }
      }
    }
    if (rc != SQLITE_OK) fail(db);
  }
};

void Query::setSql(const QString& sql) {
  close();
  sql_ = sql;
  values_.clear();
  bound_.clear();
  named_.clear();
}

Query& Query::bind(const QString& name, const QVariant& value) {
  const QString n = name.startsWith(':') ? name.mid(1) : name;
  // Once compiled for the current handle the name is resolved to positions at once; otherwise it
  // is queued, and binding the same name again (in any case) replaces the queued value.
  if (compiled_ && conn_ && compiled_->db == conn_->handle()) {
    bindNamed(n, value);
    return *this;
  }
  for (auto& p : named_)
    if (p.first.compare(n, Qt::CaseInsensitive) == 0) {
      p.second = value;
      return *this;
    }
  named_.append({n, value});
  return *this;
}

Query& Query::bind(int position, const QVariant& value) {
  // Positions count from 1. Growing the vectors leaves gaps unbound, and bindAll reports them by
  // name.
  if (position < 1) throw StoreError(QStringLiteral("parameter position %1 out of range").arg(position));
  if (values_.size() < position) {
    values_.resize(position);
    bound_.resize(position);
  }
  values_[position - 1] = value;
  bound_[position - 1] = true;
  return *this;
}

// Every position the name stands for; a name the statement lacks binds nothing.
void Query::bindNamed(const QString& name, const QVariant& value) {
  const QStringList& names = compiled_->names;
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(name, Qt::CaseInsensitive) == 0) bind(i + 1, value);
}

Query::Prepared& Query::compile() {
  if (!conn_ || !conn_->isOpen()) throw StoreError("database is not open");
  // The compiled statement is reused only while the connection keeps the same handle; otherwise it
  // is dropped and finalized before compiling anew.
  if (compiled_ && compiled_->db == conn_->handle()) return *compiled_;
  compiled_.reset();
  auto p = std::make_shared<Prepared>();
  p->db = conn_->handle();
  p->compile(sql_);
  compiled_ = p;
  // Queued names become positions here; a name the statement lacks is dropped without error.
  for (const auto& [name, value] : named_) bindNamed(name, value);
  named_.clear();
  return *p;
}

void Query::open() {
  open([this](const StepRow& row) {
    // Row width comes from names_, which open(eachRow) sets before handing over the first row.
    QVector<QVariant> values(names_.size());
    for (int c = 0; c < values.size(); ++c) values[c] = row.value(c);
    rows_.append(std::move(values));
  });
}

void Query::open(const std::function<void(const StepRow&)>& eachRow) {
  clearResult();
  Prepared& p = compile();
  sqlite3_stmt* stmt = p.stmt;
  // Resetting before binding lets a statement left mid-run by an earlier call take new values;
  // bindings themselves survive the reset.
  sqlite3_reset(stmt);
  p.bindAll(values_, bound_);
  // Columns are read after the first step: a statement that SQLite compiled
  // again for a changed schema reports its new columns from then on.
  int rc = sqlite3_step(stmt);
  const int cols = sqlite3_column_count(stmt);
  QStringList bare, tables;
  for (int c = 0; c < cols; ++c) {
    bare << QString::fromUtf8(sqlite3_column_name(stmt, c));
    // Empty for expression columns; resultColumnNames never qualifies those.
    const char* t = sqlite3_column_table_name(stmt, c);
    tables << QString::fromUtf8(t ? t : "");
    types_ << typeFromDecl(sqlite3_column_decltype(stmt, c));
  }
  names_ = resultColumnNames(sql_, bare, tables);
  const StepRow row(stmt);
  try {
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) eachRow(row);
  } catch (...) {
    sqlite3_reset(stmt);
    clearResult();
    throw;
  }
  if (rc != SQLITE_DONE) {
    QString msg = QString::fromUtf8(sqlite3_errmsg(p.db));
    sqlite3_reset(stmt);
    // After a stepping error the compiled statement is dropped too, so the next run compiles
    // afresh.
    close();
    throw StoreError(msg);
  }
  sqlite3_reset(stmt);
  active_ = true;
  pos_ = 0;
}

int Query::exec() {
  clearResult();
  Prepared& p = compile();
  p.bindAll(values_, bound_);
  int rc;
  // Any rows the statement returns are stepped through and discarded.
  while ((rc = sqlite3_step(p.stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    QString msg = QString::fromUtf8(sqlite3_errmsg(p.db));
    sqlite3_reset(p.stmt);
    throw StoreError(msg);
  }
  sqlite3_reset(p.stmt);
  // sqlite3_changes reports the last INSERT, UPDATE or DELETE completed on the connection, so a
  // statement of another kind returns the earlier count.
  return sqlite3_changes(p.db);
}

void Query::close() {
  clearResult();
  compiled_.reset();
}

void Query::clearResult() {
  names_.clear();
  types_.clear();
  rows_.clear();
  pos_ = 0;
  active_ = false;
}

int Query::fieldIndex(const QString& name) const {
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

FieldValue Query::field(const QString& name) const {
  int i = fieldIndex(name);
  if (i < 0) throw StoreError(QStringLiteral("field '%1' not found").arg(name));
  return field(i);
}

FieldValue Query::field(int index) const {
  // Moving past the last row (eof()) makes every field read throw.
  if (pos_ < 0 || pos_ >= rows_.size()) throw StoreError("no current row");
  if (index < 0 || index >= names_.size()) throw StoreError("field index out of range");
  return FieldValue(rows_[pos_][index]);
}

// ---------------------------------------------------------------- column names

namespace {
// table name -> alias, read from the from-clause of a statement
QHash<QString, QString> aliasesOf(const QString& sql) {
  QHash<QString, QString> map;
  // Only identifiers, parentheses and commas are kept; dots, quotes and operators vanish. "from
  // emp e join dept d on e.did = d.id" yields from emp e join dept d on e did d id, mapping emp to
  // e and dept to d until "on" ends the table list.
  static const QRegularExpression tokenRe(R"([A-Za-z_][A-Za-z0-9_]*|[(),])");
  QStringList tokens;
  auto it = tokenRe.globalMatch(sql);
  while (it.hasNext()) tokens << it.next().captured(0);
  bool inFrom = false;
  int depth = 0;
  for (int i = 0; i < tokens.size(); ++i) {
    QString low = tokens[i].toLower();
    if (low == "(") ++depth;
    if (low == ")") --depth;
    if (low == "from" || low == "join") {
      inFrom = true;
    } else if (inFrom && (low == "where" || low == "order" || low == "group" || low == "on" ||
                          low == "having" || low == "limit")) {
      inFrom = false;
    }
    // A comma starts another table only inside a from-list, not in a select list.
    bool tableStart = (low == "from" || low == "join" || (inFrom && low == ","));
    if (!tableStart || i + 1 >= tokens.size()) continue;
    QString table = tokens[i + 1];
    // A subquery in the from-clause is skipped here; its own from is handled when the scan reaches
    // it.
    if (table == "(") continue;
    int j = i + 2;
    if (j < tokens.size() && tokens[j].toLower() == "as") ++j;
    QString alias;
    if (j < tokens.size() && !sqlKeywords().contains(tokens[j].toLower()) && tokens[j] != "," &&
        tokens[j] != "(" && tokens[j] != ")")
      alias = tokens[j];
    // A table named twice, as in a self-join, keeps the alias of its last occurrence.
    map.insert(table.toLower(), alias.isEmpty() ? table : alias);
  }
  return map;
}
}  // namespace

QStringList resultColumnNames(const QString& sql, const QStringList& bareNames,
                              const QStringList& originTables) {
  // Names are counted without regard to case: with emp.id and dept.id both "id" in a join of emp e
  // and dept d, they become "e.id" and "d.id", while a "name" occurring once stays bare.
  QHash<QString, int> count;
  for (const QString& n : bareNames) ++count[n.toLower()];
  QStringList out;
  QHash<QString, QString> aliases;
  bool parsed = false;
  for (int i = 0; i < bareNames.size(); ++i) {
    const QString& n = bareNames[i];
    if (count.value(n.toLower()) > 1 && !originTables.value(i).isEmpty()) {
      // The statement is parsed only once, and only when some name repeats.
      if (!parsed) {
        aliases = aliasesOf(sql);
        parsed = true;
      }
      QString table = originTables[i];
      // A table the parse did not find is qualified by its own name.
      out << aliases.value(table.toLower(), table) + "." + n;
    } else {
      out << n;
    }
  }
  return out;
}
