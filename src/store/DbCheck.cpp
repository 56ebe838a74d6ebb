/*
 * Decides whether a file can serve as this program's database, reading it and never writing it. It
 * goes from the cheapest test to the most costly: the file exists and is a regular file, its first
 * 16 bytes form an SQLite header, it opens read-only, SQLite's own check says "ok", and every
 * table in Schema::tableNames is present. The first failing test returns its message, and an empty
 * string means every test passed.
 */
#include "store/DbCheck.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>

#include "store/Schema.h"

namespace {
struct SqliteClose {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// The first column of every row; false when the statement failed.
bool column(sqlite3* db, const char* sql, QStringList& out) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
  int step;
  while ((step = sqlite3_step(st)) == SQLITE_ROW)
    out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return step == SQLITE_DONE;
}
}  // namespace

namespace DbCheck {

QString problem(const QString& path, Depth depth) {
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("找不到数据库文件 ") + QDir::toNativeSeparators(path);
  if (!info.isFile()) return QStringLiteral("数据库文件 %1 不是普通文件").arg(QDir::toNativeSeparators(path));
  {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("无法读取数据库文件");
    // An SQLite file begins with the 16 bytes "SQLite format 3" and its closing NUL. The
    // comparison below includes that NUL.
    const QByteArray head = f.read(16);
    // SQLite would take an empty file for a new, empty database.
    if (head.isEmpty()) return QStringLiteral("数据库文件是空的");
    if (head != QByteArray("SQLite format 3", 16)) return QStringLiteral("不是数据库文件");
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // sqlite3_open_v2 usually hands back a handle even when it fails. Taking ownership before
  // testing rc makes sure that handle is closed too.
  std::unique_ptr<sqlite3, SqliteClose> db(raw);
  if (rc != SQLITE_OK) return QStringLiteral("无法打开数据库文件");
  // Waits up to 2000 ms for another program's lock before the check reports SQLITE_BUSY.
  sqlite3_busy_timeout(db.get(), 2000);

  QStringList rows;
  const char* check = depth == Depth::Full ? "pragma integrity_check" : "pragma quick_check";
  if (!column(db.get(), check, rows)) {
    const int code = sqlite3_errcode(db.get());
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return QStringLiteral("数据库正被另一个程序使用");
    if (code == SQLITE_NOTADB) return QStringLiteral("不是数据库文件");
    return QStringLiteral("数据库文件已损坏");
  }
  // The check returns the single row "ok" when all is well, or else one row per problem found. No
  // rows at all also counts as a failure.
  if (rows.value(0) != QLatin1String("ok")) return QStringLiteral("数据库文件已损坏，未通过完整性检查");

  QStringList names;
  // Names are lowercased because Schema::tableNames holds lowercase names and SQLite table names
  // ignore letter case.
  if (!column(db.get(), "select lower(name) from sqlite_master where type='table'", names))
    return QStringLiteral("数据库文件已损坏");
  const QSet<QString> have(names.begin(), names.end());
  QStringList missing;
  for (const QString& t : Schema::tableNames())
    if (!have.contains(t)) missing << t;
  // With none of the tables present, the file is a different database, not a damaged one of this
  // program, so it gets its own message.
  if (missing.size() == Schema::tableNames().size())
    return QStringLiteral("不是本系统的数据库，其中没有本系统的数据表");
  if (!missing.isEmpty()) return QStringLiteral("不是本系统的数据库，缺少数据表：") + missing.join(QStringLiteral("、"));
  return {};
}

}  // namespace DbCheck
