// Data initialisation, backup and restore, driven through their dialogs in a
// temporary program directory.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Files.h"
#include "TestEnv.h"
#include "app/Commands.h"
#include "app/MainDM.h"
#include "common/MyFun.h"
#include "maintenance/Archive.h"
#include "maintenance/Backup.h"
#include "maintenance/Init.h"
#include "maintenance/Restore.h"
#include "store/Password.h"
#include "toolkit/FileDialog.h"
#include "toolkit/MsgBox.h"
#include "store/Permission.h"

namespace {

// A real mouse click through QTest, so the button's clicked signal runs the dialog's handler.
void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
// Space toggles the box as a user would, so its toggled signal fires.
void toggle(QCheckBox* b) { QTest::keyClick(b, Qt::Key_Space); }

// The 17 tables whose row counts are compared before and after each action.
const QStringList kTables = {"operator", "rolelist", "roles",  "params", "jjgz",   "jjxs",     "worker_tp",
                             "depart",   "jjgx",     "jjgx_d", "worker", "jjdata", "jjdata_d", "gzxm",
                             "gzxm_m",   "gzgs",     "gzdata"};

class MaintenanceTest : public ::testing::Test {
 protected:
  // One row or more in every table, each referring to the others.
  void fill() {
    // A second operator besides the administrator, with the hash of an empty password.
    prog.exec("insert into operator(operno,opername,pwd,dept) values('02','张三',:p1,'')", {Password::hash("")});
    prog.exec("insert into rolelist(opername,roleid) values('张三',1001)");
    prog.exec("insert into rolelist(opername,roleid) values('张三',1003)");
    prog.exec("insert into depart(bmcode,bmname) values('01','车间')");
    prog.exec("insert into worker_tp(tpcode,tpname) values('01','组长')");
    prog.exec("insert into worker(wkcode,wkname,bmcode,sex,tpcode,gztp,state) values('0001','甲','01','男','01',0,0)");
    prog.exec("insert into jjgz(gzcode,gzname) values('01','缝纫')");
    prog.exec("insert into jjxs(xscode,xsname,xs) values('01','加急',1.2)");
    prog.exec("insert into jjgx(gzcode,gxcode,gxname,unit,price,rs) values('01','001','锁边','件',0.5,1)");
    prog.exec("insert into jjgx_d(gzcode,gxcode,tpcode,bl,price) values('01','001','01',1,0.5)");
    prog.exec("insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xscode,xs,sl,je,opername) "
              "values(1,'2010-04-15','01','001',0.5,1,'01',1.2,100,60,'admin')");
    prog.exec("insert into jjdata_d(pid,wkcode,tpcode,bl,je) values(1,'0001','01',1,60)");
    prog.exec("insert into gzxm(xh,fname,xmname,ftype,fsize) values(1,'f1','基本工资',0,0)");
    // The salary table gets the column f1, which the salary item and formula rows below name.
    prog.exec("alter table gzdata add f1 float default 0");
    prog.exec("insert into gzxm_m(xyear,xmonth,xh,fname,xmname,ftype,fsize) values(2010,4,1,'f1','基本工资',0,0)");
    prog.exec("insert into gzdata(xyear,xmonth,wkcode,f1) values(2010,4,'0001',1000)");
    prog.exec("insert into gzgs(xh,fname,gs,gsdesc,con,condesc) values(1,'f1','JJe','计件金额','','')");
  }
  QMap<QString, int> counts() {
    QMap<QString, int> m;
    for (const QString& t : kTables) m[t] = prog.scalar("select count(*) from " + t).toInt();
    return m;
  }
  // Unticks every box without a key press, then toggles the given ones.
  void tickOnly(TfrmInit& dlg, std::initializer_list<QCheckBox*> boxes) {
    for (QCheckBox* b : dlg.findChildren<QCheckBox*>()) b->setChecked(false);
    for (QCheckBox* b : boxes) toggle(b);
  }

