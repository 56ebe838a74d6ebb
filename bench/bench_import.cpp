// Importing a month of piece-work from a workbook: 10,000 records of three
// workers each, read, checked and priced for the preview, then written.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QTemporaryDir>

#include "TestEnv.h"
#include "app/MainDM.h"
#include "piecework/JjDataImport.h"
#include "toolkit/Application.h"
#include "toolkit/ImportPreview.h"

namespace {

// Each record names three workers, so a full write stores 3 × kRecords lines; the checks in
// BM_ImportPiecework compare against both counts.
constexpr int kRecords = 10000;

// Holds the seeded database and the workbook that all four benchmarks share: one trade, one
// coefficient, one department, three positions, 50 processes with three shares each, 300 workers,
// and a workbook of kRecords rows.
struct Workshop {
  TestProgram p;
  QTemporaryDir dir;
  QString file;

  Workshop() {
    Connection& c = p.db();
    Transaction t(c);
    p.exec("insert into jjgz values('01','车工')");
    p.exec("insert into jjxs values('01','一等',1.2)");
    p.exec("insert into depart values('01','一车间')");
    for (int i = 1; i <= 3; ++i) p.exec("insert into worker_tp values(:p1,:p2)", {QString::number(i), "职位" + QString::number(i)});
    for (int i = 1; i <= 50; ++i) {
      const QString gx = QString::number(i).rightJustified(3, '0');
      p.exec("insert into jjgx values('01',:p1,:p2,'件',1.35,3)", {gx, "工序" + QString::number(i)});
      // The shares are 0.5 for the first position and 0.25 for the other two, so the three add up
      // to 1.
      for (int k = 1; k <= 3; ++k)
        p.exec("insert into jjgx_d values('01',:p1,:p2,:p3,0)", {gx, QString::number(k), k == 1 ? 0.5 : 0.25});
    }
    // Worker codes run 0001 to 0300, and each worker's position is i % 3 + 1; for example, worker
    // 0003 gets position 1.
    for (int i = 1; i <= 300; ++i)
      p.exec("insert into worker(wkcode,wkname,bmcode,tpcode) values(:p1,:p2,'01',:p3)",
             {QString::number(i).rightJustified(4, '0'), "员工" + QString::number(i), QString::number(i % 3 + 1)});
    // Committed before the workbook is written, so the reference rows exist before any import
    // runs.
    t.commit();

    QVector<QVector<QVariant>> rows;
    rows.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      QStringList workers;
      // Record i names workers (3i + k) % 300 + 1. Record 0 gets 0001, 0002 and 0003, record 1
      // gets 0004 to 0006, and the pattern repeats every 100 records.
      for (int k = 0; k < 3; ++k) workers << QString::number((i * 3 + k) % 300 + 1).rightJustified(4, '0');
      // The day is i % 28 + 1, the process is one of the 50 seeded ones, and the quantity is i %
      // 200 + 1. The coefficient cell is set only when i is a multiple of 4 and is left blank for
      // the other rows.
      rows.append({QDate(2026, 3, i % 28 + 1), QString("车工"), "工序" + QString::number(i % 50 + 1),
                   double(i % 200 + 1), i % 4 ? QVariant() : QVariant(QString("一等")), workers.join("、")});
    }
    file = dir.filePath("计件.xlsx");
    QString why;
    // Every benchmark reads this file, so a failed write aborts the whole run.
    if (!ImportFile::writeWorkbook(file, JjDataImport::titles(), rows, &why)) qFatal("cannot write the workbook");
  }
  // Lines are removed before records, so the next write starts on empty tables and the line count
  // check sees only that write's lines.
  void clear() {
    p.exec("delete from jjdata_d");
    p.exec("delete from jjdata");
  }
};

// Built on the first call, which each benchmark makes before its timed loop, so the seeding is
// never timed and happens only once.
Workshop& workshop() {
  static Workshop* w = new Workshop;
  return *w;
}

// ru_maxrss is the process's peak in kilobytes on Linux, and dividing by 1024 gives megabytes. The
// peak includes the seeding and any benchmark that ran earlier.
void peakMemory(benchmark::State& state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["peak_MB"] = double(u.ru_maxrss) / 1024.0;
}

// What the clerk waits for: the file read, every row checked and priced, the
// preview filled, then the write of every record with its lines.
void BM_ImportPiecework(benchmark::State& state) {
  Workshop& w = workshop();
  for (auto _ : state) {
    ImportTable table;
    QString why;
    if (!ImportFile::read(w.file, &table, &why)) state.SkipWithError("unreadable");
    // Columns are matched by the same titles the workbook was written with.
    table.useTitles(JjDataImport::titles());
    const JjDataImport::Plan plan = JjDataImport::check(db(), table, "admin");
    // Every row must be accepted; a refused row would leave fewer than kRecords records in the
    // plan.
    if (plan.records.size() != kRecords) state.SkipWithError("rows refused");
    // The preview is built and filled inside the timed loop, because filling it is part of what
    // the clerk waits for.
    TfrmImport preview;
    preview.setSource(w.file, &table);
    preview.setColumns(JjDataImport::columns());
    preview.setRows(plan.rows);
    JjDataImport::write(db(), plan);
    // The count check and the clearing are paused so they do not add to the import's time.
    state.PauseTiming();
    // 3 workers × 10,000 records gives 30,000 lines.
    if (w.p.scalar("select count(*) from jjdata_d").toInt() != 3 * kRecords) state.SkipWithError("lines missing");
    w.clear();
    state.ResumeTiming();
  }
  // Counting records rather than iterations reports the throughput in records per second.
  state.SetItemsProcessed(state.iterations() * kRecords);
  peakMemory(state);
}
BENCHMARK(BM_ImportPiecework)->Unit(benchmark::kMillisecond)->Iterations(3);

// Its parts.
void BM_ReadWorkbook(benchmark::State& state) {
  Workshop& w = workshop();
  for (auto _ : state) {
    ImportTable table;
    QString why;
    ImportFile::read(w.file, &table, &why);
    benchmark::DoNotOptimize(table.raw.size());
  }
}
BENCHMARK(BM_ReadWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

// The workbook is read once outside the loop, so only the check and pricing are timed.
void BM_CheckAndPrice(benchmark::State& state) {
  Workshop& w = workshop();
  ImportTable table;
  QString why;
  ImportFile::read(w.file, &table, &why);
  table.useTitles(JjDataImport::titles());
  for (auto _ : state) benchmark::DoNotOptimize(JjDataImport::check(db(), table, "admin").records.size());
}
BENCHMARK(BM_CheckAndPrice)->Unit(benchmark::kMillisecond)->Iterations(3);

// The plan is built once and the same plan is written on every iteration, with the tables cleared
// between writes.
void BM_Write(benchmark::State& state) {
  Workshop& w = workshop();
  ImportTable table;
  QString why;
  ImportFile::read(w.file, &table, &why);
  table.useTitles(JjDataImport::titles());
  const JjDataImport::Plan plan = JjDataImport::check(db(), table, "admin");
  for (auto _ : state) {
    JjDataImport::write(db(), plan);
    state.PauseTiming();
    w.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Widgets can be created without a display, unless the caller has already chosen a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
