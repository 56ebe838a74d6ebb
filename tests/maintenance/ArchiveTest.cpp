// Backup archives and verified restore, with real files in temporary folders.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "Files.h"
#include "maintenance/Archive.h"

namespace {

// ASSERT inside this void helper returns only from the helper; SQLite's message is added to the
// failure.
void exec(sqlite3* db, const QString& sql) {
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << err;
}

// A database with this program's tables and one marker row, so that two
// databases can be told apart by content.
void makeDatabase(const QString& file, const QString& marker, const QStringList& tables = Archive::requiredTables()) {
  // Removed first so sqlite3_open creates a new file; the create table statements would fail on
  // tables already there.
  QFile::remove(file);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
  for (const QString& t : tables) exec(db, QStringLiteral("create table %1 (a text, b text)").arg(t));
  // The marker is stored under key '8' only when params is one of the tables; marker() reads it
  // back from there.
  if (tables.contains("params"))
    exec(db, QStringLiteral("insert into params values ('8', '%1')").arg(marker));
  // Enough rows to give the archiver more than one progress step.
  exec(db, "create table filler (x)");
  // 3000 rows of 120 hex characters spread the file over many pages.
  exec(db, "with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
           "insert into filler select hex(randomblob(60)) from n");
  sqlite3_close(db);
}

QString marker(const QString& file) {
  sqlite3* db = nullptr;
  QString v;
  // Opened read-only; an unopenable file, a missing params table or a missing '8' row all give an
  // empty string.
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select b from params where a='8'", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  // Closed even when opening failed, as SQLite may hand back a handle together with an error.
  sqlite3_close(db);
  return v;
}

// Writes a zip whose entries are given as (name, bytes).
void makeZip(const QString& file, const QList<QPair<QString, QByteArray>>& entries) {
  QFile::remove(file);
  int code = 0;
  zip_t* za = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_TRUE(za);
  for (const auto& e : entries) {
    // With its last argument 1, zip_source_buffer takes the buffer and libzip frees it, hence a
    // malloc copy rather than the QByteArray's data.
    auto* copy = static_cast<char*>(malloc(e.second.size() + 1));
    memcpy(copy, e.second.constData(), e.second.size());
    zip_source_t* s = zip_source_buffer(za, copy, e.second.size(), 1);
    // The name is stored exactly as given, which lets a case put a "../" entry into the archive.
    ASSERT_GE(zip_file_add(za, e.first.toUtf8().constData(), s, 0), 0);
  }
  // libzip writes the archive only on zip_close.
  ASSERT_EQ(zip_close(za), 0);
}

class ArchiveTest : public ::testing::Test {
 protected:
  // Every test gets a fresh temporary root holding prog/data/zt000.mdb with marker "current" and
  // an empty bk folder.
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    root = tmp.path();
    QDir(root).mkpath("prog/data");
    QDir(root).mkpath("bk");
    db = root + "/prog/data/zt000.mdb";
    makeDatabase(db, "current");
  }
  // Resets the free space stub so a test that replaces it cannot affect the next one.
  void TearDown() override { Archive::setFreeSpaceProbe({}); }

  // Hidden files are included so any temporary or kept file left by a restore is counted.
  QStringList dataFiles() const { return QDir(root + "/prog/data").entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir tmp;
  QString root, db;
};

TEST_F(ArchiveTest, BackupIsAPlainZipThatRestoresTheSameData) {
  // The name comes from the time: "jjgz", then yyyyMMdd_HHmmss, then ".bak".
  const QString bak = root + "/bk/" + Archive::backupFileName(QDateTime(QDate(2010, 7, 21), QTime(9, 30, 5)));
  EXPECT_TRUE(bak.endsWith("/jjgz20100721_093005.bak"));
  const QByteArray original = readFile(db);

  QList<int> steps;
  const Archive::Result r = Archive::writeBackup(db, bak, [&](int p) { steps << p; });
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.files, 1);
  // Only the archive is in the folder, so no temporary file remains once writeBackup returns.
  EXPECT_EQ(QDir(root + "/bk").entryList(QDir::Files | QDir::Hidden), QStringList{"jjgz20100721_093005.bak"});
  ASSERT_FALSE(steps.isEmpty());
  EXPECT_EQ(steps.last(), 100);
  // Reported percentages never go back.
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));

  // Other zip tools see one deflated entry without a folder, holding the file.
  EXPECT_EQ(QString(run("unzip", {"-Z1", bak})).split('\n', Qt::SkipEmptyParts), QStringList{"zt000.mdb"});
  // The verbose listing of unzip names the compression method of the entry.
  EXPECT_TRUE(run("unzip", {"-Z", "-v", bak}).contains("compression method:                             deflated"));
  // Compared by dump, since the file header may differ while the rows are the same.
  EXPECT_EQ(dump(run("unzip", {"-p", bak, "zt000.mdb"})), dump(original));

  // Replaces the data with a different marker so the restore's effect can be seen.
  makeDatabase(db, "changed later");
  QList<int> rsteps;
  const Archive::Result rr = Archive::restore(bak, db, [&](int p) { rsteps << p; });
  ASSERT_TRUE(rr.ok) << rr.error.toStdString();
  EXPECT_EQ(dump(readFile(db)), dump(original));
  EXPECT_EQ(marker(db), "current");
  EXPECT_EQ(rsteps.last(), 100);
  // The replaced data is kept beside it, dated.
  ASSERT_TRUE(rr.keptAs.startsWith(db + ".bak-"));
  EXPECT_EQ(marker(rr.keptAs), "changed later");
  // The restored database and the kept copy, nothing more.
  EXPECT_EQ(dataFiles().size(), 2) << dataFiles().join(' ').toStdString();
}

