/*
 * Starts the data module, quitting with 0 if it fails, then shows the maximised main window.
 */
#include "app/MainDM.h"
#include "app/MainFrm.h"
#include "toolkit/Application.h"

int main(int argc, char** argv) {
  TdmMain::makeFilesPrivate();
  Application app(argc, argv);
  TdmMain dm;
  if (!dm.start()) return 0;
  TfrmMain main;
  main.showMaximized();
  return app.exec();
}
