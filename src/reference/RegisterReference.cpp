/*
 * Registers one command for each reference window under its permission, and each command opens
 * that window as a child through MyFun::openChild. Processes and Roster pass 2; the other four
 * windows pass 1.
 */
#include "app/Commands.h"
#include "common/MyFun.h"
#include "reference/Depart.h"
#include "reference/Jjgx.h"
#include "reference/Jjgz.h"
#include "reference/Jjxs.h"
#include "reference/Worker.h"
#include "reference/WorkerType.h"
#include "store/Permission.h"

// The code tables come back in normal size, the list windows maximised.
void registerReferenceCommands() {
  Commands::add(Permission::Trades, [] { MyFun::openChild<TfrmJjgz>(1); });
  Commands::add(Permission::Processes, [] { MyFun::openChild<TfrmJjgx>(2); });
  Commands::add(Permission::Coefficients, [] { MyFun::openChild<TfrmJjxs>(1); });
  Commands::add(Permission::Departments, [] { MyFun::openChild<TfrmDepart>(1); });
  Commands::add(Permission::Positions, [] { MyFun::openChild<TfrmWorkerType>(1); });
  Commands::add(Permission::Roster, [] { MyFun::openChild<TfrmWorker>(2); });
}
