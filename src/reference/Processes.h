#pragma once
#include <QString>
#include <QVariant>
#include <QVector>

class Connection;

// A trade's processes with the split of their pay between positions.
namespace Processes {

// A process as jjgx holds it; a null price or head count is stored as NULL.
struct Process {
  QString gzcode, gxcode, gxname, unit;
  QVariant price, rs;
};

// One position's share of a process's pay.
struct Share {
  QString tpcode;
  double bl = 0;
  double price = 0;
};

// In one transaction: inserts the process (add) or updates the stored one of
// the same trade and code, and replaces its split by `split`. A refusal of
// the store throws StoreError and leaves the process and its split as they
// were. The caller checks that a new code is free.
void save(Connection& c, const Process& p, const QVector<Share>& split, bool add);

}  // namespace Processes
