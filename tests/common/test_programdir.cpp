// Where the program keeps its data: the executable's folder when it may, the
// user's own data folder when not.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "common/MyFun.h"

namespace {
// A temporary executable folder and XDG_DATA_HOME; both seams are reset after.
struct Place {
  QTemporaryDir exe, home;
  QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
  Place() {
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    MyFun::setExecutableDir(exe.path());
  }
  ~Place() {
    MyFun::setExecutableDir(QString());
    MyFun::setWritableCheck(nullptr);
    if (oldXdg.isEmpty())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", oldXdg);
  }
};
}  // namespace

TEST(ProgramDir, IsTheExecutablesFolderWhenItIsWritable) {
  Place place;
  EXPECT_EQ(MyFun::programDir(), place.exe.path() + "/");
  EXPECT_FALSE(MyFun::programDirIsPerUser());
  EXPECT_EQ(MyFun::shippedDir(), QDir::cleanPath(place.exe.path() + "/../share/qinghe") + "/");
}

TEST(ProgramDir, IsTheUsersDataFolderWhenTheExecutablesIsNotWritable) {
  Place place;
  QString asked;
  MyFun::setWritableCheck([&](const QString& dir) {
    asked = dir;
    return false;
  });
  EXPECT_EQ(MyFun::programDir(), place.home.path() + "/qinghe/");
  EXPECT_EQ(asked, place.exe.path() + "/");
  EXPECT_TRUE(MyFun::programDirIsPerUser());
}

// Root may write into /usr/bin, but a packaged program keeps its data per user.
TEST(ProgramDir, ASystemWideInstallKeepsItsDataPerUserEvenWhenWritable) {
  Place place;
  MyFun::setWritableCheck([](const QString&) { return true; });
  MyFun::setExecutableDir("/usr/bin");
  EXPECT_EQ(MyFun::programDir(), place.home.path() + "/qinghe/");
}

TEST(ProgramDir, WritableMeansAFileCanBeCreatedThere) {
  QTemporaryDir dir;
  EXPECT_TRUE(MyFun::isWritableDir(dir.path()));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_FALSE(MyFun::isWritableDir(dir.path() + "/missing"));
  // nobody, root included, creates files in /proc
  EXPECT_FALSE(MyFun::isWritableDir("/proc"));
}
