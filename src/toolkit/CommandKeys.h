#pragma once
#include <QKeySequence>
#include <QString>
#include <QVector>

class QToolBar;
class QWidget;

// The keys of the child windows' commands. A command is known by the object
// name of its toolbar action or button, which is the same in every window
// ("btnAppend" is 增加 wherever it stands), so one table serves them all.
namespace CommandKeys {

struct Entry {
  const char* objectName;
  QKeySequence key;
};

const QVector<Entry>& table();
QKeySequence keyFor(const QString& objectName);  // empty for a command without a key

// Gives every toolbar action and push button of the window that names a
// command its key, active while the focus is inside the window, and adds the
// key to its tooltip. A disabled or hidden command stays deaf to its key.
// ownBar: the window's toolbar where it stands elsewhere (the tool area).
void bind(QWidget* window, QToolBar* ownBar = nullptr);

}  // namespace CommandKeys
