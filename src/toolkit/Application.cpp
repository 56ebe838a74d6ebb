#include "toolkit/Application.h"

#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>
#include <exception>

#include "toolkit/Guard.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The name alone is the title: an explicit display name would be appended
  // to every window caption on X11.
  setApplicationName(QStringLiteral("青禾工资管理系统"));
  setUpLook();
}

void Application::setUpLook() {
  static QTranslator* qtbase = nullptr;
  if (!qtbase) {
    qtbase = new QTranslator(qApp);
    if (qtbase->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(qtbase);
  }
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QFont font(songFamily(), 10);
  QApplication::setFont(font);
}

// The last boundary, for an event handler of Qt's own that met an error;
// the program's slots catch theirs through Guard.
bool Application::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  Guard::run(nullptr, [&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

QString songFamily() {
  static QString face;
  if (!face.isEmpty()) return face;
  const QStringList families = QFontDatabase::families();
  face = QStringLiteral("宋体");
  if (!families.contains(face)) {
    for (const QString& f : {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                             QStringLiteral("AR PL SungtiL GB"), QStringLiteral("Noto Serif CJK SC")}) {
      if (families.contains(f)) {
        face = f;
        break;
      }
    }
  }
  return face;
}
