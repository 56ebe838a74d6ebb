#pragma once
#include <QObject>
#include <memory>

#include "store/Store.h"

class QLockFile;

// The data module: the one shared connection to data/zt000.mdb in the
// program's directory and the shared queries on it. qryExec is the windows',
// qryExec2 a second one for when two results must be open at once, qryExec3
// the lookup helpers' own.
class TdmMain : public QObject {
  Q_OBJECT
 public:
  TdmMain();
  ~TdmMain() override;

  static TdmMain* instance();

  // Every file and folder the program creates is its user's alone: 077 is
  // added to the process's umask, which never widens what the user set.
  static void makeFilesPrivate();
  // The data folder, the database and config.ini lose any access by others.
  static void makeDataPrivate();

  // Opens the database without creating it, once it is known to be this
  // program's own. On failure shows "连接数据库库失败(" + the reason in
  // Chinese + ")" and returns false.
  bool connect();
  // Makes the user's own data folder on its first start, takes the database
  // for this copy of the program, connects, says when the database cannot
  // be written and logs in; false when the program has to end.
  bool start();
  // When the program keeps its data in the user's own folder and that has
  // no database yet: copies the database and payslip layout the package
  // ships into it and says where the data lives. Never touches a folder
  // that holds a database. False, after a message, when it cannot.
  static bool prepareUserData();
  // Closes the connection and lets another copy of the program take the
  // database (also done when the data module goes).
  void stop();
  void disconnect() { conZt.close(); }
  static QString databasePath();
  // True when saving is impossible: the file or its folder cannot be written.
  bool isReadOnly() const;

  // Test seam: open the database in SQLite's read-only mode, as SQLite opens
  // a file its user may not write (tests run as root, whom modes do not stop).
  static void setOpenReadOnly(bool on);

  Connection conZt;
  Query qryExec{&conZt};
  Query qryExec2{&conZt};
  Query qryExec3{&conZt};

 private:
  bool lockDatabase();
  std::unique_ptr<QLockFile> lock_;
};

// The data module of the running program (created on first use).
TdmMain* dmMain();
Connection& db();
