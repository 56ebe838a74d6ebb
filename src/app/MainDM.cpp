#include "app/MainDM.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUrl>

#include "app/Login.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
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
}  // namespace

TdmMain::TdmMain() {
  setObjectName("dmMain");
  current() = this;
}

TdmMain::~TdmMain() {
  stop();
  if (current() == this) current() = nullptr;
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

bool TdmMain::start() {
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
