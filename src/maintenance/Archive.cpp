/*
 * Backs up and restores the SQLite database through zip archives, using libzip. writeBackup first
 * takes a checked copy of the database at one moment through snapshot, into a hidden temporary
 * file beside the target. It zips that copy as the single entry under a .part name, syncs it and
 * renames it over the target. restore finds the entry by its last path part, checks free space,
 * extracts and checks it in the database folder, then keeps the current file under safetyCopyName
 * and renames the new one in, undoing the keep step if that rename fails. The free-space probe is
 * the only shared state.
 */
#include "maintenance/Archive.h"

#include "common/ErrorText.h"
#include "store/DbCheck.h"
#include "store/Schema.h"

#include <sqlite3.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Archive {
namespace {

// A function-local static, so the probe exists on first use; it stays empty until
// setFreeSpaceProbe fills it.
FreeSpaceProbe& freeSpaceProbe() {
  static FreeSpaceProbe probe;
  return probe;
}

// Returns the test probe's answer when one is set. Otherwise it returns the file system's
// available bytes, or -1 when Qt cannot read dir, which restore treats as unknown and does not
// refuse on.
qint64 freeBytes(const QString& dir) {
  if (freeSpaceProbe()) return freeSpaceProbe()(dir);
  QStorageInfo info(dir);
  return info.isValid() ? info.bytesAvailable() : -1;
}

// What libzip reports, in words for the clerk.
QString zipErrorText(zip_error_t* e) {
  // Several libzip codes that mean the same to the user share one message, so a non-zip,
  // inconsistent or short file all read alike.
  switch (zip_error_code_zip(e)) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
      return QStringLiteral("文件不是zip压缩格式，或已损坏");
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return QStringLiteral("压缩数据已损坏");
    case ZIP_ER_MEMORY:
      return QStringLiteral("内存不足");
    case ZIP_ER_NOENT:
      return QStringLiteral("文件不存在");
    case ZIP_ER_EXISTS:
      return QStringLiteral("文件已存在");
    case ZIP_ER_RDONLY:
      return QStringLiteral("文件为只读");
    default:
      break;
  }
  // Any other code that carries an errno is described by the system's text; anything left shows
  // the bare libzip number.
  if (zip_error_system_type(e) == ZIP_ET_SYS) return ErrorText::ofSystem(zip_error_code_system(e));
  return QStringLiteral("压缩文件出错（代码 %1）").arg(zip_error_code_zip(e));
}

// zip_open reports failure only as an int, so the int is wrapped in a zip_error_t to reuse
// zipErrorText and released again with zip_error_fini.
QString zipCodeText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  QString text = zipErrorText(&e);
  zip_error_fini(&e);
  return text;
}

QString zipText(zip_t* za) { return zipErrorText(zip_get_error(za)); }

// Paths go to libzip, SQLite and the C library in the file system's encoding, not as the QString's
// UTF-8.
QByteArray path(const QString& p) { return QFile::encodeName(p); }

// The data must be on the disk before a rename makes it the real file.
bool syncFile(const QString& file) {
  // A read-only descriptor still serves fsync. Returns false on open or sync failure, so the
  // caller never renames an unsynced file into place.
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return ::fsync(f.handle()) == 0;
}

// Flushes the directory entry so a rename just made survives a crash; failures are ignored because
// the file itself is already in place.
void syncDir(const QString& dir) {
  QFile d(dir);
  if (d.open(QIODevice::ReadOnly)) ::fsync(d.handle());
}

// zip_discard frees an archive without writing it, so an early return leaves no half-built zip.
// The success paths call zip_close themselves and then release the pointer.
struct ZipDiscard {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

struct SqliteClose {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// How long a copy waits for another program's save to finish.
constexpr int kBusyMs = 5000;
// The part of the progress bar that the copy and its check take.
constexpr int kSnapshotShare = 30;

// Local time to the second; two calls in the same second give the same text, which safetyCopyName
// resolves by adding a number.
QString stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")); }

// SQLite keeps a rollback journal or write-ahead log beside the database;
// they belong to the file they were written for and move with it.
const char* const kSidecars[] = {"-journal", "-wal", "-shm"};

}  // namespace

QString backupFileName(const QDateTime& when) {
  return QStringLiteral("jjgz") + when.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".bak");
}

const QStringList& requiredTables() { return Schema::tableNames(); }

void setFreeSpaceProbe(FreeSpaceProbe probe) { freeSpaceProbe() = std::move(probe); }

