#pragma once
#include <QObject>
#include <functional>

class QWidget;

// The boundary of a slot: no exception leaves it into Qt. An error the work
// meets (a refusal of the store, a text that is not a number, running out of
// memory) is shown over the window as "错误", in words for the clerk.
namespace Guard {

// Runs the work; false when it ended in an error that was shown.
bool run(QWidget* parent, const std::function<void()>& work);

// Connects a signal to a window's own slot through run().
template <class Sender, class Signal, class Window>
QMetaObject::Connection connect(Sender* sender, Signal signal, Window* window, void (Window::*slot)()) {
  return QObject::connect(sender, signal, window, [window, slot] { run(window, [&] { (window->*slot)(); }); });
}

}  // namespace Guard
