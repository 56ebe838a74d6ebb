// Files of the maintenance tests: read, write, run a tool, list a database.
#pragma once
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

inline QByteArray readFile(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& p, const QByteArray& bytes) {
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

inline QByteArray run(const QString& program, const QStringList& args, const QString& dir = {}) {
  QProcess p;
  if (!dir.isEmpty()) p.setWorkingDirectory(dir);
  p.start(program, args);
  p.waitForFinished(30000);
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

// The rows and schema a database file holds, as the store's own tool lists
// them: a backup is a copy of the data, not of the file's header counters.
inline QByteArray dump(const QByteArray& database) {
  QTemporaryDir dir;
  writeFile(dir.filePath("d.mdb"), database);
  return run("sqlite3", {dir.filePath("d.mdb"), ".dump"});
}
