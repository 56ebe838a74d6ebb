// Start-up on bad database files, with a second copy of the program, and
// on a database that cannot be written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <functional>
#include <memory>

#include "TestEnv.h"
#include "app/Login.h"
#include "app/MainDM.h"
#include "payroll/GzData.h"
#include "store/Schema.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

void makeDatabase(const QString& path, const QStringList& statements) {
  Connection c;
  c.open(path, true);
  for (const QString& s : statements) c.execScript(s);
}

// Answers the login dialog when it comes: confirmed as admin, or cancelled.
// It watches for a short while only; the destructor waits that out, so that
// a later start meets no watcher of an earlier one.
struct LoginWatch {
  static constexpr int kWatchMs = 400;
  std::shared_ptr<bool> shown = std::make_shared<bool>(false);
  explicit LoginWatch(bool confirm) {
    whenModal(
        "TfrmLogin",
        [seen = shown, confirm](QWidget* w) {
          *seen = true;
          auto* login = static_cast<TfrmLogin*>(w);
          if (confirm)
            login->btnLogin->click();
          else
            login->reject();
        },
        kWatchMs);
  }
  ~LoginWatch() { waitFor([] { return false; }, kWatchMs + 100); }
  bool wasShown() const { return *shown; }
};

bool lockIsFree(const QString& database) {
  QLockFile probe(database + ".lock");
  probe.setStaleLockTime(0);
  return probe.tryLock(0);
}

struct BadFile {
  const char* name;
  std::function<void(const QString& path)> make;
  QString reason;
};

}  // namespace

TEST(StartUp, BadDatabaseFileEndsWithAReasonInChinese) {
  const BadFile cases[] = {
      {"EmptyFile", [](const QString& p) { writeFile(p, {}); }, "数据库文件是空的"},
      {"NotSqlite", [](const QString& p) { writeFile(p, QByteArray(5000, 'x')); }, "不是数据库文件"},
      {"AnotherProgramsDatabase",
       [](const QString& p) { makeDatabase(p, {"create table customers(id integer, name text)"}); },
       "不是本系统的数据库，其中没有本系统的数据表"},
      {"WithoutSomeOfThisProgramsTables",
       [](const QString& p) {
         Schema::createDatabase(p);
         makeDatabase(p, {"drop table jjdata_d", "drop table gzdata"});
       },
       "不是本系统的数据库，缺少数据表：jjdata_d、gzdata"},
      {"NoFileAtAll", [](const QString&) {}, "找不到数据库文件 "},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgram p(false);
    c.make(p.databasePath());
    MsgBox::Recorder rec;
    LoginWatch login(false);
    EXPECT_FALSE(dmMain()->start());
    ASSERT_EQ(rec.shown.size(), 1);
    QString expected = "连接数据库库失败(" + c.reason + ")";
    if (c.reason.endsWith(' ')) expected = "连接数据库库失败(" + c.reason + p.databasePath() + ")";
    EXPECT_EQ(rec.shown[0].text, expected);
    EXPECT_EQ(rec.shown[0].caption, "提示");
    EXPECT_EQ(rec.shown[0].icon, MsgBox::Icon::Error);
    waitFor([] { return false; }, 100);
    EXPECT_FALSE(login.wasShown());
    EXPECT_FALSE(db().isOpen());
    EXPECT_TRUE(lockIsFree(p.databasePath()));
  }
}

TEST(StartUp, SecondCopyOnTheSameDatabaseEnds) {
  TestProgram p;
  {
    // another copy of the program holds the database
    QLockFile other(p.databasePath() + ".lock");
    ASSERT_TRUE(other.tryLock(0));
    MsgBox::Recorder rec;
    LoginWatch login(false);
    EXPECT_FALSE(dmMain()->start());
    EXPECT_EQ(rec.texts(), QStringList{"数据库正在被另一个程序使用，请先关闭它"});
    EXPECT_EQ(rec.shown.value(0).caption, "提示");
    waitFor([] { return false; }, 100);
    EXPECT_FALSE(login.wasShown());
  }
  // that copy has ended: this one starts and holds the database while it runs
  MsgBox::Recorder rec;
  LoginWatch login(true);
  ASSERT_TRUE(dmMain()->start());
  EXPECT_TRUE(login.wasShown());
  EXPECT_TRUE(rec.shown.isEmpty()) << rec.lastText().toStdString();
  EXPECT_FALSE(lockIsFree(p.databasePath()));
  dmMain()->stop();
  EXPECT_TRUE(lockIsFree(p.databasePath()));
}

TEST(StartUp, LockLeftByACrashedCopyIsTakenOver) {
  TestProgram p;
  // the lock of a copy whose process has ended without releasing it
  QProcess shell;
  shell.start("sh", {"-c", "echo $$"});
  ASSERT_TRUE(shell.waitForFinished(5000));
  const QByteArray deadPid = shell.readAllStandardOutput().trimmed();
  writeFile(p.databasePath() + ".lock",
            deadPid + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" + QSysInfo::machineHostName().toUtf8() +
                "\n");
  MsgBox::Recorder rec;
  LoginWatch login(true);
  EXPECT_TRUE(dmMain()->start());
  EXPECT_TRUE(rec.shown.isEmpty()) << rec.lastText().toStdString();
  EXPECT_FALSE(lockIsFree(p.databasePath()));
  dmMain()->stop();
}

// Tests run as root, whom file modes do not stop: the database is opened in
// SQLite's read-only mode, as SQLite opens a file its user may not write.
TEST(StartUp, ReadOnlyDatabaseIsSaidAtStartNotAtTheFirstSave) {
  TestProgram p;
  TdmMain::setOpenReadOnly(true);
  MsgBox::Recorder rec;
  LoginWatch login(true);
  const bool started = dmMain()->start();
  TdmMain::setOpenReadOnly(false);
  ASSERT_TRUE(started);
  EXPECT_EQ(rec.texts(), QStringList{"数据库为只读，不能保存任何修改"});
  EXPECT_TRUE(dmMain()->isReadOnly());

  // a window's first save (a new month is prepared) says the same, in Chinese
  rec.clear();
  {
    TfrmGzData w;
    w.show();
    w.monthPicker()->setYearMonth(2010, 4);
    for (QAction* a : w.ownToolBar()->actions())
      if (a->objectName() == "btnLoad") a->trigger();
  }
  EXPECT_EQ(rec.texts(), QStringList{"数据库为只读，不能保存任何修改"});
  dmMain()->stop();
}
