// Payroll files are their user's alone: whatever the program writes is
// created without access for group and others, never wider than the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "TestEnv.h"
#include "app/MainDM.h"
#include "common/MyFun.h"
#include "maintenance/Archive.h"
#include "maintenance/Backup.h"
#include "maintenance/Init.h"
#include "toolkit/DataGrid.h"
#include "toolkit/DataSet.h"
#include "toolkit/GridPrinter.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Setup.h"

namespace {
// umask can be read only by setting it, so the function sets 0, reads back the old value, and
// restores it at once.
mode_t currentUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// Returns only the permission bits. A failed stat gives 07777, so a missing file fails the "& 077
// == 0" check.
mode_t modeOf(const QString& path) {
  struct stat st;
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 07777;
}

// Restores the test program's umask, whatever a test did to it.
struct UmaskGuard {
  // Captured when the guard is constructed, before the test changes the umask.
  mode_t saved = currentUmask();
  ~UmaskGuard() { ::umask(saved); }
};
}  // namespace

TEST(PrivateFiles, UmaskGainsOwnerOnlyAndNeverWidens) {
  UmaskGuard guard;
  // Each expected value equals the old umask OR 077. For example, 0222 becomes 0277: the owner's
  // write mask is kept, and group and others lose all access.
  const std::pair<mode_t, mode_t> cases[] = {{0, 077}, {022, 077}, {027, 077}, {077, 077}, {0222, 0277}};
  for (const auto& [before, after] : cases) {
    ::umask(before);
    TdmMain::makeFilesPrivate();
    EXPECT_EQ(currentUmask(), after) << std::oct << before;
  }
}

TEST(PrivateFiles, EveryFileTheProgramWritesIsPrivate) {
  UmaskGuard guard;
  ::umask(022);
  TdmMain::makeFilesPrivate();
  TestProgram p;  // the database is created as the program runs
  MsgBox::Recorder rec;
  QStringList made{p.databasePath()};

  MyFun::writeIni("Backup", "BkDir", p.dir() + "bk/");
  made << p.dir() + "config.ini";

  QDir(p.dir()).mkpath("bk");
  {
    TfrmBackup dlg;
    dlg.edtDir->setText(p.dir() + "bk/");
    dlg.btnBackup->click();
  }
  const QStringList archives = QDir(p.dir() + "bk").entryList({"*.bak"}, QDir::Files);
  // The backup must produce exactly one .bak file. If it does not, the recorded messages are
  // shown.
  ASSERT_EQ(archives.size(), 1) << rec.texts().join('|').toStdString();
  made << p.dir() + "bk/" + archives[0];

  {
    TfrmInit dlg;
    dlg.btnYes->click();
  }
  const Archive::Result restored = Archive::restore(p.dir() + "bk/" + archives[0], p.databasePath());
  ASSERT_TRUE(restored.ok) << restored.error.toStdString();
  // The restore leaves a kept copy of the old database, and every zt000.mdb.bak-* copy is checked
  // as well.
  made << restored.keptAs << p.databasePath();
  for (const QString& copy : QDir(p.dir() + "data").entryList({"zt000.mdb.bak-*"}, QDir::Files))
    made << p.dir() + "data/" + copy;

  // exports and printouts, written by the shared grid helpers
  DataSet ds;
  ds.addField("wkname", FieldType::String, 20);
  ds.createTable();
  ds.append();
  ds.setValue("wkname", QStringLiteral("张三"));
  ds.post();
  DataGrid grid;
  grid.setDataSet(&ds);
  grid.setColumns({GridColumn{"wkname", QStringLiteral("员工姓名")}});
  ASSERT_TRUE(Setup::writeXlsx(&grid, p.dir() + "export.xlsx"));
  ASSERT_TRUE(GridPrinter::printToPdf(&grid, GridPrintOptions{}, p.dir() + "print.pdf"));
  made << p.dir() + "export.xlsx" << p.dir() + "print.pdf";

  // Every file listed must give no permission bits to group or others.
  for (const QString& file : made)
    EXPECT_EQ(modeOf(file) & 077, 0u) << file.toStdString() << " " << std::oct << modeOf(file);
}

// Files of an earlier install or version lose what others could read.
TEST(PrivateFiles, DataOfAnEarlierInstallIsMadePrivate) {
  TestProgram p;
  MyFun::writeIni("System", "Picture", "");
  // Widens the data directory, the database and config.ini first, so that makeDataPrivate has
  // something to narrow. Afterwards the directory must be 0700 and the files 0600.
  for (const auto& [path, mode] : {std::pair<QString, mode_t>{p.dir() + "data", 0755},
                                   {p.databasePath(), 0644},
                                   {p.dir() + "config.ini", 0664}})
    ::chmod(QFile::encodeName(path).constData(), mode);
  TdmMain::makeDataPrivate();
  EXPECT_EQ(modeOf(p.dir() + "data"), 0700u);
  EXPECT_EQ(modeOf(p.databasePath()), 0600u);
  EXPECT_EQ(modeOf(p.dir() + "config.ini"), 0600u);
}
