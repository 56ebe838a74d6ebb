/*
 * Runs the delete statements of each chosen group inside one transaction. Groups are visited in
 * the order of the local table, not in the order the caller lists them, and each group's
 * statements run in their listed order. The one Query is closed before the commit.
 */
#include "maintenance/Clearing.h"

#include <QStringList>

#include "store/Store.h"

namespace Clearing {

void empty(Connection& c, const QVector<Group>& groups) {
  // Referring tables go before the tables they refer to, group by group.
  const struct {
    Group group;
    QStringList statements;
  } order[] = {
      {Group::Salary, {"delete from gzxm_m", "delete from gzdata"}},
      {Group::PieceWork, {"delete from jjdata_d", "delete from jjdata"}},
      {Group::Employees, {"delete from worker"}},
      {Group::Departments, {"delete from depart", "delete from worker_tp"}},
      {Group::Items, {"delete from gzxm_m", "delete from gzxm"}},
      {Group::Trades, {"delete from jjxs", "delete from jjgx_d", "delete from jjgx", "delete from jjgz"}},
      {Group::Operators, {"delete from rolelist", "delete from operator where lower(opername)<>'admin'"}},
  };
  Transaction t(c);
  c.execScript("pragma defer_foreign_keys=on");
  Query q(&c);
  for (const auto& g : order) {
    // This is only a membership test, so a group listed twice in groups still runs once.
    if (!groups.contains(g.group)) continue;
    for (const QString& sql : g.statements) q.exec(sql);
  }
  q.close();
  t.commit();
}

}  // namespace Clearing