TEST_F(ArchiveTest, BackupFailureLeavesNoArchive) {
  const QString bak = root + "/bk/jjgz1.bak";
  // The source is missing, then the target folder; each must fail with a message, and neither
  // leaves a file in bk.
  Archive::Result r = Archive::writeBackup(root + "/prog/data/missing.mdb", bak);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.isEmpty());
  r = Archive::writeBackup(db, root + "/no such dir/jjgz1.bak");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_TRUE(QDir(root + "/bk").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A damaged database is not packed: the copy fails its check and no archive
// (nor any temporary file) is left in the backup folder.
TEST_F(ArchiveTest, BackupOfADamagedDatabaseIsNotMade) {
  QByteArray bytes = readFile(db);
  // Overwrites bytes 12288 to 24575 with a pattern, well past the file header, so the file still
  // opens while its pages are damaged.
  for (int i = 4096 * 3; i < 4096 * 6; ++i) bytes[i] = char(i * 7);
  writeFile(db, bytes);
  const Archive::Result r = Archive::writeBackup(db, root + "/bk/jjgz1.bak");
  EXPECT_FALSE(r.ok);
  // "损坏" means damaged.
  EXPECT_TRUE(r.error.contains("损坏")) << r.error.toStdString();
  EXPECT_TRUE(QDir(root + "/bk").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Another program saves in a loop while backups are taken. Every archive
// that reports success holds a database that passes pragma integrity_check
// and restores; the saves were really going on meanwhile.
TEST_F(ArchiveTest, BackupsTakenWhileAnotherProgramSavesAreConsistent) {
  std::atomic<bool> stop{false};
  std::atomic<int> saves{0};
  // A second connection in its own thread plays the other program.
  std::thread writer([&] {
    sqlite3* w = nullptr;
    sqlite3_open(QFile::encodeName(db).constData(), &w);
    // Waits up to 10 s for a lock held by the backup instead of failing at once.
    sqlite3_busy_timeout(w, 10000);
    for (int n = 0; !stop; ++n) {
      // Each save inserts 300 rows, deletes 250 random ones and writes the loop number into the
      // marker, all in one immediate transaction.
      const QString sql = QStringLiteral(
                              "begin immediate;"
                              "with recursive k(i) as (select 1 union all select i+1 from k where i<300) "
                              "insert into filler select hex(randomblob(200)) from k;"
                              "delete from filler where rowid in (select rowid from filler order by random() limit 250);"
                              "update params set b='%1' where a='8';"
                              "commit;")
                              .arg(n);
      if (sqlite3_exec(w, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        ++saves;
      else
        sqlite3_exec(w, "rollback", nullptr, nullptr, nullptr);
    }
    sqlite3_close(w);
  });

  QStringList made;
  const int savesBefore = saves;
  for (int i = 0; i < 12; ++i) {
    const QString bak = root + QStringLiteral("/bk/jjgz%1.bak").arg(i);
    const Archive::Result r = Archive::writeBackup(db, bak);
    // A backup may fail while the writer holds the database, but then it must leave no file.
    if (r.ok)
      made << bak;
    else
      EXPECT_FALSE(QFileInfo::exists(bak)) << r.error.toStdString();
  }
  // Taken before the writer stops, so only saves made while the backups ran are counted.
  const int savesDuring = saves - savesBefore;
  stop = true;
  writer.join();
  // More than 12 saves means more than one per backup on average.
  EXPECT_GT(savesDuring, 12) << "the other program hardly saved";
  ASSERT_FALSE(made.isEmpty());

  for (const QString& bak : made) {
    SCOPED_TRACE(bak.toStdString());
    const QString unpacked = root + "/check.mdb";
    writeFile(unpacked, run("unzip", {"-p", bak, "zt000.mdb"}));
    // The sqlite3 tool prints "ok" when the unpacked copy passes integrity_check.
    EXPECT_EQ(QString(run("sqlite3", {unpacked, "pragma integrity_check"})).trimmed(), "ok");
    const Archive::Result rr = Archive::restore(bak, db);
    EXPECT_TRUE(rr.ok) << rr.error.toStdString();
  }
}

TEST_F(ArchiveTest, ArchivesFromOtherZipToolsRestore) {
  // The zip command, with the database inside a folder of the archive.
  const QString other = root + "/other/backup";
  QDir(root).mkpath("other/backup");
  makeDatabase(other + "/zt000.mdb", "from zip");
  // Run from root/other with -r, so the entry is stored as "backup/zt000.mdb".
  run("zip", {"-q", "-r", root + "/bk/tool.bak", "backup"}, root + "/other");
  ASSERT_TRUE(run("unzip", {"-Z1", root + "/bk/tool.bak"}).contains("backup/zt000.mdb"));

  // The database is found by its file name inside the archive's folder.
  const Archive::Result r = Archive::restore(root + "/bk/tool.bak", db);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(marker(db), "from zip");
  EXPECT_EQ(marker(r.keptAs), "current");
  // Nothing is recreated from the archive's folders.
  EXPECT_FALSE(QFileInfo::exists(root + "/prog/data/backup"));
}

TEST_F(ArchiveTest, RestoreTwiceInOneSecondKeepsBothOldFiles) {
  const QString bak = root + "/bk/a.bak";
  makeDatabase(root + "/zt000.mdb", "archived");
  // -j stores the file without its folder.
  run("zip", {"-q", "-j", bak, root + "/zt000.mdb"});
  ASSERT_TRUE(Archive::restore(bak, db).ok);
  makeDatabase(db, "second");
  const Archive::Result r = Archive::restore(bak, db);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  // The second restore kept the "second" data as a new file instead of writing over the first kept
  // copy.
  EXPECT_EQ(marker(r.keptAs), "second");
  // The database and two kept copies.
  EXPECT_EQ(dataFiles().size(), 3) << dataFiles().join(' ').toStdString();
}

TEST_F(ArchiveTest, StaleJournalMovesWithTheReplacedFile) {
  // A journal left beside the old file must never be applied to the new one.
  writeFile(db + "-journal", "old journal");
  const QString bak = root + "/bk/a.bak";
  makeDatabase(root + "/zt000.mdb", "archived");
  run("zip", {"-q", "-j", bak, root + "/zt000.mdb"});
  const Archive::Result r = Archive::restore(bak, db);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(db + "-journal"));
  // The journal is renamed together with the replaced file.
  EXPECT_EQ(readFile(r.keptAs + "-journal"), "old journal");
  EXPECT_EQ(marker(db), "archived");
}

// One refused case: what names the test, make writes the archive at bak, and reasonPart must
// appear in the error text.
struct BadArchive {
  const char* what;
  std::function<void(const QString& root, const QString& bak)> make;
  const char* reasonPart;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const BadArchive& b, std::ostream* os) { *os << b.what; }

class RefusedArchive : public ArchiveTest, public ::testing::WithParamInterface<BadArchive> {};

TEST_P(RefusedArchive, IsRefusedWithAReasonAndTheDataUntouched) {
  const QString bak = root + "/bk/bad.bak";
  // The archive is made before the data is read, so the state compared is the one restore meets.
  GetParam().make(root, bak);
  const QByteArray before = readFile(db);
  const QStringList filesBefore = dataFiles();

  const Archive::Result r = Archive::restore(bak, db);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(QString::fromUtf8(GetParam().reasonPart))) << r.error.toStdString();
  EXPECT_EQ(readFile(db), before);
  EXPECT_EQ(dataFiles(), filesBefore);
  // The "../zt000.mdb" entry would land here if it were extracted.
  EXPECT_FALSE(QFileInfo::exists(root + "/prog/zt000.mdb"));
  EXPECT_EQ(marker(db), "current");
}

// Writes a good database with the required tables to root/valid.mdb and returns its bytes; the
// file stays.
QByteArray validDatabase(const QString& root, const QString& mark) {
  const QString f = root + "/valid.mdb";
  makeDatabase(f, mark);
  return readFile(f);
}

const BadArchive kBad[] = {
    {"TextFileNamedLikeTheDatabase",
     [](const QString&, const QString& bak) { makeZip(bak, {{"zt000.mdb", "just some text\n"}}); }, "不是数据库文件"},
    {"EntryClimbingOutOfItsFolder",
     [](const QString& root, const QString& bak) { makeZip(bak, {{"../zt000.mdb", validDatabase(root, "evil")}}); },
     "路径不安全"},
    {"TruncatedArchive",
     [](const QString& root, const QString& bak) {
       // A complete zip is made beside the archive, then only its first half is written as the
       // archive.
       const QString full = root + "/bk/full.zip";
       makeZip(full, {{"zt000.mdb", validDatabase(root, "cut")}});
       const QByteArray bytes = readFile(full);
       QFile::remove(full);
       writeFile(bak, bytes.left(bytes.size() / 2));
     },
     "zip"},
    {"EmptyFile", [](const QString&, const QString& bak) { writeFile(bak, {}); }, "zip"},
    {"EmptyZip",
     [](const QString&, const QString& bak) { writeFile(bak, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')); },
     "没有 zt000.mdb"},
    {"NotAZipAtAll", [](const QString&, const QString& bak) { writeFile(bak, QByteArray(4096, 'x')); }, "zip"},
    {"ZipWithoutTheDatabase",
     [](const QString& root, const QString& bak) { makeZip(bak, {{"other.mdb", validDatabase(root, "x")}}); },
     "没有 zt000.mdb"},
    {"ForeignDatabase",
     [](const QString& root, const QString& bak) {
       const QString f = root + "/foreign.mdb";
       // Only params and customers, so the required tables are missing; "缺少数据表" means missing data
       // tables.
       makeDatabase(f, "foreign", {"params", "customers"});
       makeZip(bak, {{"zt000.mdb", readFile(f)}});
     },
     "缺少数据表"},
    {"DamagedDatabasePages",
     [](const QString& root, const QString& bak) {
       QByteArray bytes = validDatabase(root, "damaged");
       // Same damage as in the backup case, but packed in a sound zip, so it is the database check
       // that refuses it; "已损坏" means damaged.
       for (int i = 4096 * 3; i < 4096 * 6; ++i) bytes[i] = char(i * 7);
       makeZip(bak, {{"zt000.mdb", bytes}});
     },
     "已损坏"},
    {"DamagedCompressedData",
     [](const QString& root, const QString& bak) {
       makeZip(bak, {{"zt000.mdb", validDatabase(root, "crc")}});
       QByteArray bytes = readFile(bak);
       // Bytes 200 to 399 lie past the entry's short local header, inside its compressed data;
       // "损坏" is expected.
       for (int i = 200; i < 400; ++i) bytes[i] = char(bytes[i] ^ 0x5a);
       writeFile(bak, bytes);
     },
     "损坏"},
};

// Each case's test is named after its what field.
INSTANTIATE_TEST_SUITE_P(Archive, RefusedArchive, ::testing::ValuesIn(kBad),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

TEST_F(ArchiveTest, EntryLargerThanTheFreeDiskIsRefused) {
  const QString bak = root + "/bk/a.bak";
  // The archive is made with the real free space check.
  ASSERT_TRUE(Archive::writeBackup(db, bak).ok);
  // A new database with the same marker, so the file can be compared byte by byte after the
  // refused restore.
  makeDatabase(db, "current");
  const QByteArray before = readFile(db);
  // Reports 4096 bytes free, less than the entry needs; "磁盘空间不足" means not enough disk space.
  Archive::setFreeSpaceProbe([](const QString&) { return qint64(4096); });
  const Archive::Result r = Archive::restore(bak, db);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains("磁盘空间不足")) << r.error.toStdString();
  EXPECT_EQ(readFile(db), before);
  // Only the database: no kept copy and no partial file.
  EXPECT_EQ(dataFiles(), QStringList{"zt000.mdb"});
}

}  // namespace
