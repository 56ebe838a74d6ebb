/*
 * Builds and maintains this program's SQLite schema. create runs the table script and then the
 * piece-work index script. seed fills in the administrator, one roles row per permission, the
 * params rows and the tax brackets. createDatabase runs both in one transaction on a new file.
 * upgrade runs when an existing database is opened: it adds the current indexes, and the tax rows
 * if none exist. It swallows StoreError so that a database it cannot write still opens. tableNames
 * lists the tables that DbCheck requires.
 */
#include "store/Schema.h"

#include <QFile>
#include <QStringList>

#include "store/Password.h"
#include "store/Permission.h"
#include "store/Store.h"

namespace {

// gzdata holds only its key columns here. nextFieldNumber in DBFun numbers further columns whose
// names are f followed by a number.
const char* const kSchema = R"SQL(
create table operator (
  operno   text primary key,
  opername text not null unique,
  pwd      text,
  dept     text
);
-- names are unique whatever their letter case: "Admin" beside "admin" would
-- hold every right of the administrator
create unique index operator_name_nocase on operator(lower(opername));

create table roles (
  roleid   integer primary key,
  rolename text,
  flag     integer not null default 0
);

create table rolelist (
  opername text not null references operator(opername),
  roleid   integer not null,
  unique (opername, roleid)
);

create table params (
  pid    integer primary key,
  pvalue text,
  pdesc  text
);

create table jjgz (gzcode text primary key, gzname text);
create table jjxs (xscode text primary key, xsname text, xs float default 0);
create table worker_tp (tpcode text primary key, tpname text);
create table depart (bmcode text primary key, bmname text);

create table jjgx (
  gzcode text not null references jjgz(gzcode),
  gxcode text not null,
  gxname text,
  unit   text,
  price  float default 0,
  rs     float default 0,
  primary key (gzcode, gxcode)
);

create table jjgx_d (
  gzcode text,
  gxcode text,
  tpcode text references worker_tp(tpcode),
  bl     float default 0,
  price  float default 0
);
create index jjgx_d_process on jjgx_d(gzcode, gxcode);

create table worker (
  wkcode  text primary key,
  wkname  text,
  bmcode  text references depart(bmcode),
  sex     text,
  tpcode  text references worker_tp(tpcode),
  sfid    text,
  xl      text,
  addr    text,
  phone   text,
  indate  date,
  bankacc text,
  gztp    integer default 0,
  state   integer default 0,
  mm      text
);
create index worker_depart on worker(bmcode);

create table jjdata (
  pid      integer primary key,
  dt       date,
  gzcode   text,
  gxcode   text,
  price    float default 0,
  rs       float default 0,
  xscode   text references jjxs(xscode),
  xs       float default 0,
  sl       float default 0,
  je       float default 0,
  opername text references operator(opername),
  foreign key (gzcode, gxcode) references jjgx(gzcode, gxcode)
);
create index jjdata_process on jjdata(gzcode, gxcode);

-- a record's lines go with the record
create table jjdata_d (
  pid    integer not null references jjdata(pid) on delete cascade,
  wkcode text,
  tpcode text,
  bl     float default 0,
  je     float default 0
);
create index jjdata_d_worker on jjdata_d(wkcode);

create table gzxm (
  xh     integer primary key,
  fname  text not null unique,
  xmname text,
  ftype  integer default 0,
  fsize  integer default 0
);

create table gzxm_m (
  xyear  integer not null,
  xmonth integer not null,
  xh     integer not null,
  fname  text references gzxm(fname),
  xmname text,
  ftype  integer default 0,
  fsize  integer default 0,
  primary key (xyear, xmonth, xh)
);

create table gzgs (
  xh      integer primary key,
  fname   text,
  gs      text,
  gsdesc  text,
  con     text,
  condesc text
);

create table gzdata (
  xyear  integer not null,
  xmonth integer not null,
  wkcode text not null
);
create unique index gzdata_month on gzdata(xyear, xmonth, wkcode);
create index gzdata_worker on gzdata(wkcode);
)SQL";

// A month's piece-work is read by a range of dates; these indexes serve it
// and hold what the month's sums read, so the sums never touch the tables.
// They replace the plain indexes on jjdata(dt) and jjdata_d(pid) of earlier
// versions, whose databases get them when the program opens them.
const char* const kPieceworkIndexes = R"SQL(
create index if not exists jjdata_month on jjdata(dt, sl);
create index if not exists jjdata_d_record on jjdata_d(pid, wkcode, je);
drop index if exists jjdata_dt;
drop index if exists jjdata_d_pid;
)SQL";

struct Role {
  int id;
  const char* name;
};
// One roles row per id in Permission. The names stored in roles come from this list.
const Role kRoles[] = {
    {Permission::SetupMenu, "【初始设置】"},
    {Permission::PieceworkEntry, "计件数据录入"},
    {Permission::SalaryEntry, "工资数据录入"},
    {Permission::CarryOver, "结转下月"},
    {Permission::Payslips, "打印工资条"},
    {Permission::PaymentSheet, "工资发放表"},
    {Permission::SalarySummary, "工资汇总表"},
    {Permission::Trades, "计件工种设置"},
    {Permission::Processes, "计件工序设置"},
    {Permission::Coefficients, "计件系数设置"},
    {Permission::SalaryItems, "工资项目定义"},
    {Permission::Formulas, "计算公式定义"},
    {Permission::Departments, "部门设置"},
    {Permission::Positions, "职位设置"},
    {Permission::Roster, "员工名册管理"},
    {Permission::Operators, "操作员管理"},
    {Permission::OperatorRoles, "设定权限"},
    {Permission::OwnPassword, "修改密码"},
    {Permission::DataInit, "数据初始化"},
    {Permission::Backup, "数据备份"},
    {Permission::Restore, "数据恢复"},
    {Permission::Help, "帮助主题"},
    {Permission::About, "关于..."},
};

