// The salary month of December 2010 at 1,000, 10,000 and 50,000 employees,
// each with twelve months of piece-work (four lines per employee a month)
// and eleven stored salary months before it: 50 items (two of them text
// items) and 30 formulas naming JJe, JSl, YTD, PREV, MONTHS and TAX.
//
// Every case runs the program and the floor by turns: the floor is the same
// work written directly on SQLite (bench/floor). Time is the program's CPU
// time per run (the CPU column counts both), floor_ms the floor's, x_floor
// the one over the other; the calculation's stored rows are checked to be
// identical to the floor's.
//
//   bench_salary                                  every size
//   bench_salary --benchmark_filter='/1000/'      one size
#include <benchmark/benchmark.h>

#include <QFile>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <ctime>
#include <memory>

#include "app/MainDM.h"
#include "floor_salary.h"
#include "payroll/GzData.h"
#include "payroll/SalaryMonth.h"
#include "support/TestEnv.h"
#include "toolkit/Application.h"
#include "toolkit/MonthPicker.h"

namespace {

constexpr int kYear = 2010;
constexpr int kMonth = 12;

long rssKb() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The database of one size, and the floor's own connection to it.
struct Workshop {
  int employees = 0;
  std::unique_ptr<TestProgram> program;
  sqlite3* floorDb = nullptr;
  ~Workshop() {
    if (floorDb) floor_salary::close(floorDb);
  }
};
std::unique_ptr<Workshop> workshop;

void build(int employees) {
  Connection& db = workshop->program->db();
  auto script = [&](QString sql) {
    db.execScript(sql.replace("EMPLOYEES", QString::number(employees)));
  };
  Transaction t(db);
  script(R"SQL(
    with recursive n(i) as (select 1 union all select i+1 from n where i<20)
      insert into depart select printf('%02d',i), '部门'||i from n;
    with recursive n(i) as (select 1 union all select i+1 from n where i<5)
      insert into worker_tp select printf('%02d',i), '职位'||i from n;
    with recursive n(i) as (select 1 union all select i+1 from n where i<EMPLOYEES)
      insert into worker(wkcode,wkname,bmcode,sex,tpcode,state)
      select printf('%05d',i), '员工'||i, printf('%02d',i%20+1), case when i%2 then '男' else '女' end,
             printf('%02d',i%5+1), 0 from n;
    insert into jjgz values('01','车工');
    insert into jjgx(gzcode,gxcode,gxname,price,rs) values('01','001','车削',1.5,2);
    -- two records a month for every employee's pair, each of two lines
    with recursive n(i) as (select 0 union all select i+1 from n where i<24*EMPLOYEES-1)
      insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xs,sl,je,opername)
      select i+1, printf('2010-%02d-%02d', i/(2*EMPLOYEES)+1, i%28+1), '01','001',1.5,2,1,i%7+1,1.5*(i%7+1),'admin'
      from n;
    with recursive n(i) as (select 0 union all select i+1 from n where i<24*EMPLOYEES-1)
      insert into jjdata_d(pid,wkcode,tpcode,bl,je)
      select i+1, printf('%05d',(2*i)%EMPLOYEES+1), '01', 0.5, 0.75*(i%7+1) from n
      union all
      select i+1, printf('%05d',(2*i+1)%EMPLOYEES+1), '01', 0.5, 0.75*(i%7+1) from n;
  )SQL");
  QStringList storedItems, storedValues;
  for (int n = 1; n <= floor_salary::kItems; ++n) {
    const bool text = floor_salary::isTextItem(n);
    const QString f = "f" + QString::number(n);
    workshop->program->exec("insert into gzxm(xh,fname,xmname,ftype,fsize) values(:p1,:p2,:p3,:p4,:p5)",
                            {n, f, QStringLiteral("项目") + QString::number(n), text ? 1 : 0, text ? 20 : 0});
    db.execScript("alter table gzdata add " + f + (text ? " varchar(20)" : " float default 0"));
    if (text) continue;
    // halves, so that sums do not depend on the order they are taken in
    storedItems << f;
    storedValues << QString("((cast(w.wkcode as integer)*%1+m.i*7)%1000)*0.5").arg(n + 3);
  }
  int xh = 0;
  for (const floor_salary::FormulaText& f : floor_salary::kFormulas)
    workshop->program->exec("insert into gzgs(xh,fname,gs,con) values(:p1,:p2,:p3,:p4)",
                            {++xh, QString::fromLatin1(f.target), QString::fromLatin1(f.gs), QString::fromLatin1(f.con)});
  // January to November stored; some employees joined during the year
  script(QString(R"SQL(
    with recursive m(i) as (select 1 union all select i+1 from m where i<11)
      insert into gzxm_m(xyear,xmonth,xh,fname,xmname,ftype,fsize)
      select 2010, m.i, xh, fname, xmname, ftype, fsize from gzxm, m;
    with recursive m(i) as (select 1 union all select i+1 from m where i<11)
      insert into gzdata(xyear,xmonth,wkcode,%1)
      select 2010, m.i, w.wkcode, %2 from worker w, m
      where (cast(w.wkcode as integer)+m.i)%13<>0;
  )SQL")
             .arg(storedItems.join(','), storedValues.join(',')));
  SalaryMonth::prepare(db, kYear, kMonth);
  QStringList typed;
  for (int n = 1; n <= 19; ++n)
    typed << QString("f%1=(cast(wkcode as integer)*%2)%1000*0.37").arg(n).arg(n + 6);
  typed << "f49=case when cast(wkcode as integer)%3=0 then null"
           " else printf('%.2f',cast(wkcode as integer)%100*1.1) end";
  workshop->program->exec("update gzdata set " + typed.join(',') + " where xyear=:p1 and xmonth=:p2",
                          {kYear, kMonth});
  t.commit();
  db.execScript("analyze");
}