  TestProgram prog;
  MsgBox::Recorder msgs;
};

// ---- initialisation

TEST_F(MaintenanceTest, InitDefaultsAndNothingTicked) {
  fill();
  TfrmInit dlg;
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "数据初始化");
  // The salary, piecework and employee groups start ticked; the rest do not.
  const std::pair<QCheckBox*, bool> defaults[] = {{dlg.chkGzData, true},   {dlg.chkJjData, true}, {dlg.chkWorker, true},
                                                  {dlg.chkDepart, false},  {dlg.chkGzxm, false},  {dlg.chkJjgz, false},
                                                  {dlg.chkOperator, false}};
  for (const auto& [box, on] : defaults) EXPECT_EQ(box->isChecked(), on) << box->text().toStdString();
  // Two columns: the operator group heads the left one, the employees the right.
  EXPECT_LT(dlg.chkOperator->x(), dlg.chkWorker->x());
  EXPECT_EQ(dlg.chkOperator->y(), dlg.chkWorker->y());
  // Jjgz comes above depart in the left column.
  EXPECT_LT(dlg.chkJjgz->y(), dlg.chkDepart->y());

  const auto before = counts();
  tickOnly(dlg, {});
  click(dlg.btnYes);
  // "请选择数据项目" means choose the data items; nothing is asked or changed.
  EXPECT_EQ(msgs.texts(), QStringList{"请选择数据项目"});
  EXPECT_EQ(msgs.shown[0].icon, MsgBox::Icon::Error);
  EXPECT_EQ(counts(), before);
}

struct InitCase {
  const char* what;
  // Each pick starts from no ticked box.
  std::function<void(TfrmInit&)> pick;  // ticks the groups, in any order
  QStringList emptied;                  // every other table keeps its rows
};

TEST_F(MaintenanceTest, InitEmptiesExactlyTheChosenGroups) {
  const InitCase cases[] = {
      {"员工档案", [](TfrmInit& d) { toggle(d.chkWorker); }, {"worker"}},
      {"工资项目及公式", [](TfrmInit& d) { toggle(d.chkGzxm); }, {"gzxm", "gzxm_m"}},
      {"工资数据", [](TfrmInit& d) { toggle(d.chkGzData); }, {"gzxm_m", "gzdata"}},
      {"操作员、权限", [](TfrmInit& d) { toggle(d.chkOperator); }, {"rolelist"}},
      // Ticked backwards: the groups still run referring tables first.
      {"all",
       [](TfrmInit& d) {
         for (QCheckBox* b : {d.chkOperator, d.chkJjgz, d.chkGzxm, d.chkDepart, d.chkWorker, d.chkJjData, d.chkGzData})
           toggle(b);
       },
       {"rolelist", "jjgz", "jjxs", "worker_tp", "depart", "jjgx", "jjgx_d", "worker", "jjdata", "jjdata_d", "gzxm",
        "gzxm_m", "gzdata"}},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties tables referring ones first so the deletes are allowed, keeping only the
    // administrator.
    prog.exec("delete from gzxm_m");
    for (const char* t : {"gzdata", "jjdata_d", "jjdata", "worker", "jjgx_d", "jjgx", "jjxs", "jjgz", "depart",
                          "worker_tp", "gzxm", "gzgs", "rolelist"})
      prog.exec(QStringLiteral("delete from ") + t);
    prog.exec("delete from operator where opername<>'admin'");
    // f1 is dropped when present so that fill() can add it again.
    if (prog.scalar("select count(*) from pragma_table_info('gzdata') where name='f1'").toInt())
      prog.exec("alter table gzdata drop f1");
    fill();
    const auto before = counts();

    TfrmInit dlg;
    dlg.show();
    tickOnly(dlg, {});
    c.pick(dlg);
    msgs.clear();
    click(dlg.btnYes);
    // A question, then the success message.
    ASSERT_EQ(msgs.shown.size(), 2) << msgs.texts().join('|').toStdString();
    EXPECT_TRUE(msgs.shown[0].text.startsWith("将清空：")) << msgs.shown[0].text.toStdString();
    // The success message names the copy kept beside the database before emptying.
    EXPECT_TRUE(msgs.shown[1].text.startsWith("数据初始化成功\n清空前的数据已保存为：" + prog.dir() + "data/zt000.mdb.bak-"))
        << msgs.shown[1].text.toStdString();
    // The dialog stays open after success.
    EXPECT_TRUE(dlg.isVisible());
    const auto after = counts();
    for (const QString& t : kTables) {
      if (c.emptied.contains(t)) {
        EXPECT_EQ(after[t], 0) << t.toStdString();
      } else if (t != "operator") {
        EXPECT_EQ(after[t], before[t]) << t.toStdString();
      }
    }
    // Never touched: the administrator, permissions known, parameters,
    // formulas and the item columns of the salary table.
    EXPECT_EQ(prog.rows("select opername from operator order by operno").first(), "admin");
    EXPECT_EQ(after["gzgs"], 1);
    EXPECT_EQ(after["roles"], before["roles"]);
    EXPECT_EQ(after["params"], before["params"]);
    EXPECT_EQ(prog.scalar("select count(*) from pragma_table_info('gzdata') where name='f1'").toInt(), 1);
    // One operator left when the operator group was emptied, the administrator and the second
    // operator otherwise.
    EXPECT_EQ(after["operator"], QString(c.what) == "操作员、权限" || QString(c.what) == "all" ? 1 : 2);
  }
}

