#pragma once
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>

// A pick-only list whose drop-down is as wide as its longest entry (plus room
// for the scroll bar) when that entry does not fit the list itself.
//
// Typing picks the entry whose code or name begins with what was typed
// ("01" or "车" for "[01]车工"), as a choice by the user does.
class WideCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit WideCombo(QWidget* parent = nullptr) : QComboBox(parent) {}

  int popupWidth() const {
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = qMax(widest, fontMetrics().horizontalAdvance(itemText(i)));
    return widest > width() ? widest + 80 : width();
  }

  void showPopup() override {
    view()->setMinimumWidth(popupWidth());
    QComboBox::showPopup();
  }

  // The first entry "[code]name" whose code or name begins with the text; -1 for none.
  int entryFor(const QString& typed) const {
    for (int i = 0; i < count(); ++i) {
      const QString entry = itemText(i);
      int close = entry.indexOf(']');
      if (entry.startsWith('[') && close > 0 && entry.mid(1, close - 1).startsWith(typed, Qt::CaseInsensitive))
        return i;
    }
    for (int i = 0; i < count(); ++i) {
      const QString entry = itemText(i);
      if (entry.mid(entry.indexOf(']') + 1).startsWith(typed, Qt::CaseInsensitive)) return i;
    }
    return -1;
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const QString text = event->text();
    const bool typing = !isEditable() && !text.isEmpty() && text.at(0).isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!typing) {
      QComboBox::keyPressEvent(event);
      return;
    }
    if (!typedSince_.isValid() || typedSince_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
    typedSince_.start();
    typed_ += text;
    int i = entryFor(typed_);
    if (i < 0) {
      typed_ = text;  // a fresh start with this key
      i = entryFor(typed_);
    }
    if (i >= 0 && i != currentIndex()) {
      setCurrentIndex(i);
      emit activated(i);
    }
  }

 private:
  QString typed_;
  QElapsedTimer typedSince_;
};
