#include "app/Commands.h"
#include "operators/Operator.h"
#include "operators/OperatorPwd.h"
#include "operators/OperatorRole.h"
#include "store/Permission.h"

// The three operator dialogs are centred on the screen, so they have no
// parent window; exec() keeps them modal to the whole program.
void registerOperatorCommands() {
  Commands::add(Permission::Operators, [] {
    TfrmOperator dlg;
    dlg.exec();
  });
  Commands::add(Permission::OperatorRoles, [] {
    TfrmOperatorRole dlg;
    dlg.exec();
  });
  Commands::add(Permission::OwnPassword, [] {
    TfrmOperatorPwd dlg;
    dlg.exec();
  });
}
