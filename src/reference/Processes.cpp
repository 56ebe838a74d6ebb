/*
 * Writes one process row of jjgx and rewrites its rows in jjgx_d inside one transaction, which is
 * committed only after every statement has run. The add flag picks an insert or an update for the
 * process, and the split is always replaced as a whole.
 */
#include "reference/Processes.h"

#include "store/Store.h"

namespace Processes {

void save(Connection& c, const Process& p, const QVector<Share>& split, bool add) {
  Transaction t(c);
  Query q(&c);
  if (add)
    q.setSql("insert into jjgx(gzcode,gxcode,gxname,unit,price,rs) values(:gzcode,:gxcode,:gxname,:unit,:price,:rs)");
  else
    q.setSql("update jjgx set gxname=:gxname,unit=:unit,price=:price,rs=:rs where gzcode=:gzcode and gxcode=:gxcode");
  q.bind("gzcode", p.gzcode)
      .bind("gxcode", p.gxcode)
      .bind("gxname", p.gxname)
      .bind("unit", p.unit)
      .bind("price", p.price)
      .bind("rs", p.rs);
  q.exec();

  // The old split is deleted before the new one is inserted, so a share left out of `split`
  // disappears and an empty split leaves the process with no shares at all.
  q.setSql("delete from jjgx_d where gzcode=:gzcode and gxcode=:gxcode");
  q.bind("gzcode", p.gzcode).bind("gxcode", p.gxcode);
  q.exec();
  // One statement text serves every share; only the bound values change on each pass.
  q.setSql("insert into jjgx_d(gzcode,gxcode,tpcode,bl,price) values(:gzcode,:gxcode,:tpcode,:bl,:price)");
  for (const Share& s : split) {
    q.bind("gzcode", p.gzcode).bind("gxcode", p.gxcode).bind("tpcode", s.tpcode).bind("bl", s.bl).bind("price", s.price);
    q.exec();
  }
  t.commit();
}

}  // namespace Processes