TEST_F(MaintenanceTest, InitRefusedByTheStoreChangesNothing) {
  fill();
  const auto before = counts();
  TfrmInit dlg;
  dlg.show();
  // Positions and departments still used by the employees, who stay.
  tickOnly(dlg, {dlg.chkJjData, dlg.chkDepart});
  click(dlg.btnYes);
  // The refusal is shown with the store's message in Chinese, after the question.
  EXPECT_EQ(msgs.texts(), (QStringList{"将清空：部门、职位、计件数据。清空后不能恢复，确定吗？",
                                       "数据初始化失败(数据正被其他记录使用，或引用的数据不存在)"}));
  EXPECT_EQ(counts(), before);
  // nothing was emptied, so no copy is kept
  EXPECT_EQ(QDir(prog.dir() + "data").entryList({"zt000.mdb.bak-*"}, QDir::Files).size(), 0);
}

// The question names the ticked groups and defaults to No; No changes nothing.
// After Yes the database is first copied, and the copy holds what was emptied.
TEST_F(MaintenanceTest, InitAsksAndKeepsACopy) {
  fill();
  const auto before = counts();
  TfrmInit dlg;
  dlg.show();
  // The notice asks to close all open windows first.
  EXPECT_TRUE(dlg.findChild<QLabel*>("lblNotice")->text().contains("关闭所有打开的窗口"));
  // The recorder answers No to the next question.
  msgs.answerNo();
  click(dlg.btnYes);
  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_EQ(msgs.shown[0].text, "将清空：员工档案、计件数据、工资数据。清空后不能恢复，确定吗？");
  // "询问" means question.
  EXPECT_EQ(msgs.shown[0].caption, "询问");
  EXPECT_EQ(msgs.shown[0].defaultButton, MsgBox::Answer::No);
  EXPECT_EQ(counts(), before);
  EXPECT_TRUE(QDir(prog.dir() + "data").entryList({"zt000.mdb.bak-*"}, QDir::Files).isEmpty());

  msgs.clear();
  click(dlg.btnYes);
  const QStringList copies = QDir(prog.dir() + "data").entryList({"zt000.mdb.bak-*"}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  // The copy's name ends in a date and time stamp, yyyyMMdd_HHmmss.
  EXPECT_TRUE(QRegularExpression("^zt000\\.mdb\\.bak-\\d{8}_\\d{6}$").match(copies[0]).hasMatch()) << copies[0].toStdString();
  EXPECT_EQ(msgs.lastText(), "数据初始化成功\n清空前的数据已保存为：" + prog.dir() + "data/" + copies[0]);
  EXPECT_EQ(counts()["worker"], 0);
  Connection copy;
  // The copy is opened on its own connection to see the workers it held before emptying.
  copy.open(prog.dir() + "data/" + copies[0]);
  Query q(&copy);
  q.open("select count(*) from worker");
  EXPECT_EQ(q.field(0).asInteger(), before["worker"]);
}


// ---- backup

class BackupTest : public MaintenanceTest {
 protected:
  // Creates the bk folder on each call and returns it with a trailing slash.
  QString bkDir() {
    QDir(prog.dir()).mkpath("bk");
    return prog.dir() + "bk/";
  }
};

// A damaged database is not backed up: the dialog says why, nothing is left.
TEST_F(BackupTest, DamagedDatabaseIsNotBackedUp) {
  QByteArray bytes = readFile(prog.databasePath());
  // The loop stops at the file's end if the database is smaller.
  for (int i = 4096 * 3; i < 4096 * 6 && i < bytes.size(); ++i) bytes[i] = char(i * 7);
  writeFile(prog.databasePath(), bytes);
  TfrmBackup dlg;
  dlg.show();
  dlg.edtDir->setText(bkDir());
  click(dlg.btnBackup);
  ASSERT_EQ(msgs.shown.size(), 1);
  // "备份失败(" means backup failed, with the reason in brackets.
  EXPECT_TRUE(msgs.lastText().startsWith("备份失败(")) << msgs.lastText().toStdString();
  EXPECT_EQ(msgs.shown[0].icon, MsgBox::Icon::Error);
  EXPECT_TRUE(QDir(bkDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(BackupTest, DirectoryDefaultsAndTheChooser) {
  {
    TfrmBackup dlg;
    // With no saved folder the dialog starts at the home folder.
    EXPECT_EQ(dlg.edtDir->text(), QDir::homePath() + "/");
  }
  const QString dir = bkDir();
  FileDialog::Script chooser;
  // The chooser first returns the folder without a trailing slash, then an empty answer, as if
  // cancelled.
  chooser.answer(dir.chopped(1)).answer("");
  TfrmBackup dlg;
  dlg.show();
  click(dlg.btnDir);
  ASSERT_EQ(chooser.calls.size(), 1);
  EXPECT_EQ(chooser.calls[0].kind, "folder");
  EXPECT_EQ(chooser.calls[0].caption, "请选择备份文件存放的目录");
  EXPECT_EQ(dlg.edtDir->text(), dir);
  // The cursor sits at the end of the path.
  EXPECT_EQ(dlg.edtDir->cursorPosition(), dir.size());
  // A chosen folder is written to the settings file.
  EXPECT_EQ(MyFun::readIni("Backup", "BkDir"), dir);
  click(dlg.btnDir);  // cancelled: nothing changes
  EXPECT_EQ(dlg.edtDir->text(), dir);

  // A typed directory is used but not remembered.
  dlg.edtDir->setText(prog.dir() + "data");
  click(dlg.btnBackup);
  EXPECT_EQ(MyFun::readIni("Backup", "BkDir"), dir);
  TfrmBackup again;
  // A new dialog starts at the remembered folder.
  EXPECT_EQ(again.edtDir->text(), dir);
}

TEST_F(BackupTest, RefusesAnEmptyOrMissingDirectory) {
  TfrmBackup dlg;
  dlg.show();
  // An empty folder asks for one; a missing folder and a Windows drive path are both "目录不正确"
  // (incorrect directory).
  const std::pair<QString, QString> cases[] = {{"", "请选择备份文件存放的目录"},
                                               {prog.dir() + "nowhere/", "目录不正确"},
                                               {"d:\\", "目录不正确"}};
  for (const auto& [dir, message] : cases) {
    msgs.clear();
    dlg.edtDir->setText(dir);
    click(dlg.btnBackup);
    EXPECT_EQ(msgs.texts(), QStringList{message});
    EXPECT_EQ(msgs.shown[0].icon, MsgBox::Icon::Error);
  }
  // Refused attempts leave the connection open.
  EXPECT_TRUE(db().isOpen());
}

TEST_F(BackupTest, WritesAZipThatTheDialogRestoresByteIdentical) {
  fill();
  TfrmBackup dlg;
  dlg.show();
  dlg.edtDir->setText(bkDir().chopped(1));  // typed without the trailing "/"
  // One second earlier, as a margin for the moment the button runs.
  const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
  click(dlg.btnBackup);
  const QStringList made = QDir(bkDir()).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
  const QString name = made[0];
  EXPECT_TRUE(QRegularExpression("^jjgz\\d{8}_\\d{6}\\.bak$").match(name).hasMatch());
  // The stamp in the name has whole seconds, so the start time is compared without its
  // milliseconds.
  EXPECT_GE(QDateTime::fromString(name.mid(4, 15), "yyyyMMdd_HHmmss"), started.addMSecs(-started.time().msec()));
  // "备份成功，文件名为" means backup succeeded, followed by the file name.
  EXPECT_EQ(msgs.texts(), QStringList{"备份成功，文件名为：\n" + name});
  EXPECT_EQ(msgs.shown[0].icon, MsgBox::Icon::Information);
  EXPECT_EQ(dlg.pbBackup->value(), 100);
  EXPECT_EQ(QString(run("unzip", {"-Z1", bkDir() + name})).split('\n', Qt::SkipEmptyParts), QStringList{"zt000.mdb"});
  const QByteArray archived = run("unzip", {"-p", bkDir() + name, "zt000.mdb"});
  EXPECT_EQ(dump(archived), dump(readFile(prog.databasePath())));

  // The connection is back and the program goes on working.
  ASSERT_TRUE(db().isOpen());
  // Data changed after the backup, so the restore's effect shows below.
  prog.exec("delete from gzdata");
  prog.exec("delete from worker where wkcode='0001'");

  msgs.clear();
  FileDialog::Script chooser;
  chooser.answer(bkDir() + name);
  TfrmRestore restore;
  restore.show();
  bool openWhileRestoring = true;
  // The restore calls this stub while it runs; it records whether the connection is open at that
  // moment and returns -1, which this restore goes on past.
  Archive::setFreeSpaceProbe([&](const QString&) {
    openWhileRestoring = db().isOpen();
    return qint64(-1);
  });
  click(restore.btnRestore);
  Archive::setFreeSpaceProbe({});
  // The connection is closed while the file is replaced.
  EXPECT_FALSE(openWhileRestoring);
  ASSERT_EQ(chooser.calls.size(), 1);
  EXPECT_EQ(chooser.calls[0].kind, "open");
  EXPECT_EQ(chooser.calls[0].filter, "backup files(*.bak)");
  // A question naming the file, then "恢复完毕" (restore finished).
  EXPECT_EQ(msgs.texts(),
            (QStringList{"确认要把文件\n" + bkDir() + name + "\n恢复到系统中吗？", "恢复完毕"}));
  EXPECT_EQ(msgs.shown[0].icon, MsgBox::Icon::Question);
  EXPECT_EQ(msgs.shown[1].icon, MsgBox::Icon::Information);
  EXPECT_EQ(restore.pbRestore->value(), 100);
  // The database file now has exactly the bytes of the archived entry.
  EXPECT_EQ(readFile(prog.databasePath()), archived);
  ASSERT_TRUE(db().isOpen());
  // The reopened connection sees the restored rows.
  EXPECT_EQ(prog.scalar("select count(*) from gzdata").toInt(), 1);
  EXPECT_EQ(prog.scalar("select wkname from worker where wkcode='0001'").toString(), "甲");
  // The replaced data was kept beside it.
  EXPECT_EQ(QDir(prog.dir() + "data").entryList({"zt000.mdb.bak-*"}, QDir::Files).size(), 1);
}

// ---- restore

TEST_F(MaintenanceTest, RestoreStopsWithoutTouchingAnything) {
  const QByteArray before = readFile(prog.databasePath());
  QFile text(prog.dir() + "text.bak");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not an archive");
  text.close();

  struct Case {
    QString file;
    MsgBox::Answer answer;
    QStringList messages;
  };
  const QString q = "确认要把文件\n" + prog.dir() + "text.bak\n恢复到系统中吗？";
  // Cancel the chooser (no message), a missing file ("文件不存在"), and answer No to the question.
  const Case cases[] = {
      {"", MsgBox::Answer::Yes, {}},
      {prog.dir() + "missing.bak", MsgBox::Answer::Yes, {"文件不存在"}},
      {prog.dir() + "text.bak", MsgBox::Answer::No, {q}},
  };
  for (const Case& c : cases) {
    msgs.clear();
    msgs.answers = {c.answer};
    FileDialog::Script chooser;
    chooser.answer(c.file);
    TfrmRestore dlg;
    dlg.show();
    click(dlg.btnRestore);
    EXPECT_EQ(msgs.texts(), c.messages);
    EXPECT_EQ(readFile(prog.databasePath()), before);
    // In every case the file is unchanged and the connection stays open.
    EXPECT_TRUE(db().isOpen());
  }
}

TEST_F(MaintenanceTest, RefusedArchiveLeavesTheProgramWorking) {
  fill();
  const QByteArray before = readFile(prog.databasePath());
  QDir(prog.dir()).mkpath("src");
  QFile fake(prog.dir() + "src/zt000.mdb");
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("hello\n");
  fake.close();
  // A text file named zt000.mdb, zipped without its folder.
  run("zip", {"-q", "-j", prog.dir() + "fake.bak", prog.dir() + "src/zt000.mdb"});

  FileDialog::Script chooser;
  chooser.answer(prog.dir() + "fake.bak");
  TfrmRestore dlg;
  dlg.show();
  click(dlg.btnRestore);
  ASSERT_EQ(msgs.shown.size(), 2);
  // Second message after the question: "恢复失败(" means restore failed, with the reason in brackets.
  EXPECT_TRUE(msgs.shown[1].text.startsWith("恢复失败(")) << msgs.shown[1].text.toStdString();
  EXPECT_TRUE(msgs.shown[1].text.endsWith(")"));
  EXPECT_EQ(msgs.shown[1].caption, "错误");
  EXPECT_EQ(msgs.shown[1].icon, MsgBox::Icon::Error);
  EXPECT_EQ(readFile(prog.databasePath()), before);
  // Neither a kept copy nor a partial file is left.
  EXPECT_EQ(QDir(prog.dir() + "data").entryList(QDir::Files | QDir::Hidden), QStringList{"zt000.mdb"});
  ASSERT_TRUE(db().isOpen());
  // The connection still accepts writes.
  prog.exec("insert into depart(bmcode,bmname) values('02','仓库')");
  EXPECT_EQ(prog.scalar("select count(*) from depart").toInt(), 2);
}

// ---- commands

TEST_F(MaintenanceTest, CommandsOpenTheirDialogsModally) {
  // Registers the data init, backup and restore commands under their permission tags.
  registerMaintenanceCommands();
  const std::pair<int, const char*> commands[] = {{Permission::DataInit, "TfrmInit|数据初始化"},
                                                  {Permission::Backup, "TfrmBackup|数据备份"},
                                                  {Permission::Restore, "TfrmRestore|数据恢复"}};
  for (const auto& [tag, expected] : commands) {
    QString seen;
    // Called when the dialog is shown modally; records its object name and title, then rejects it
    // so the command returns.
    whenModal([&seen](QWidget* w) {
      seen = w->objectName() + "|" + w->windowTitle();
      static_cast<QDialog*>(w)->reject();
    });
    // Returns true because the tag has a registered command.
    ASSERT_TRUE(Commands::run(tag));
    EXPECT_EQ(seen, QString::fromUtf8(expected));
  }
}

}  // namespace
