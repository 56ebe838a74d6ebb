/*
 * Tests the payroll outputs: the payslip preview and its PDF, the payment sheet PDF, and the
 * salary summary window, each over the month 2010-4 loaded by the fixtures. The payslip tests open
 * the modal preview through withPayslipPreview and check the engine's pages through pageTexts,
 * with titles, values and order all read as plain text items. The summary tests drive TfrmGzSum
 * through its command, query, setup, export and print buttons, and check the grid cell by cell
 * against sums worked out in the test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>

#include "ReportFixture.h"
#include "TestEnv.h"
#include "app/Commands.h"
#include "app/MainDM.h"
#include "common/MyFun.h"
#include "payroll/GzReports.h"
#include "payroll/GzSum.h"
#include "store/Permission.h"
#include "toolkit/DataGrid.h"
#include "toolkit/DataSet.h"
#include "toolkit/FileDialog.h"
#include "toolkit/GridPrinter.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"
#include "toolkit/ReportEngine.h"
#include "toolkit/Setup.h"

using namespace reports;

namespace {

// Flattens the text items of every page in page order and skips the other item kinds, so a test
// can count titles per slip however the slips are paginated.
QStringList pageTexts(const ReportEngine* engine) {
  QStringList out;
  for (const ReportPage& page : engine->pages())
    for (const ReportItem& it : page.items)
      if (it.kind == ReportItem::Text) out << it.text;
  return out;
}

// Opens the payslip preview and hands its engine to fn before closing it.
void withPayslipPreview(DataGrid* grid, int year, int month, const std::function<void(ReportEngine*)>& fn) {
  // Stays false if showPayslips never opens a preview; fn is then never called and the check at
  // the end fails.
  bool shown = false;
  // The handler has to be registered before showPayslips, because the preview is modal and that
  // call blocks until it closes.
  whenModal("ReportPreview", [&](QWidget* w) {
    shown = true;
    auto* preview = qobject_cast<ReportPreview*>(w);
    fn(preview->engine());
    if (!qEnvironmentVariable("QH_REPORT_PNG").isEmpty())
      preview->grab().save(qEnvironmentVariable("QH_REPORT_PNG") + "/preview.png");
    // Triggering the close action ends the modal loop, which lets showPayslips return.
    preview->findChild<QAction*>("actClose")->trigger();
  });
  GzReports::showPayslips(nullptr, grid, year, month);
  EXPECT_TRUE(shown);
}

}  // namespace

// With year and month both 0 and a grid that has no fields, the engine still yields exactly one
// page, but it holds no items and no message box is raised.
TEST(Payslips, BeforeAnyMonthIsLoadedTheEngineGetsNoMasterRow) {
  Workshop w;
  SheetGrid sheet;  // the salary window before "调出": no fields, no rows
  MsgBox::Recorder msgs;
  withPayslipPreview(&sheet.grid, 0, 0, [](ReportEngine* e) {
    EXPECT_EQ(e->masterRowsPrinted(), 0);
    EXPECT_EQ(e->columnCount(), 0);
    ASSERT_EQ(e->pages().size(), 1);
    EXPECT_TRUE(e->pages()[0].items.isEmpty());
  });
  EXPECT_TRUE(msgs.shown.isEmpty());
}

TEST(Payslips, OneSlipPerRowInSheetOrderWithTheSameTitles) {
  Workshop w;
  SheetGrid sheet;
  sheet.load(2010, 4);
  withPayslipPreview(&sheet.grid, 2010, 4, [](ReportEngine* e) {
    EXPECT_EQ(e->masterRowsPrinted(), 30);
    // The grid holds 30 employees and nine visible columns, so each title should appear 30 times,
    // once on each slip.
    EXPECT_EQ(e->columnCount(), 9);  // every visible column, not only those in view
    const QStringList t = pageTexts(e);
    for (const char* title : {"部门名称", "职位名称", "员工代码", "员工姓名", "性别", "基本工资", "计件工资", "奖金",
                              "应发工资合计"})
      EXPECT_EQ(t.count(title), 30) << title;
    // filter matches substrings, so this also counts the longer heading that carries the
    // department and the employee.
    EXPECT_EQ(t.filter("青禾木业有限公司　2010年4月工资条").size(), 30);
    EXPECT_TRUE(t.contains("青禾木业有限公司　2010年4月工资条　　生产一车间　员工002"));  // the slip's employee
    // Department 01 holds the even codes, 02 the odd ones; each in code order.
    QStringList codes;
    for (const QString& s : t)
      if (QRegularExpression("^\\d{3}$").match(s).hasMatch()) codes << s;
    QStringList expected;
    for (int n = 2; n <= 30; n += 2) expected << MyFun::padZero(n, 3);
    for (int n = 1; n <= 29; n += 2) expected << MyFun::padZero(n, 3);
    EXPECT_EQ(codes, expected);
    EXPECT_TRUE(t.contains("1002.00"));  // f1 of employee 002, two decimals
    EXPECT_TRUE(t.contains("21.00"));    // f2 of employee 002
    // A raw field name must never show up as a slip title.
    EXPECT_FALSE(t.contains("bmcode"));
  });
}

TEST(Payslips, ColumnSettingsOfTheModeApply) {
  Workshop w;
  // Hiding two of the nine columns in the payslip mode leaves 7 columns. The entry mode reads
  // GzData0, which has no such keys, so it keeps all 9.
  MyFun::writeIni("GzData1", "col3", "0");  // 职位名称 and 计件工资 hidden for payslips
  MyFun::writeIni("GzData1", "col8", "0");
  SheetGrid payslipMode, entryMode;
  payslipMode.load(2010, 4);
  Setup::loadColumns("GzData1", &payslipMode.grid);
  entryMode.load(2010, 4);
  Setup::loadColumns("GzData0", &entryMode.grid);
  withPayslipPreview(&payslipMode.grid, 2010, 4, [](ReportEngine* e) {
    EXPECT_EQ(e->columnCount(), 7);
    const QStringList t = pageTexts(e);
    EXPECT_FALSE(t.contains("计件工资"));
    EXPECT_FALSE(t.contains("职位名称"));
    EXPECT_FALSE(t.contains("木工"));
    EXPECT_EQ(t.count("基本工资"), 30);
  });
  withPayslipPreview(&entryMode.grid, 2010, 4, [](ReportEngine* e) {
    EXPECT_EQ(e->columnCount(), 9);
    EXPECT_EQ(pageTexts(e).count("计件工资"), 30);
  });
}

// A missing template produces no message, no preview and no PDF. A malformed template produces a
// single error that names its line.
TEST(Payslips, TemplateMissingOrUnreadable) {
  Workshop w;
  SheetGrid sheet;
  sheet.load(2010, 4);
  MsgBox::Recorder msgs;
  bool shown = false;
  whenModal("ReportPreview", [&](QWidget* d) {
    shown = true;
    d->close();
  }, 300);

  QFile::remove(GzReports::payslipTemplatePath());
  GzReports::showPayslips(nullptr, &sheet.grid, 2010, 4);
  EXPECT_TRUE(msgs.shown.isEmpty());  // no layout, no report, no message
  EXPECT_FALSE(GzReports::writePayslipsPdf(&sheet.grid, 2010, 4, w.p.dir() + "x.pdf"));

  QFile f(GzReports::payslipTemplatePath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // This template has five lines, and the expected error cites the fifth one, "value = cells".
  f.write("[page]\nsize = A4\n[band]\ntype = columns\nvalue = cells\n");
  f.close();
  GzReports::showPayslips(nullptr, &sheet.grid, 2010, 4);
  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_EQ(msgs.shown[0].caption, "提示");
  EXPECT_EQ(msgs.shown[0].icon, MsgBox::Icon::Error);
  EXPECT_TRUE(msgs.shown[0].text.contains("第5行")) << msgs.shown[0].text.toStdString();
  // The predicate is always false, so this is simply a 400 ms wait. It outlasts the 300 ms handler
  // window, so a late preview would still set shown.
  waitFor([] { return false; }, 400);
  EXPECT_FALSE(shown);
}

TEST(Payslips, PdfOfTheMonth) {
  Workshop w;
  SheetGrid sheet;
  sheet.load(2010, 4);
  const QString pdf = w.p.dir() + "payslips.pdf";
  ASSERT_TRUE(GzReports::writePayslipsPdf(&sheet.grid, 2010, 4, pdf));
  keepPages(pdf, "payslips");
  const QString text = pdfText(pdf);
  EXPECT_EQ(text.count("2010年4月工资条"), 30) << text.toStdString();
  EXPECT_EQ(text.count("应发工资合计"), 30);
  EXPECT_TRUE(text.contains("员工017"));
  EXPECT_TRUE(text.contains("生产二车间"));
  EXPECT_TRUE(text.contains("1375.00"));  // f4 of employee 030
}

TEST(PaymentSheet, PdfOfTheMonth) {
  Workshop w;
  SheetGrid sheet;
  sheet.load(2010, 4);
  const GridPrintOptions o = GzReports::sheetPrintOptions("工资发放表", 2010, 4);
  EXPECT_EQ(o.textBefore, "   工资月份：2010年4月");
  EXPECT_EQ(o.textFont.pointSize(), 11);
  // At 96 dpi, 21 pixels × 72 / 96 gives 15.75 points.
  EXPECT_DOUBLE_EQ(o.headerFont.pointSizeF(), 15.75);  // 21 screen pixels
  EXPECT_TRUE(o.headerFont.bold());
  const QString pdf = w.p.dir() + "sheet.pdf";
  ASSERT_TRUE(GzReports::writePaymentSheetPdf(&sheet.grid, 2010, 4, pdf));
  keepPages(pdf, "paymentsheet");
  const QString text = pdfText(pdf);
  EXPECT_TRUE(text.contains("工资发放表")) << text.toStdString();
  EXPECT_TRUE(text.contains("工资月份：2010年4月"));
  EXPECT_TRUE(text.contains("应发工资合计"));
  EXPECT_TRUE(text.contains("员工030"));
  EXPECT_TRUE(text.contains("1002.00"));
}

TEST(GzSum, SumsPerDepartmentOfTheMonth) {
  Workshop w;
  QMdiArea area;
  area.resize(1000, 700);
  area.show();
  MyFun::setMdiArea(&area);
  Commands::clear();
  registerPayrollCommands();
  ASSERT_TRUE(Commands::run(Permission::SalarySummary));
  ASSERT_EQ(area.subWindowList().size(), 1);
  auto* win = qobject_cast<TfrmGzSum*>(area.subWindowList()[0]->widget());
  ASSERT_TRUE(win);
  // The command opens exactly one sub-window and maximises it, and the month picker starts on the
  // business month.
  EXPECT_TRUE(area.subWindowList()[0]->isMaximized());
  EXPECT_EQ(win->objectName(), "TfrmGzSum");
  EXPECT_EQ(win->windowTitle(), "工资汇总表");
  EXPECT_EQ(win->edtMonth->year(), 2010);  // the business month
  EXPECT_EQ(win->edtMonth->month(), 4);

  win->btnQuery->trigger();
  EXPECT_EQ(win->loadedYear(), 2010);
  EXPECT_EQ(win->loadedMonth(), 4);
  DataGrid* g = win->grid;
  ASSERT_EQ(g->columnCount(), 7);
  EXPECT_FALSE(g->isColumnVisible(0));
  EXPECT_EQ(g->column(0).tag, 1);
  EXPECT_EQ(g->column(1).title, "部门名称");
  EXPECT_EQ(g->column(1).width, 70);
  EXPECT_EQ(g->column(5).title, "应发工资合计");
  EXPECT_EQ(g->column(5).width, 60);
  EXPECT_EQ(g->column(5).displayFormat, "0.00");
  EXPECT_EQ(g->column(6).title, "人数");  // after the items: saved column choices keep their numbers
  // 办公室 has nobody; even codes are in 01, odd ones in 02; then the total.
  ASSERT_EQ(win->tmp->recordCount(), 3);
  // Employee n has f1 = 1000+n, f2 = 10.5n and f3 = n. The even codes give f1 = 15000 + 240 =
  // 15240 and the odd codes give 15000 + 225 = 15225. The f4 total over all 30 employees is 30000
  // + 465 + 4882.5 + 465 = 35812.5, which matches 1375 for employee 030.
  double even = 0, odd = 0, evenF2 = 0, evenF3 = 0, allF4 = 0;
  for (int n = 1; n <= 30; ++n) {
    (n % 2 ? odd : even) += 1000 + n;
    if (n % 2 == 0) evenF2 += n * 10.5, evenF3 += n;
    allF4 += 1000.0 + n + n * 10.5 + n;
  }
  EXPECT_EQ(g->cellText(0, 1), "生产一车间");
  EXPECT_EQ(g->cellText(1, 1), "生产二车间");
  EXPECT_EQ(g->cellText(0, 2), QString::number(even, 'f', 2));
  EXPECT_EQ(g->cellText(1, 2), QString::number(odd, 'f', 2));
  EXPECT_EQ(g->cellText(0, 3), QString::number(evenF2, 'f', 2));
  EXPECT_EQ(g->cellText(0, 4), QString::number(evenF3, 'f', 2));  // the text item sums too
  EXPECT_EQ(g->cellText(0, 6), "15");
  EXPECT_EQ(g->cellText(1, 6), "15");
  EXPECT_EQ(g->cellText(2, 1), "合计");
  EXPECT_EQ(g->cellText(2, 2), QString::number(even + odd, 'f', 2));
  EXPECT_EQ(g->cellText(2, 5), QString::number(allF4, 'f', 2));
  EXPECT_EQ(g->cellText(2, 6), "30");

  // A month whose items were never prepared: the department and the count.
  w.p.exec("insert into gzdata(xyear,xmonth,wkcode) values(2010,5,'001')");
  win->edtMonth->setYearMonth(2010, 5);
  win->btnQuery->trigger();
  ASSERT_EQ(g->columnCount(), 3);
  EXPECT_EQ(g->visibleColumns(), (QVector<int>{1, 2}));
  ASSERT_EQ(win->tmp->recordCount(), 2);
  EXPECT_EQ(g->cellText(0, 1), "生产二车间");
  EXPECT_EQ(g->cellText(1, 1), "合计");
  EXPECT_EQ(g->cellText(1, 2), "1");

  // The command again brings the same window back, maximised.
  area.subWindowList()[0]->showNormal();
  ASSERT_TRUE(Commands::run(Permission::SalarySummary));
  ASSERT_EQ(area.subWindowList().size(), 1);
  EXPECT_EQ(area.subWindowList()[0]->widget(), win);
  EXPECT_TRUE(area.subWindowList()[0]->isMaximized());
  win->btnExit->trigger();
  // btnExit closes the window through deferred deletion. Flushing DeferredDelete events lets the
  // sub-window list drain inside the wait.
  EXPECT_TRUE(waitFor([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return area.subWindowList().isEmpty();
  }));
  // The global area pointer is cleared because area is destroyed at the end of this scope.
  MyFun::setMdiArea(nullptr);
}

TEST(GzSum, PrintsTheSummaryToPdf) {
  Workshop w;
  auto* win = new TfrmGzSum;
  // printToPdf fails until a query has loaded a month. The query then uses the default month,
  // 2010-4, and the empty 办公室 department is left out.
  EXPECT_FALSE(win->printToPdf(w.p.dir() + "none.pdf"));  // nothing queried yet
  win->btnQuery->trigger();
  const QString pdf = w.p.dir() + "sum.pdf";
  ASSERT_TRUE(win->printToPdf(pdf));
  keepPages(pdf, "summary");
  const QString text = pdfText(pdf);
  EXPECT_TRUE(text.contains("工资汇总表")) << text.toStdString();
  EXPECT_TRUE(text.contains("工资月份：2010年4月"));
  EXPECT_TRUE(text.contains("生产一车间"));
  EXPECT_TRUE(text.contains("计件工资"));
  EXPECT_FALSE(text.contains("办公室"));
  delete win;
}

TEST(GzSum, SettingsAndExport) {
  Workshop w;
  MyFun::writeIni("GzSum", "col3", "0");  // 计件工资
  // col3=0 hides 计件工资, but col0=1 does not reveal the code column. The visible columns after the
  // query are therefore {1, 2, 4, 5, 6}.
  MyFun::writeIni("GzSum", "col0", "1");  // the fixed code column stays hidden
  auto* win = new TfrmGzSum;
  bool dialog = false;
  // This handler catches any modal dialog within 300 ms; pressing Setup with nothing loaded must
  // not open one.
  whenModal([&](QWidget* d) {
    dialog = true;
    d->close();
  }, 300);
  win->btnSetup->trigger();  // nothing loaded yet: no dialog
  waitFor([] { return false; }, 400);
  EXPECT_FALSE(dialog);

  win->btnQuery->trigger();
  EXPECT_EQ(win->grid->visibleColumns(), (QVector<int>{1, 2, 4, 5, 6}));
  whenModal("TfrmSetup", [&](QWidget* d) {
    dialog = true;
    d->close();
  });
  win->btnSetup->trigger();
  EXPECT_TRUE(dialog);

  FileDialog::Script files;
  // The scripted answer has no extension, and the export writes sum.xlsx, then shows exactly one
  // message.
  files.answer(w.p.dir() + "sum");
  MsgBox::Recorder msgs;
  win->btnExport->trigger();
  EXPECT_TRUE(QFileInfo::exists(w.p.dir() + "sum.xlsx"));
  EXPECT_EQ(msgs.shown.size(), 1);

  // A screenshot is saved only when QH_REPORT_PNG names a directory.
  if (!qEnvironmentVariable("QH_REPORT_PNG").isEmpty()) {
    win->resize(900, 300);
    win->grab().save(qEnvironmentVariable("QH_REPORT_PNG") + "/gzsum.png");
  }
  delete win;
}
