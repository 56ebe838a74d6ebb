/*
 * Registers the salary sheet commands. Entry, payslips and payment sheet each open a new maximized
 * TfrmGzData window in modes 0, 1 and 2. Carry-over runs TfrmJzNext modally over the MDI area's
 * window, or with no parent when there is no MDI area.
 */
#include <QMdiArea>

#include "app/Commands.h"
#include "common/MyFun.h"
#include "payroll/GzData.h"
#include "payroll/JzNext.h"
#include "store/Permission.h"

namespace {
// Every use opens a new salary window, so several months can be open at once.
void openSheet(int mode, const QString& caption) {
  auto* w = new TfrmGzData;
  w->setMode(mode);
  w->setWindowTitle(caption);
  w->setWindowState(Qt::WindowMaximized);
  MyFun::showChild(w);
}
}  // namespace

void registerSheetCommands() {
  Commands::add(Permission::SalaryEntry, [] { openSheet(0, QStringLiteral("工资数据录入")); });
  Commands::add(Permission::Payslips, [] { openSheet(1, QStringLiteral("打印工资条")); });
  Commands::add(Permission::PaymentSheet, [] { openSheet(2, QStringLiteral("工资发放表")); });
  Commands::add(Permission::CarryOver, [] {
    QMdiArea* area = MyFun::mdiArea();
    TfrmJzNext dialog(area ? area->window() : nullptr);
    dialog.exec();
  });
}