Result writeBackup(const QString& database, const QString& target, const Progress& progress) {
  Result r;
  if (!QFileInfo(database).isFile()) {
    r.error = QStringLiteral("数据库文件不存在：") + QDir::toNativeSeparators(database);
    return r;
  }
  // The archive is built under target.part. A leftover from an interrupted run is removed first,
  // and ZIP_TRUNCATE empties it as well.
  const QString part = target + QStringLiteral(".part");
  QFile::remove(part);

  // The archive holds a checked copy taken at one moment, never the live file.
  QTemporaryFile copyFile(QFileInfo(target).absolutePath() + QStringLiteral("/.zt000-XXXXXX.mdb"));
  // QTemporaryFile picks a unique name in the target's folder. It is closed at once so SQLite can
  // open it by name, and the copy is removed when writeBackup returns, whether it failed or not.
  if (!copyFile.open()) {
    r.error = QStringLiteral("无法创建临时文件：") + ErrorText::ofSystem(errno);
    return r;
  }
  copyFile.close();
  const QString copy = copyFile.fileName();
  const Result taken = snapshot(database, copy);
  if (!taken.ok) {
    r.error = taken.error;
    return r;
  }
  // The snapshot counts as the first 30 percent; the zip's own progress fills the remaining 70.
  if (progress) progress(kSnapshotShare);

  int code = 0;
  ZipPtr za(zip_open(path(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!za) {
    r.error = QStringLiteral("无法创建备份文件：") + zipCodeText(code);
    return r;
  }
  // zip_source_file reads the copy only when zip_close runs, which is why the temporary copy must
  // still exist at zip_close.
  zip_source_t* src = zip_source_file(za.get(), path(copy).constData(), 0, -1);
  if (!src) {
    r.error = QStringLiteral("无法读取数据库文件：") + zipText(za.get());
    return r;
  }
  // On failure zip_file_add does not take the source, so it is freed here; on success the archive
  // owns it.
  const zip_int64_t idx = zip_file_add(za.get(), kEntryName, src, ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    zip_source_free(src);
    r.error = zipText(za.get());
    return r;
  }
  if (zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 6) != 0) {
    r.error = zipText(za.get());
    return r;
  }
  // Inside libzip the callback outlives this call, so the Progress is copied to the heap and
  // deleted by the second lambda. For example, done 0.5 gives 30 + int(0.5*70+0.5) = 65.
  if (progress) {
    auto* state = new Progress(progress);
    zip_register_progress_callback_with_state(
        za.get(), 0.01,
        [](zip_t*, double done, void* ud) {
          (*static_cast<Progress*>(ud))(kSnapshotShare + static_cast<int>(done * (100 - kSnapshotShare) + 0.5));
        },
        [](void* ud) { delete static_cast<Progress*>(ud); }, state);
  }
  // zip_close does the compression and the writing. On failure the archive is still open and za
  // discards it when it leaves scope, while the partial .part is removed.
  if (zip_close(za.get()) != 0) {
    r.error = QStringLiteral("写入备份文件失败：") + zipText(za.get());
    QFile::remove(part);
    return r;
  }
  za.release();  // zip_close freed it

  // The rename replaces the target in one step, so a .bak of that name is either the old file or
  // the complete new one.
  if (!syncFile(part) || std::rename(path(part).constData(), path(target).constData()) != 0) {
    r.error = QStringLiteral("写入备份文件失败：") + ErrorText::ofSystem(errno);
    QFile::remove(part);
    return r;
  }
  syncDir(QFileInfo(target).absolutePath());
  if (progress) progress(100);
  r.ok = true;
  r.files = 1;
  return r;
}

QString checkDatabase(const QString& file) { return DbCheck::problem(file, DbCheck::Depth::Full); }

// Tries base, then base-2, base-3 and so on. A name is skipped even when only its -journal exists,
// since restore moves sidecar files beside the kept copy.
QString safetyCopyName(const QString& database) {
  const QString base = database + QStringLiteral(".bak-") + stamp();
  QString name = base;
  for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + "-journal"); ++n)
    name = base + QStringLiteral("-%1").arg(n);
  return name;
}

