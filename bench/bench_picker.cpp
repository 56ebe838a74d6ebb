// Opening the worker picker over a roster of 300 employees, and narrowing it
// to a name fragment; the picker must open well under half a second.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QString>

#include "TestEnv.h"
#include "reference/SelWorker.h"
#include "toolkit/Application.h"

namespace {

// Builds the roster once and never rebuilds it: 10 departments coded 01 to 10 and 300 workers.
// Worker i has department i % 10 + 1, so worker 0015 is in department 06, and its name is made
// from characters picked by i % 20, (i / 20) % 20 and i % 17.
TestProgram& roster() {
  static TestProgram* p = [] {
    auto* t = new TestProgram;
    const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平");
    Transaction tr(t->db());
    for (int d = 1; d <= 10; ++d)
      t->exec("insert into depart values(:p1,:p2)", {QString("%1").arg(d, 2, 10, QChar('0')), "车间" + QString::number(d)});
    for (int i = 1; i <= 300; ++i)
      t->exec("insert into worker(wkcode,wkname,bmcode) values(:p1,:p2,:p3)",
              {QString("%1").arg(i, 4, 10, QChar('0')), QString(surnames[i % 20]) + given[(i / 20) % 20] + given[i % 17],
               QString("%1").arg(i % 10 + 1, 2, 10, QChar('0'))});
    tr.commit();
    return t;
  }();
  return *p;
}

void BM_OpenPicker(benchmark::State& state) {
  roster();
  for (auto _ : state) {
    // The picker is constructed and shown inside the loop, so each iteration's time includes
    // loading the 300 workers into it.
    TfrmSelWorker picker;
    picker.show();
    benchmark::DoNotOptimize(picker.isVisible());
  }
}
BENCHMARK(BM_OpenPicker)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FilterPicker(benchmark::State& state) {
  roster();
  TfrmSelWorker picker;
  picker.show();
  // The search box is looked up by its object name. Each iteration types one character and then
  // clears it, so the filtered list and the full list are both rebuilt.
  auto* find = picker.findChild<QLineEdit*>("edtFind");
  for (auto _ : state) {
    find->setText(QStringLiteral("明"));
    find->clear();
  }
}
BENCHMARK(BM_FilterPicker)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