struct Param {
  int pid;
  const char* value;
  const char* desc;
};
// Rows 6 and 7 drive employee numbering: DBFun::nextWorkerCode pads to the width in row 6, and the
// employee dialog proposes codes only when row 7 is "1". Row 8 starts empty.
const Param kParams[] = {
    {1, "2", "计件工种编码长度"}, {2, "2", "计件系数编码长度"}, {3, "2", "职位编码长度"},
    {4, "3", "计件工序编码长度"}, {5, "2", "部门编码长度"},     {6, "4", "员工代码长度"},
    {7, "1", "自动生成员工代码(1:是)"}, {8, "", "使用单位名称"},
};

// The table in force since 2019 (annual brackets of cumulative taxable
// income). Rates change: the installation keeps them current.
const char* const kTaxBrackets[] = {"36000,0.03,0",     "144000,0.1,2520",  "300000,0.2,16920", "420000,0.25,31920",
                                    "660000,0.3,52920", "960000,0.35,85920", ",0.45,181920"};

void seedTaxTable(Connection& db) {
  Query q(&db);
  q.setSql("insert into params(pid,pvalue,pdesc) values(:pid,:pvalue,:pdesc)");
  int level = 0;
  // The brackets are stored as levels 1 to 7 at pids kTaxFirstPid through kTaxFirstPid + 6, in
  // table order. Each row's description carries its level number.
  for (const char* row : kTaxBrackets) {
    ++level;
    q.bind("pid", Schema::kTaxFirstPid + level - 1)
        .bind("pvalue", QString::fromLatin1(row))
        .bind("pdesc", Schema::taxBracketDescription(level));
    q.exec();
  }
}

// Hashing is deliberately slow; the empty password's hash is made once.
const QString& emptyPasswordHash() {
  // A function-local static, computed on first use and reused by every later seed in the same run.
  static const QString h = Password::hash(QString());
  return h;
}

}  // namespace

namespace Schema {

void create(Connection& db) {
  // The table script has to run first, because the index script creates indexes on jjdata and
  // jjdata_d.
  db.execScript(QString::fromUtf8(kSchema));
  db.execScript(QString::fromUtf8(kPieceworkIndexes));
}

void seed(Connection& db) {
  Query q(&db);
  q.setSql("insert into operator(operno,opername,pwd,dept) values(:operno,:opername,:pwd,:dept)");
  // The administrator starts out with the hash of the empty password.
  q.bind("operno", "01").bind("opername", "admin").bind("pwd", emptyPasswordHash()).bind("dept", "");
  q.exec();
  for (const Role& r : kRoles) {
    // The statement is set again on each pass because the same query ran the operator insert
    // first.
    q.setSql("insert into roles(roleid,rolename,flag) values(:roleid,:rolename,0)");
    q.bind("roleid", r.id).bind("rolename", QString::fromUtf8(r.name));
    q.exec();
  }
  for (const Param& p : kParams) {
    q.setSql("insert into params(pid,pvalue,pdesc) values(:pid,:pvalue,:pdesc)");
    q.bind("pid", p.pid).bind("pvalue", QString::fromUtf8(p.value)).bind("pdesc", QString::fromUtf8(p.desc));
    q.exec();
  }
  seedTaxTable(db);
}

void upgrade(Connection& db) {
  // The two steps sit in separate try blocks, so a failure while creating the indexes does not
  // stop the tax rows from being checked. Each step commits on its own.
  try {
    Transaction t(db);
    db.execScript(QString::fromUtf8(kPieceworkIndexes));
    t.commit();
  } catch (const StoreError&) {
    // read-only, or not one of our databases: the opener says so
  }
  try {
    Query q(&db);
    q.setSql("select count(*) from params where pid between :first and :last");
    q.bind("first", kTaxFirstPid).bind("last", kTaxLastPid);
    q.open();
    // Any existing row in the tax pid range skips seeding. Rows are never added to a partial
    // table, and seeding never clashes with pids already in use.
    if (q.field(0).asInteger() > 0) return;
    Transaction t(db);
    seedTaxTable(db);
    t.commit();
  } catch (const StoreError&) {
    // read-only, or not one of our databases: the opener says so
  }
}

QString taxBracketDescription(int level) { return QStringLiteral("个税税率表第%1级(上限,税率,速算扣除数)").arg(level); }

void createDatabase(const QString& path) {
  // Refuses to touch an existing file rather than add a schema to it.
  if (QFile::exists(path)) throw StoreError(QStringLiteral("%1 already exists").arg(path));
  Connection db;
  db.open(path, true);
  // The commit is reached only when both create and seed finish, so the tables and their first
  // rows are stored together.
  Transaction t(db);
  create(db);
  seed(db);
  t.commit();
}

const QStringList& tableNames() {
  // These 17 lowercase names match the tables in kSchema, and DbCheck compares them against the
  // lowercased names it reads from sqlite_master. A table added to kSchema must also be added
  // here.
  static const QStringList names = {"operator", "roles",  "rolelist", "params", "jjgz",   "jjxs",
                                    "worker_tp", "depart", "jjgx",     "jjgx_d", "worker", "jjdata",
                                    "jjdata_d", "gzxm",   "gzxm_m",   "gzgs",   "gzdata"};
  return names;
}

}  // namespace Schema