Result snapshot(const QString& database, const QString& target) {
  Result r;
  if (!QFileInfo(database).isFile()) {
    r.error = QStringLiteral("数据库文件不存在：") + QDir::toNativeSeparators(database);
    return r;
  }
  // Every failure removes whatever may have been written at target, including a rollback journal
  // SQLite may leave beside it.
  auto fail = [&](const QString& why) {
    r.error = why;
    for (const char* s : {"", "-journal"}) QFile::remove(target + s);
    return r;
  };
  // Each handle is wrapped at once so it is closed on every path, and each open's error is then
  // read from the handle itself.
  sqlite3* rawSource = nullptr;
  sqlite3_open_v2(path(database).constData(), &rawSource, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, SqliteClose> source(rawSource);
  sqlite3* rawCopy = nullptr;
  sqlite3_open_v2(path(target).constData(), &rawCopy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, SqliteClose> copy(rawCopy);
  if (!source || sqlite3_errcode(source.get()) != SQLITE_OK)
    return fail(QStringLiteral("无法读取数据库：") + ErrorText::ofStore(sqlite3_errmsg(source.get())));
  if (!copy || sqlite3_errcode(copy.get()) != SQLITE_OK)
    return fail(QStringLiteral("无法创建文件：") + ErrorText::ofStore(sqlite3_errmsg(copy.get())));
  // Only the source waits for other writers; the copy is private to this call.
  sqlite3_busy_timeout(source.get(), kBusyMs);

  // All pages in one step: the source stays read-locked for the whole copy,
  // so a save of another program waits and the copy is of one moment.
  sqlite3_backup* b = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
  if (!b) return fail(QStringLiteral("无法读取数据库：") + ErrorText::ofStore(sqlite3_errmsg(copy.get())));
  int rc;
  // Up to 21 steps 250 ms apart, about five seconds beyond the busy timeout, before a held lock is
  // reported; any other result ends the loop at once.
  for (int tries = 0;; ++tries) {
    rc = sqlite3_backup_step(b, -1);
    if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || tries >= 20) break;
    sqlite3_sleep(250);
  }
  // Finish runs on every path to release the backup object; rc keeps the last step's result.
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    const QString why = rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                            ? QStringLiteral("数据库正被另一个程序长时间占用")
                            : ErrorText::ofStore(QString::fromUtf8(sqlite3_errstr(rc)));
    return fail(QStringLiteral("读取数据库失败：") + why);
  }
  // Both connections close before the check, so SQLite is done with the copy before DbCheck opens
  // it by name.
  source.reset();
  copy.reset();
  const QString why = DbCheck::problem(target, DbCheck::Depth::Full);
  if (!why.isEmpty()) return fail(why);
  if (!syncFile(target)) return fail(QStringLiteral("写入文件失败：") + ErrorText::ofSystem(errno));
  r.ok = true;
  r.files = 1;
  return r;
}