void useWorkshop(int employees) {
  if (workshop && workshop->employees == employees) return;
  workshop.reset();
  workshop = std::make_unique<Workshop>();
  workshop->employees = employees;
  workshop->program = std::make_unique<TestProgram>();
  build(employees);
  workshop->floorDb = floor_salary::open(workshop->program->databasePath().toStdString());
}

std::unique_ptr<TfrmGzData> openWindow() {
  auto w = std::make_unique<TfrmGzData>();
  w->monthPicker()->setYearMonth(kYear, kMonth);
  return w;
}

void clickLoad(TfrmGzData& w) { w.ownToolBar()->findChild<QToolButton*>("btnLoad")->click(); }

// What one case times, for the floor or for the program.
struct Work {
  std::function<void()> setUp;  // untimed, once before the iterations
  std::function<void()> run;    // timed
};

enum class Kind { Load, CalcAndSave, Calc, Save };

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Load: return "load";
    case Kind::CalcAndSave: return "calc+save";
    case Kind::Calc: return "calc";
    case Kind::Save: return "save";
  }
  return "";
}

Work floorWork(Kind kind) {
  auto sheet = std::make_shared<floor_salary::Sheet>();
  sqlite3* db = workshop->floorDb;
  auto load = [db, sheet] { *sheet = floor_salary::load(db, kYear, kMonth); };
  switch (kind) {
    case Kind::Load: return {load, load};  // the first load warms what every later one finds
    case Kind::CalcAndSave:
      return {load, [db, sheet] {
                floor_salary::calculate(db, *sheet);
                floor_salary::save(db, *sheet);
              }};
    case Kind::Calc: return {load, [db, sheet] { floor_salary::calculate(db, *sheet); }};
    case Kind::Save: return {load, [db, sheet] { floor_salary::save(db, *sheet); }};
  }
  return {};
}

Work programWork(Kind kind, std::shared_ptr<TfrmGzData> w) {
  switch (kind) {
    case Kind::Load: return {[w] { clickLoad(*w); }, [w] { clickLoad(*w); }};
    case Kind::CalcAndSave:
      return {[w] { clickLoad(*w); }, [w] {
                w->CalcSheet();
                w->SaveSheet();
              }};
    case Kind::Calc: return {[w] { clickLoad(*w); }, [w] { w->CalcSheet(); }};
    case Kind::Save: return {[w] { clickLoad(*w); }, [w] { w->SaveSheet(); }};
  }
  return {};
}

// The program's stored month against the floor's, calculated from the same
// rows: the first difference, or empty text.
std::string compareWithFloor() {
  sqlite3* db = workshop->floorDb;
  const std::vector<std::string> program = floor_salary::storedRows(db, kYear, kMonth);
  floor_salary::Sheet sheet = floor_salary::load(db, kYear, kMonth);
  floor_salary::calculate(db, sheet);
  floor_salary::save(db, sheet);
  const std::vector<std::string> floor = floor_salary::storedRows(db, kYear, kMonth);
  if (program.size() != floor.size())
    return "rows: program " + std::to_string(program.size()) + ", floor " + std::to_string(floor.size());
  for (size_t i = 0; i < program.size(); ++i)
    if (program[i] != floor[i]) return "program " + program[i] + "\nfloor   " + floor[i];
  return {};
}

// The program and the floor take turns, one run each, so that whatever the
// machine does meanwhile weighs on both alike.
void run(benchmark::State& state, Kind kind, int employees) {
  useWorkshop(employees);
  auto w = std::shared_ptr<TfrmGzData>(openWindow());
  Work program = programWork(kind, w);
  Work floor = floorWork(kind);
  floor.setUp();
  program.setUp();
  const long rssBefore = rssKb();
  double programCpu = 0, floorCpu = 0;
  for (auto _ : state) {
    double start = threadCpuSeconds();
    program.run();
    const double programRun = threadCpuSeconds() - start;
    programCpu += programRun;
    state.SetIterationTime(programRun);
    start = threadCpuSeconds();
    floor.run();
    floorCpu += threadCpuSeconds() - start;
  }
  if (kind == Kind::Load && w->sheet()->recordCount() == 0) state.SkipWithError("nothing loaded");
  if (kind == Kind::Load) state.counters["rss_MB"] = rssKb() / 1024.0;
  if (kind == Kind::CalcAndSave) {
    state.counters["rss_growth_MB"] = (rssKb() - rssBefore) / 1024.0;
    const std::string difference = compareWithFloor();
    if (!difference.empty()) {
      std::fprintf(stderr, "stored rows differ from the floor's:\n%s\n", difference.c_str());
      state.SkipWithError("stored rows differ from the floor's");
    }
  }
  state.counters["floor_ms"] = floorCpu * 1000 / double(state.iterations());
  state.counters["x_floor"] = programCpu / floorCpu;
}

void registerSize(int employees, int iterations) {
  for (Kind kind : {Kind::Load, Kind::CalcAndSave, Kind::Calc, Kind::Save})
    benchmark::RegisterBenchmark((std::string("salary/") + kindName(kind) + "/" + std::to_string(employees)).c_str(),
                                 [=](benchmark::State& s) { run(s, kind, employees); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kind == Kind::Load ? std::max(iterations, 3) : iterations);  // a load is quick
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  registerSize(1000, 60);  // a few milliseconds each: enough repeats to rise above the noise
  registerSize(10000, 6);
  registerSize(50000, 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  workshop.reset();
  return 0;
}
