/*
 * Sends every message through show, which either opens a modal QMessageBox owned by the given
 * window (or the active one), or, while a Recorder is registered, records the message and returns
 * a scripted answer instead. A Recorder registers itself in a function-local static pointer when
 * constructed and clears it when destroyed, so tests need no hooks beyond creating one.
 */
#include "toolkit/MsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace MsgBox {
namespace {
Recorder*& recorder() {
  static Recorder* r = nullptr;
  return r;
}

QWidget* ownerOf(QWidget* parent) { return parent ? parent : QApplication::activeWindow(); }

Answer show(const Message& m, QMessageBox::StandardButtons buttons, QWidget* parent) {
  if (Recorder* r = recorder()) {
    r->shown.append(m);
    // Error and information messages answer Yes without using up a scripted answer, so a script
    // needs entries only for questions.
    if (m.icon != Icon::Question) return Answer::Yes;
    return r->answers.isEmpty() ? r->defaultAnswer : r->answers.takeFirst();
  }
  QMessageBox box(ownerOf(parent));
  box.setWindowTitle(m.caption);
  box.setText(m.text);
  box.setIcon(m.icon == Icon::Question ? QMessageBox::Question
              : m.icon == Icon::Error  ? QMessageBox::Critical
                                       : QMessageBox::Information);
  box.setStandardButtons(buttons);
  if (m.icon == Icon::Question)
    box.setDefaultButton(m.defaultButton == Answer::No       ? QMessageBox::No
                         : m.defaultButton == Answer::Cancel ? QMessageBox::Cancel
                                                             : QMessageBox::Yes);
  int pressed = box.exec();
  // Ok from error and information boxes counts as Yes; any other result, such as Cancel, counts as
  // Cancel.
  if (pressed == QMessageBox::Yes || pressed == QMessageBox::Ok) return Answer::Yes;
  if (pressed == QMessageBox::No) return Answer::No;
  return Answer::Cancel;
}
}  // namespace

Recorder::Recorder() { recorder() = this; }
Recorder::~Recorder() {
  // A later Recorder may have taken over the pointer; only the one still registered clears it.
  if (recorder() == this) recorder() = nullptr;
}

QStringList Recorder::texts() const {
  QStringList t;
  for (const Message& m : shown) t << m.text;
  return t;
}

bool ask(const QString& text, QWidget* parent, Answer defaultButton) {
  return show({QStringLiteral("询问"), text, Icon::Question, defaultButton}, QMessageBox::Yes | QMessageBox::No,
              parent) == Answer::Yes;
}

Answer askYesNoCancel(const QString& text, QWidget* parent) {
  return show({QStringLiteral("询问"), text, Icon::Question},
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
}

void error(const QString& text, const QString& caption, QWidget* parent) {
  show({caption, text, Icon::Error}, QMessageBox::Ok, parent);
}

void info(const QString& text, const QString& caption, QWidget* parent) {
  show({caption, text, Icon::Information}, QMessageBox::Ok, parent);
}

}  // namespace MsgBox
