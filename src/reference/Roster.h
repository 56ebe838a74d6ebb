#pragma once
#include <QHash>
#include <QString>
#include <QVariant>

class Connection;

// The roster's business rules, used by the employee dialog and the import.
namespace Roster {

// One employee as a worker row holds it. A null position, date, pay type
// or state is stored as NULL.
struct Employee {
  QString wkcode, wkname, bmcode, sex;
  QVariant tpcode;
  QString sfid, xl, addr, phone;
  QVariant indate;  // a QDate, stored as "yyyy-MM-dd"
  QString bankacc;
  QVariant gztp, state;  // 0 "计件" / 1 "按月"; 0 "在职" / 1 "离职"
  QString mm;
};

// Inserts a new employee or updates the one with the same code; throws
// StoreError when the store refuses. The caller checks that a new code is free.
void saveEmployee(Connection& c, const Employee& e, bool add);
// Every employee by code.
QHash<QString, Employee> employees(Connection& c);

}  // namespace Roster