Result restore(const QString& archive, const QString& database, const Progress& progress) {
  Result r;
  auto fail = [&r](const QString& why) {
    r.error = why;
    return r;
  };
  if (!QFileInfo(archive).isFile()) return fail(QStringLiteral("文件不存在"));

  int code = 0;
  // ZIP_CHECKCONS makes libzip check the archive's consistency on open. The three codes tested
  // below get the same message that zipErrorText gives them.
  ZipPtr za(zip_open(path(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!za) {
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_EOF)
      return fail(QStringLiteral("文件不是zip压缩格式，或已损坏"));
    return fail(QStringLiteral("无法打开备份文件：") + zipCodeText(code));
  }

  // The entry is found by its plain name; folders stored in the archive do
  // not matter, but a name that climbs out of its folder is not trusted.
  zip_int64_t found = -1;
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  // The first entry whose last path part matches kEntryName, ignoring case and reading backslashes
  // as separators, wins. For example, backup\ZT000.MDB matches, while a/../zt000.mdb refuses the
  // whole archive.
  for (zip_int64_t i = 0; i < count && found < 0; ++i) {
    const char* raw = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!raw) continue;
    const QString name = QString::fromUtf8(raw).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.endsWith(QLatin1Char('/'))) continue;
    if (name.section(QLatin1Char('/'), -1).compare(QLatin1String(kEntryName), Qt::CaseInsensitive) != 0) continue;
    if (name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
      return fail(QStringLiteral("压缩文件中的路径不安全：") + name);
    found = i;
  }
  if (found < 0) return fail(QStringLiteral("压缩文件中没有 zt000.mdb"));

  zip_stat_t st;
  zip_stat_init(&st);
  // The size feeds the space check, the progress ratio and the completeness check; an empty entry
  // is refused before any file is made.
  if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(found), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    return fail(QStringLiteral("压缩文件已损坏：") + zipText(za.get()));
  if (st.size == 0) return fail(QStringLiteral("zt000.mdb 不是数据库文件"));

  const QString dataDir = QFileInfo(database).absolutePath();
  // One megabyte of headroom, rounded up for the message. For example, a 10 MB entry needs 11 MB
  // and is refused when 10 MB are free.
  const qint64 need = static_cast<qint64>(st.size) + 1024 * 1024;
  const qint64 avail = freeBytes(dataDir);
  if (avail >= 0 && avail < need)
    return fail(QStringLiteral("磁盘空间不足，需要 %1 MB，可用 %2 MB")
                    .arg((need + 1048575) / 1048576)
                    .arg(avail / 1048576));

  // Created in the database folder so the final rename stays on one file system; it is removed on
  // any return until setAutoRemove(false).
  QTemporaryFile tmp(dataDir + QStringLiteral("/zt000.mdb.restore-XXXXXX"));
  if (!tmp.open()) return fail(QStringLiteral("无法创建临时文件：") + ErrorText::ofSystem(errno));

  zip_file_t* zf = zip_fopen_index(za.get(), static_cast<zip_uint64_t>(found), 0);
  if (!zf) return fail(QStringLiteral("无法读取压缩文件中的 zt000.mdb：") + zipText(za.get()));
  QByteArray buf(256 * 1024, Qt::Uninitialized);
  zip_uint64_t done = 0;
  QString readError;
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buf.data(), static_cast<zip_uint64_t>(buf.size()));
    if (n < 0) {
      readError = QStringLiteral("压缩文件中的 zt000.mdb 已损坏：") + zipErrorText(zip_file_get_error(zf));
      break;
    }
    if (n == 0) break;
    if (tmp.write(buf.constData(), n) != n) {
      readError = QStringLiteral("写入临时文件失败：") + ErrorText::ofSystem(errno);
      break;
    }
    done += static_cast<zip_uint64_t>(n);
    // Extraction maps to 0–90 percent, and st.size is at least 1 here; 512 KiB done of 1 MiB gives
    // 45.
    if (progress) progress(static_cast<int>(done * 90 / st.size));
  }
  zip_fclose(zf);
  if (!readError.isEmpty()) return fail(readError);
  // Catches a short read that libzip did not flag, by comparing against the stated size.
  if (done != st.size) return fail(QStringLiteral("压缩文件中的 zt000.mdb 不完整"));
  if (!tmp.flush() || ::fsync(tmp.handle()) != 0)
    return fail(QStringLiteral("写入临时文件失败：") + ErrorText::ofSystem(errno));
  tmp.close();

  // The extracted file is checked only after it is synced and closed; the current database is
  // still untouched.
  const QString why = checkDatabase(tmp.fileName());
  if (!why.isEmpty()) return fail(why);
  if (progress) progress(95);

  // Keep the current file under a dated name. A hard link keeps it without
  // ever leaving the database name empty; the rename then swaps atomically.
  const QByteArray db = path(database);
  const bool hadDatabase = QFileInfo::exists(database);
  QString keep;
  bool linked = false;
  // If linking fails, the current file is renamed away instead. Journal and WAL files then follow
  // the kept name, and their rename results are not checked.
  if (hadDatabase) {
    keep = safetyCopyName(database);
    linked = ::link(db.constData(), path(keep).constData()) == 0;
    if (!linked && std::rename(db.constData(), path(keep).constData()) != 0)
      return fail(QStringLiteral("无法保留当前数据文件：") + ErrorText::ofSystem(errno));
    for (const char* s : kSidecars)
      if (QFileInfo::exists(database + s)) std::rename((db + s).constData(), (path(keep) + s).constData());
  }
  // If installing the new file fails, the sidecars go back, and the kept name is either unlinked
  // (the link left the original in place) or renamed back.
  if (std::rename(path(tmp.fileName()).constData(), db.constData()) != 0) {
    const QString err = ErrorText::ofSystem(errno);
    if (hadDatabase) {
      for (const char* s : kSidecars)
        if (QFileInfo::exists(keep + s)) std::rename((path(keep) + s).constData(), (db + s).constData());
      if (linked)
        ::unlink(path(keep).constData());
      else
        std::rename(path(keep).constData(), db.constData());
    }
    return fail(QStringLiteral("无法替换数据文件：") + err);
  }
  // After the rename the temporary name no longer exists, so auto-removal is turned off.
  tmp.setAutoRemove(false);
  syncDir(dataDir);
  if (progress) progress(100);
  r.ok = true;
  r.files = 1;
  // keptAs stays empty when there was no database to keep.
  r.keptAs = keep;
  return r;
}

}  // namespace Archive
