/*
 * Wraps Qt's file and folder choosers so that a live Script can answer them instead, and builds
 * the export and import choosers on them. Each chooser starts in the folder stored under LastDir
 * for its kind, falls back to the documents folder and then home, and stores the folder of a
 * confirmed choice. replaceFile writes through a temporary file beside the target and renames it
 * over the target only after the writer succeeds. exported then shows the message naming the
 * written file.
 */
#include "toolkit/FileDialog.h"

#include <cstdio>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "common/MyFun.h"
#include "toolkit/MsgBox.h"

namespace FileDialog {
namespace {
// One slot shared by every call; a Script's constructor fills it and its destructor clears it only
// while it still points at that Script, so the newest Script wins.
Script*& script() {
  static Script* s = nullptr;
  return s;
}
// With a Script registered, records the call and answers with the next queued path; an exhausted
// queue answers empty, which every caller treats as cancelled.
bool scripted(const QString& kind, const QString& caption, const QString& dir, const QString& filter,
              QString* result) {
  Script* s = script();
  if (!s) return false;
  s->calls.append({kind, caption, dir, filter});
  *result = s->answers.isEmpty() ? QString() : s->answers.takeFirst();
  return true;
}

const QString kSection = QStringLiteral("LastDir");

void remember(const QString& kind, const QString& folder) {
  try {
    MyFun::writeIni(kSection, kind, QDir::cleanPath(folder));
  } catch (const std::exception&) {
    // Not remembering a folder is no reason to spoil the export.
  }
}

// "Excel 工作簿 (*.xlsx)" -> ".xlsx"
QString extensionOf(const QString& filter) {
  // Takes the first *.ext of the filter: "(*.xlsx *.csv)" yields ".xlsx", and a filter without a
  // pattern yields empty, so nothing is appended.
  static const QRegularExpression re(QStringLiteral("\\*(\\.[A-Za-z0-9]+)"));
  const auto m = re.match(filter);
  return m.hasMatch() ? m.captured(1) : QString();
}
}  // namespace

Script::Script() { script() = this; }
Script::~Script() {
  if (script() == this) script() = nullptr;
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
  QString r;
  if (scripted("save", caption, dir, filter, &r)) return r;
  // DontConfirmOverwrite: the dialog asks no overwrite question of its own.
  return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
  QString r;
  if (scripted("open", caption, dir, filter, &r)) return r;
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
  QString r;
  if (scripted("folder", caption, dir, QString(), &r)) return r;
  return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString lastFolder(const QString& kind) {
  const QString saved = MyFun::readIni(kSection, kind);
  // A stored folder that no longer exists is passed over rather than handed to the chooser.
  if (!saved.isEmpty() && QFileInfo(saved).isDir()) return saved;
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!docs.isEmpty() && QFileInfo(docs).isDir()) return docs;
  return QDir::homePath();
}

QString safeFileName(const QString& name) {
  // Slashes, backslashes, the characters : * ? " < > | and control characters each become one "_",
  // so "A/B:C" gives "A_B_C"; surrounding spaces are then trimmed.
  static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
  QString out = name;
  out.replace(bad, QStringLiteral("_"));
  return out.trimmed();
}

QString getExportFileName(QWidget* parent, const QString& kind, const QString& proposedName,
                          const QString& filter) {
  const QString start = QDir(lastFolder(kind)).filePath(safeFileName(proposedName));
  QString path = getSaveFileName(parent, QStringLiteral("导出"), start, filter);
  if (path.isEmpty()) return path;
  const QString ext = extensionOf(filter);
  // Example: with the filter "Excel 工作簿 (*.xlsx)", a typed "report" becomes "report.xlsx", while
  // "report.xlsx" stays as it is.
  if (!ext.isEmpty() && !path.endsWith(ext)) path += ext;
  remember(kind, QFileInfo(path).absolutePath());
  return path;
}

QString getImportFileName(QWidget* parent, const QString& kind, const QString& caption, const QString& filter) {
  const QString path = getOpenFileName(parent, caption, lastFolder(kind), filter);
  if (!path.isEmpty()) remember(kind, QFileInfo(path).absolutePath());
  return path;
}

QString getExportFolder(QWidget* parent, const QString& kind, const QString& caption) {
  const QString folder = getExistingDirectory(parent, caption, lastFolder(kind));
  if (!folder.isEmpty()) remember(kind, folder);
  return folder;
}

bool replaceFile(const QString& path, const std::function<bool(const QString& tmpPath, QString* error)>& write,
                 QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QFileInfo target(path);
  // Qt replaces XXXXXX with a unique suffix; creating the file in the target's own folder keeps
  // the later rename within one file system.
  QTemporaryFile tmp(target.absolutePath() + "/" + target.fileName() + ".XXXXXX");
  if (!tmp.open()) return fail(tmp.errorString());
  const QString tmpPath = tmp.fileName();
  // Closed and kept so the writer can open it by path; from here on each failure path removes it
  // itself.
  tmp.close();
  tmp.setAutoRemove(false);
  QString why;
  if (!write(tmpPath, &why)) {
    QFile::remove(tmpPath);
    return fail(why);
  }
  // One rename(2) replaces the old file: there is no moment without either.
  if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(path).constData()) != 0) {
    QFile::remove(tmpPath);
    return fail(QStringLiteral("无法写入 %1").arg(path));
  }
  return true;
}

void exported(QWidget* parent, const QString& path, const QString& more) {
  QString text = QStringLiteral("已导出到：") + QDir::toNativeSeparators(path);
  if (!more.isEmpty()) text += QStringLiteral("\n\n") + more;
  MsgBox::info(text, QStringLiteral("提示"), parent);
}

}  // namespace FileDialog
