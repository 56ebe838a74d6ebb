// A program whose own folder it may not write (a packaged install) keeps its
// data in the user's data folder, made on the first start from what the
// package ships, and never touched again by a later start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "TestEnv.h"
#include "app/Login.h"
#include "app/MainDM.h"
#include "common/MyFun.h"
#include "store/Schema.h"
#include "toolkit/MsgBox.h"

namespace {
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// An installed layout: <root>/bin for the executable, <root>/share/qinghe for
// what the package ships. The executable's folder counts as unwritable, as
// /usr/bin is for a clerk (this test runs as root, who may write anywhere).
struct Installed {
  QTemporaryDir root, home;
  QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
  QString bin = root.path() + "/bin/";
  QString shipped = root.path() + "/share/qinghe/";
  QString data = home.path() + "/qinghe/";
  mode_t umaskBefore = ::umask(022);

  Installed() {
    ::umask(umaskBefore);
    QDir().mkpath(bin);
    QDir().mkpath(shipped + "data");
    Schema::createDatabase(shipped + "data/zt000.mdb");
    writeFile(shipped + "rep/gzbar.frf", "[page]\nsize = A4\n");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    MyFun::setProgramDir(QString());
    MyFun::setExecutableDir(bin);
    MyFun::setWritableCheck([this](const QString& dir) { return dir != bin && MyFun::isWritableDir(dir); });
    TdmMain::makeFilesPrivate();  // as the program does first
  }
  ~Installed() {
    dmMain()->stop();
    ::umask(umaskBefore);
    MyFun::setExecutableDir(QString());
    MyFun::setWritableCheck(nullptr);
    if (oldXdg.isEmpty())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", oldXdg);
  }

  // Starts as the program does and logs in as admin with the empty password.
  bool start() {
    whenModal("TfrmLogin", [](QWidget* w) { QTest::mouseClick(static_cast<TfrmLogin*>(w)->btnLogin, Qt::LeftButton); });
    return dmMain()->start();
  }
};

QFile::Permissions mode(const QString& path) {
  return QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther);
}
}  // namespace

TEST(FirstStart, AnUnwritableProgramFolderPutsTheDataInTheUsersDataFolder) {
  Installed in;
  MsgBox::Recorder rec;
  ASSERT_TRUE(in.start());
  EXPECT_EQ(MyFun::programDir(), in.data);
  EXPECT_EQ(TdmMain::databasePath(), in.data + "data/zt000.mdb");
  EXPECT_EQ(readAll(in.data + "data/zt000.mdb"), readAll(in.shipped + "data/zt000.mdb"));
  EXPECT_EQ(readAll(in.data + "rep/gzbar.frf"), QByteArray("[page]\nsize = A4\n"));
  EXPECT_FALSE(QFileInfo::exists(in.bin + "data"));

  // private to the user
  const auto dirMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  const auto fileMode = QFile::ReadOwner | QFile::WriteOwner;
  for (const QString& d : {in.data, in.data + "data", in.data + "rep"}) EXPECT_EQ(mode(d), dirMode) << d.toStdString();
  for (const QString& f : {in.data + "data/zt000.mdb", in.data + "rep/gzbar.frf"})
    EXPECT_EQ(mode(f), fileMode) << f.toStdString();

  // the clerk is told once where the data lives
  ASSERT_EQ(rec.shown.size(), 1);
  EXPECT_EQ(rec.shown[0].icon, MsgBox::Icon::Information);
  EXPECT_TRUE(rec.shown[0].text.contains(QDir::toNativeSeparators(in.data))) << rec.shown[0].text.toStdString();
}

TEST(FirstStart, ALaterStartKeepsTheUsersData) {
  Installed in;
  {
    MsgBox::Recorder rec;
    ASSERT_TRUE(in.start());
  }
  Query q(&db());
  q.exec("insert into depart(bmcode,bmname) values('01','一车间')");
  q.close();
  dmMain()->stop();
  writeFile(in.data + "rep/gzbar.frf", "# edited\n");
  QFile::remove(in.data + "config.ini");
  MyFun::writeIni("Backup", "BkDir", "/media/u/");

  // the package is upgraded: a new shipped database and layout
  QFile::remove(in.shipped + "data/zt000.mdb");
  Schema::createDatabase(in.shipped + "data/zt000.mdb");
  writeFile(in.shipped + "rep/gzbar.frf", "[page]\nsize = A5\n");

  MsgBox::Recorder rec;
  ASSERT_TRUE(in.start());
  EXPECT_TRUE(rec.shown.isEmpty());
  Query back(&db());
  back.open("select bmname from depart");
  EXPECT_EQ(back.str("bmname"), QStringLiteral("一车间"));
  back.close();
  EXPECT_EQ(readAll(in.data + "rep/gzbar.frf"), QByteArray("# edited\n"));
  EXPECT_EQ(MyFun::readIni("Backup", "BkDir"), "/media/u/");
}

// A writable program folder stays the program's directory, as the run
// command's ~/qinghe: nothing is made elsewhere and nothing is said.
TEST(FirstStart, AWritableProgramFolderIsUsedAsItIs) {
  Installed in;
  MyFun::setWritableCheck(nullptr);
  QDir().mkpath(in.bin + "data");
  Schema::createDatabase(in.bin + "data/zt000.mdb");
  MsgBox::Recorder rec;
  ASSERT_TRUE(in.start());
  EXPECT_EQ(TdmMain::databasePath(), in.bin + "data/zt000.mdb");
  EXPECT_FALSE(QFileInfo::exists(in.data));
  EXPECT_TRUE(rec.shown.isEmpty());
}

// A broken install is said in Chinese; no half-made database is left that a
// later start would take for the user's.
TEST(FirstStart, ABrokenInstallIsSaidAndLeavesNoDatabase) {
  Installed in;
  QFile::remove(in.shipped + "data/zt000.mdb");
  MsgBox::Recorder rec;
  EXPECT_FALSE(dmMain()->start());
  ASSERT_EQ(rec.shown.size(), 1);
  EXPECT_EQ(rec.shown[0].text, QStringLiteral("无法建立数据文件夹(找不到 ") +
                                   QDir::toNativeSeparators(in.shipped + "data/zt000.mdb") + ")");
  EXPECT_FALSE(QFileInfo::exists(in.data + "data/zt000.mdb"));
  EXPECT_FALSE(QFileInfo::exists(in.data + "data/zt000.mdb.part"));
}
