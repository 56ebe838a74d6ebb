// The piece-work line view of one month at 100,000 and 500,000 lines, with
// three years of piece-work before it (100,000 lines a month), and the
// 100,000 lines again in a database holding that month alone; find-next in
// the 100,000-line grid, for a text no cell holds (the whole grid is read).
//
// Every case runs the program and the floor (bench/floor/floor_lines: the
// same statement on SQLite with the lines in a plain vector) by turns. Time
// is the program's CPU time per run (the CPU column counts both), floor_ms
// the floor's and x_floor the one over the other; the line view also prints
// B_per_line (heap bytes the rows hold, malloc's own count), the floor's,
// mem_x_floor (the one over the other) and rerun_growth_B (the heap after
// running the statement again, less the heap after the first run).
//
//   bench_piecework                               every case
//   bench_piecework --benchmark_filter=find       one kind
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QString>
#include <ctime>
#include <memory>

#include "TestEnv.h"
#include "app/MainDM.h"
#include "floor_lines.h"
#include "piecework/JjData.h"
#include "store/PieceworkMonth.h"
#include "toolkit/Application.h"
#include "toolkit/DataGrid.h"
#include "toolkit/GridFind.h"

namespace {

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Bytes malloc has handed out and not had back.
long long heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return (long long)(m.uordblks + m.hblkhd);
}

constexpr int kEmployees = 2000;
constexpr int kHistoryLines = 100000;  // each month of the three years before

// A workshop of 2,000 employees; appends the month's records of four lines.
void addMonth(Connection& db, int year, int month, int lines) {
  QString sql = R"SQL(
    with recursive n(i) as (select 0 union all select i+1 from n where i < RECORDS-1)
    insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xscode,xs,sl,je,opername)
      select FIRST+i, printf('MONTH-%02d', i % 28 + 1), '01', printf('%03d', i % 50 + 1), 1.5, 4, '01', 1.2,
             i % 9 + 1, 1.8 * (i % 9 + 1), 'admin'
      from n;
    with recursive n(i) as (select 0 union all select i+1 from n where i < LINES-1)
    insert into jjdata_d(pid,wkcode,tpcode,bl,je)
      select FIRST + i / 4, printf('%04d', (i * 7 + FIRST) % 2000 + 1), printf('%d', i % 5 + 1), 0.25,
             0.45 * ((i / 4) % 9 + 1)
      from n;
  )SQL";
  Query q(&db);
  q.open("select coalesce(max(pid),0)+1 from jjdata");
  sql.replace("RECORDS", QString::number(lines / 4))
      .replace("LINES", QString::number(lines))
      .replace("FIRST", QString::number(q.field(0).asInteger()))
      .replace("MONTH", QString("%1-%2").arg(year).arg(month, 2, 10, QChar('0')));
  db.execScript(sql);
}

void fillWorkshop(TestProgram& p) {
  Connection& c = p.db();
  Transaction t(c);
  p.exec("insert into jjgz values('01','车工')");
  p.exec("insert into jjxs values('01','一等',1.2)");
  for (int i = 1; i <= 5; ++i) {
    p.exec("insert into depart values(:p1,:p2)", {QString::number(i), "车间" + QString::number(i)});
    p.exec("insert into worker_tp values(:p1,:p2)", {QString::number(i), "职位" + QString::number(i)});
  }
  for (int i = 1; i <= 50; ++i)
    p.exec("insert into jjgx values('01',:p1,:p2,'件',1.5,4)",
           {QString::number(i).rightJustified(3, '0'), "工序" + QString::number(i)});
  c.execScript(QString(R"SQL(
    with recursive n(i) as (select 1 union all select i+1 from n where i < %1)
    insert into worker(wkcode,wkname,bmcode,sex,tpcode)
      select printf('%04d', i), '员工'||i, i % 5 + 1, case when i % 2 then '男' else '女' end, i % 5 + 1 from n;
  )SQL")
                   .arg(kEmployees));
  t.commit();
}

// Three years from January 2008, then December 2010 of 100,000 lines and
// January 2011 of 500,000.
struct Workshop {
  std::unique_ptr<TestProgram> program;
  sqlite3* floorDb = nullptr;
  floor_lines::Lookups lookups;
  ~Workshop() { sqlite3_close(floorDb); }
};

// Ended before the application object: the program's data module and
// windows must not outlive it.
std::unique_ptr<Workshop> workshop;

