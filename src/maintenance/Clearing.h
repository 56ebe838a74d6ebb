#pragma once
#include <QVector>

class Connection;

// Emptying groups of tables for a fresh start. Never touched: the
// parameters, the roles, the administrator and the formulas.
namespace Clearing {

enum class Group { Operators, Trades, Items, Departments, Employees, PieceWork, Salary };

// Empties every table of the groups in one transaction: a refused statement
// throws StoreError and leaves every table as it was. References are checked
// at the commit, on the final state, so that groups that refer to each other
// may be emptied together in any order.
void empty(Connection& c, const QVector<Group>& groups);

}  // namespace Clearing
