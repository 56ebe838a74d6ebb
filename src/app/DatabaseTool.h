#pragma once
// The frame of the install-time database tools: one argument, the database
// path. An existing file is left alone; a new one gets every table, then the
// rows `fill` adds. A failure removes the half-made file and says why.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>

#include "store/Schema.h"
#include "store/Store.h"

inline int runDatabaseTool(int argc, char** argv, const std::function<void(Connection& db)>& fill = {}) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATABASE\n", argv[0]);
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  if (QFileInfo::exists(path)) return 0;
  QDir().mkpath(QFileInfo(path).absolutePath());
  try {
    Schema::createDatabase(path);
    if (fill) {
      Connection db;
      db.open(path);
      fill(db);
    }
  } catch (const std::exception& e) {
    QFile::remove(path);
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