Workshop* openWorkshop(bool history) {
  static bool madeWithHistory = false;
  if (workshop && madeWithHistory == history) return workshop.get();
  // one database at a time: the program's connection is the data module's
  workshop.reset();
  workshop = std::make_unique<Workshop>();
  madeWithHistory = history;
  workshop->program = std::make_unique<TestProgram>();
  fillWorkshop(*workshop->program);
  Connection& db = workshop->program->db();
  {
    Transaction t(db);
    if (history)
      for (int m = 0; m < 35; ++m) addMonth(db, 2008 + m / 12, m % 12 + 1, kHistoryLines);
    addMonth(db, 2010, 12, 100000);
    if (history) addMonth(db, 2011, 1, 500000);
    t.commit();
  }
  sqlite3_open_v2(workshop->program->databasePath().toUtf8().constData(), &workshop->floorDb,
                  SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  workshop->lookups = floor_lines::readLookups(workshop->floorDb);
  return workshop.get();
}

struct Month {
  int year, month;
};
Month monthOf(int lines) { return lines == 100000 ? Month{2010, 12} : Month{2011, 1}; }

JjFilter lineFilter(Month m) {
  return {QString(PieceworkMonth::kLines) + PieceworkMonth::kLineOrder,
          {{"monthStart", PieceworkMonth::monthStart(m.year, m.month)},
           {"nextMonth", PieceworkMonth::nextMonth(m.year, m.month)}},
          true,
          QString()};
}

// Each case runs the program and the floor by turns, one run each, so that
// whatever the machine does meanwhile weighs on both alike.
void lines(benchmark::State& state, int lines, bool history) {
  Workshop* w = openWorkshop(history);
  const Month m = monthOf(lines);
  const JjFilter filter = lineFilter(m);
  if (filter.sql != QString::fromLatin1(floor_lines::kSql)) state.SkipWithError("the floor's statement differs");
  const std::string start = PieceworkMonth::monthStart(m.year, m.month).toStdString();
  const std::string next = PieceworkMonth::nextMonth(m.year, m.month).toStdString();
  double cpu = 0, floorCpu = 0, bytes = 0, floorBytes = 0, growth = 0;
  for (auto _ : state) {
    {
      TfrmJjData list;
      const long long before = heapInUse();
      const double t0 = threadCpuSeconds();
      list.run(filter);
      const double run = threadCpuSeconds() - t0;
      cpu += run;
      state.SetIterationTime(run);
      const long long afterFirst = heapInUse();
      bytes = double(afterFirst - before) / double(list.list()->recordCount());
      list.run(filter);
      growth = double(heapInUse() - afterFirst);
      if (list.list()->recordCount() != lines) state.SkipWithError("wrong line count");
    }
    const long long before = heapInUse();
    const double t0 = threadCpuSeconds();
    std::vector<floor_lines::Line> view = floor_lines::lineView(w->floorDb, w->lookups, start, next);
    floorCpu += threadCpuSeconds() - t0;
    floorBytes = double(heapInUse() - before) / double(view.size());
    if (int(view.size()) != lines) state.SkipWithError("the floor's line count is wrong");
  }
  state.counters["floor_ms"] = floorCpu * 1000 / double(state.iterations());
  state.counters["x_floor"] = cpu / floorCpu;
  state.counters["B_per_line"] = bytes;
  state.counters["floor_B_per_line"] = floorBytes;
  state.counters["mem_x_floor"] = bytes / floorBytes;
  state.counters["rerun_growth_B"] = growth;
}

const std::string kAbsent = "无此内容";

void find(benchmark::State& state) {
  Workshop* w = openWorkshop(true);
  TfrmJjData list;
  list.run(lineFilter(monthOf(100000)));
  DataGrid* grid = list.dataGrid();
  if (grid->visibleColumns().size() != floor_lines::kColumns) state.SkipWithError("columns differ from the floor's");
  // the grid shows what the floor shows
  const std::vector<floor_lines::Line> view = floor_lines::lineView(w->floorDb, w->lookups, "2010-12-01", "2011-01-01");
  for (int r : {0, 50000, 99999})
    for (int c = 0; c < floor_lines::kColumns; ++c)
      if (grid->cellText(r, c).toStdString() != floor_lines::cellText(view[size_t(r)], c)) {
        std::fprintf(stderr, "row %d column %d: program %s, floor %s\n", r, c,
                     grid->cellText(r, c).toStdString().c_str(), floor_lines::cellText(view[size_t(r)], c).c_str());
        state.SkipWithError("the grid differs from the floor");
      }
  double cpu = 0, floorCpu = 0;
  for (auto _ : state) {
    grid->setCurrentCell(0, 0);
    double t0 = threadCpuSeconds();
    bool found = GridFind::findNext(grid, QString::fromStdString(kAbsent), -1, false);
    const double run = threadCpuSeconds() - t0;
    cpu += run;
    state.SetIterationTime(run);
    int row = 0, column = 0;
    t0 = threadCpuSeconds();
    found = floor_lines::findNext(view, kAbsent, row, column) || found;
    floorCpu += threadCpuSeconds() - t0;
    if (found) state.SkipWithError("found what is not there");
  }
  state.counters["floor_ms"] = floorCpu * 1000 / double(state.iterations());
  state.counters["x_floor"] = cpu / floorCpu;
}

void registerCases() {
  auto add = [](const std::string& name, auto fn, int iterations) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(iterations);
  };
  for (bool history : {false, true})
    for (int count : {100000, 500000}) {
      if (!history && count != 100000) continue;
      const std::string size = std::to_string(count) + (history ? "/3y" : "/1m");
      add(
          "lines/" + size, [=](benchmark::State& s) { lines(s, count, history); }, count > 100000 ? 1 : 3);
    }
  add("find/100000/3y", find, 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  registerCases();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  workshop.reset();
  return 0;
}
