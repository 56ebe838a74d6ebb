#include "app/MainDM.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUrl>

#include "app/Login.h"
#include "app/Session.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "store/DBFun.h"
#include "store/DbCheck.h"
#include "store/Schema.h"
#include "toolkit/MsgBox.h"

namespace {
TdmMain*& current() {
  static TdmMain* dm = nullptr;
  return dm;
}

bool& openReadOnly() {
  static bool on = false;
  return on;
}

// Copied whole under a temporary name first, so an interrupted first start
// never leaves half a database that the next start would take for the
// user's. The new file is as private as the umask makes it.
void copyWhole(const QString& from, const QString& to) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("找不到 %1").arg(QDir::toNativeSeparators(from)).toStdString());
  const QString part = to + ".part";
  QFile out(part);
  bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(in.readAll()) == in.size();
  out.close();
  ok = ok && out.error() == QFileDevice::NoError && QFile::rename(part, to);
  if (!ok) {
    QFile::remove(part);
    throw std::runtime_error(QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(to)).toStdString());
  }
}
}  // namespace

TdmMain::TdmMain() {
  setObjectName("dmMain");
  current() = this;
  DBFun::setContext({[this]() -> Query& { return qryExec3; }, Session::bizQDate, Session::operName, Session::isAdmin});
}

TdmMain::~TdmMain() {
  stop();
  if (current() == this) {
    current() = nullptr;
    DBFun::setContext({});
  }
}

TdmMain* TdmMain::instance() {
  if (!current()) new TdmMain;
  return current();
}

TdmMain* dmMain() { return TdmMain::instance(); }
Connection& db() { return dmMain()->conZt; }

QString TdmMain::databasePath() { return MyFun::programDir() + "data/zt000.mdb"; }

void TdmMain::makeFilesPrivate() {
  const mode_t user = ::umask(077);
  ::umask(user | 077);
}

void TdmMain::setOpenReadOnly(bool on) { openReadOnly() = on; }

// Data written before files were made private (an install, an older
// version, a copied database) loses what others could read or write. Only
// narrowed, never widened; files of another owner are left alone.
void TdmMain::makeDataPrivate() {
  const QString dir = MyFun::programDir();
  for (const QString& p : {dir + "data", databasePath(), dir + "config.ini"}) {
    struct stat st;
    const QByteArray name = QFile::encodeName(p);
    if (::stat(name.constData(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077))
      ::chmod(name.constData(), st.st_mode & 07700);
  }
}

bool TdmMain::connect() {
  conZt.close();
  const QString path = databasePath();
  QString why = DbCheck::problem(path);
  if (why.isEmpty()) {
    try {
      conZt.open(openReadOnly() ? "file:" + QString::fromUtf8(QUrl::toPercentEncoding(path, "/")) + "?mode=ro" : path,
                 false);
    } catch (const StoreError& e) {
      why = ErrorText::of(e);
    }
  }
  if (!why.isEmpty()) {
    MsgBox::error(QStringLiteral("连接数据库库失败(") + why + ")");
    return false;
  }
  Schema::upgrade(conZt);
  return true;
}

bool TdmMain::isReadOnly() const {
  if (conZt.isOpen() && sqlite3_db_readonly(conZt.handle(), "main") == 1) return true;
  // SQLite writes its journal beside the database: the folder must take new files.
  const QByteArray folder = QFile::encodeName(QFileInfo(databasePath()).absolutePath());
  return ::access(folder.constData(), W_OK) != 0;
}

// A lock file beside the database, held for the whole run. A lock left by a
// copy that crashed names a process that no longer runs and is taken over.
bool TdmMain::lockDatabase() {
  auto lock = std::make_unique<QLockFile>(databasePath() + ".lock");
  lock->setStaleLockTime(0);  // only a dead owner makes a lock stale, never its age
  if (!lock->tryLock(0)) {
    if (lock->error() == QLockFile::LockFailedError) {
      MsgBox::error(QStringLiteral("数据库正在被另一个程序使用，请先关闭它"));
      return false;
    }
    // A folder that takes no lock file takes no changes either; that is
    // said once the database is open.
    return true;
  }
  lock_ = std::move(lock);
  return true;
}

bool TdmMain::prepareUserData() {
  if (!MyFun::programDirIsPerUser() || QFileInfo::exists(databasePath())) return true;
  const QString dir = MyFun::programDir();
  const QString shipped = MyFun::shippedDir();
  try {
    for (const QString& folder : {dir + "data", dir + "rep"})
      if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(folder)).toStdString());
    // a layout the user kept (or removed on purpose, with the database) stays as it is
    if (!QFileInfo::exists(dir + "rep/gzbar.frf")) copyWhole(shipped + "rep/gzbar.frf", dir + "rep/gzbar.frf");
    copyWhole(shipped + "data/zt000.mdb", databasePath());
  } catch (const std::exception& e) {
    MsgBox::error(QStringLiteral("无法建立数据文件夹(") + ErrorText::of(e) + ")");
    return false;
  }
  MsgBox::info(QStringLiteral("这是第一次启动。您的工资数据保存在：\n") + QDir::toNativeSeparators(dir) +
               QStringLiteral("\n请定期用【系统维护】→ 数据备份 做备份。"));
  return true;
}

bool TdmMain::start() {
  if (!prepareUserData()) return false;
  if (!lockDatabase()) return false;
  makeDataPrivate();
  if (!connect()) {
    stop();
    return false;
  }
  if (isReadOnly()) MsgBox::error(QStringLiteral("数据库为只读，不能保存任何修改"));
  TfrmLogin login;
  if (login.exec() != QDialog::Accepted) {
    stop();
    return false;
  }
  login.takeSession();
  return true;
}

void TdmMain::stop() {
  qryExec.close();
  qryExec2.close();
  qryExec3.close();
  conZt.close();
  lock_.reset();
}
