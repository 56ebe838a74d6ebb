#pragma once
#include <QApplication>
#include <functional>

// The program's application object: Chinese translations of Qt's own
// dialogs, the "宋体" face (or the installed Song-style face standing in for
// it), and a general error box for errors no window handled.
class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Told of every error that reached notify(): each is a handler that should
  // have caught it at its own boundary. The test suite fails on it.
  static inline std::function<void(QObject* receiver)> onEscapedError;

  static void setUpLook();
};

// The family that stands for "宋体" on this machine.
QString songFamily();

