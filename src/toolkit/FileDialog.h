#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// File and folder choosers. Filters are Qt's form: "Excel 工作簿 (*.xlsx)".
namespace FileDialog {

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);

// Every export asks through these: the chooser starts in the folder last used
// for that kind of file (config.ini, section "LastDir", key = kind; the
// user's documents folder at first) and proposes a name that says what the
// file holds. The folder of a confirmed choice is remembered. The file name
// gets the filter's extension when it lacks it. Empty when cancelled.
QString getExportFileName(QWidget* parent, const QString& kind, const QString& proposedName,
                          const QString& filter);
// The chooser of a file to read, starting in the folder last used for that
// kind of file; the folder of a confirmed choice is remembered.
QString getImportFileName(QWidget* parent, const QString& kind, const QString& caption, const QString& filter);
QString getExportFolder(QWidget* parent, const QString& kind, const QString& caption);
QString lastFolder(const QString& kind);
// A name safe to use as a file name: characters that cannot stand in one
// become "_".
QString safeFileName(const QString& name);
// Writes a file through a temporary one beside it, so that a failure leaves
// an existing file as it was; write gets the temporary path. The file is
// private to the user, as the temporary one is. False with the reason.
bool replaceFile(const QString& path, const std::function<bool(const QString& tmpPath, QString* error)>& write,
                 QString* error = nullptr);
// The short message after a successful export, naming the file.
void exported(QWidget* parent, const QString& path, const QString& more = QString());

// Test seam: while a Script lives, no chooser is shown; each call is recorded
// and answered with the next scripted path (empty = cancelled).
class Script {
 public:
  struct Call {
    QString kind;  // "save", "open" or "folder"
    QString caption, dir, filter;
  };
  Script();
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;
  Script& answer(const QString& path) {
    answers.append(path);
    return *this;
  }
  QStringList answers;
  QList<Call> calls;
};

}  // namespace FileDialog
