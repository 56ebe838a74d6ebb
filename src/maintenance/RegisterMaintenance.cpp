#include "app/Commands.h"
#include "common/MyFun.h"
#include "maintenance/Backup.h"
#include "maintenance/Init.h"
#include "maintenance/Restore.h"
#include "store/Permission.h"

namespace {
// Backup and restore are centred on the main window; initialisation on the
// screen.
QWidget* mainWindow() { return MyFun::mdiArea() ? MyFun::mdiArea()->window() : nullptr; }
}  // namespace

void registerMaintenanceCommands() {
  Commands::add(Permission::DataInit, [] {
    TfrmInit dlg;
    dlg.exec();
  });
  Commands::add(Permission::Backup, [] {
    TfrmBackup dlg(mainWindow());
    dlg.exec();
  });
  Commands::add(Permission::Restore, [] {
    TfrmRestore dlg(mainWindow());
    dlg.exec();
  });
}
