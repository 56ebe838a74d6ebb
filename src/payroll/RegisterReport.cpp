/*
 * Registers the salary summary command, which opens the summary report as an MDI child.
 */
#include "app/Commands.h"
#include "common/MyFun.h"
#include "payroll/GzSum.h"
#include "store/Permission.h"

void registerReportCommands() {
  Commands::add(Permission::SalarySummary, [] { MyFun::openChild<TfrmGzSum>(2); });
}
