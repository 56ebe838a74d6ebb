/*
 * Registers two commands: salary items open as a modal dialog over the MDI area's window, and
 * formulas open as an MDI child.
 */
#include <QMdiArea>

#include "app/Commands.h"
#include "common/MyFun.h"
#include "payroll/Gzgs.h"
#include "payroll/Gzxm.h"
#include "store/Permission.h"

void registerItemCommands() {
  Commands::add(Permission::SalaryItems, [] {
    TfrmGzxm dlg(MyFun::mdiArea() ? MyFun::mdiArea()->window() : nullptr);
    dlg.exec();
  });
  Commands::add(Permission::Formulas, [] { MyFun::openChild<TfrmGzgs>(2); });
}
