/*
 * Runs every test inside one Application, using the offscreen platform unless one is already set,
 * and fails the running test when an error escapes into the event loop.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "toolkit/Application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  Application::onEscapedError = [](QObject* receiver) {
    ADD_FAILURE() << "an error escaped into Qt's event loop at " << receiver->metaObject()->className() << " "
                  << receiver->objectName().toStdString();
  };
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
