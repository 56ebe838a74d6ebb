/*
 * Tests importing salary values from an xlsx workbook into the monthly salary sheet. The fixture
 * seeds four employees (0003 with state 1), three items where f3 is calculated as f1+f2, and opens
 * the sheet in mode 0 on April 2010 without loading it. importFile answers the file dialog with a
 * path, triggers the import action and hands the import dialog to a callback that inspects it and
 * presses a button. Imported values change only the grid; gzdata changes after 计算. The tests also
 * cover cancelling, the close question, the need for a loaded month, the template export and the
 * read-only mode.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "payroll/GzData.h"
#include "toolkit/DataGrid.h"
#include "toolkit/ImportDrive.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"

using importing::preview;
using importing::reasons;
using importing::workbook;

namespace {

// April 2010 of a small workshop: three employees in service, one who left;
// 应发 is computed from 基本工资 and 奖金.
class SalaryImport : public ::testing::Test {
 protected:
  TestProgram env;
  MsgBox::Recorder rec;
  // Scripts the answers to file dialogs and records each call; the template test reads the
  // suggested path from the last call.
  FileDialog::Script files;
  // Holds the workbooks and the template for the fixture's lifetime.
  QTemporaryDir dir;
  std::unique_ptr<TfrmGzData> w;

  void SetUp() override {
    env.exec("insert into depart values('01','生产部')");
    // 0003 has state 1, and the import later reports it as having no record in this month's sheet,
    // so loading leaves it out.
    env.exec(
        "insert into worker(wkcode,wkname,bmcode,sex,state) values"
        "('0001','张三','01','男',0),('0002','李四','01','女',0),('0003','王五','01','男',1),('0004','赵六','01','男',0)");
    const char* items[] = {"基本工资", "奖金", "应发"};
    for (int n = 1; n <= 3; ++n) {
      env.exec("insert into gzxm(xh,fname,xmname,ftype,fsize) values(:p1,:p2,:p3,0,0)",
               {n, "f" + QString::number(n), QString::fromUtf8(items[n - 1])});
      env.exec("alter table gzdata add f" + QString::number(n) + " float default 0");
    }
    // Making f3 a formula is why the import skips the 应发 column.
    env.exec("insert into gzgs(xh,fname,gs,con) values(1,'f3','f1+f2','')");
    w = std::make_unique<TfrmGzData>();
    // Mode 0 is the one with the import action; mode 1 has none, as the last test checks.
    w->setMode(0);
    w->resize(900, 500);
    w->show();
    // Only the month is chosen. Each test calls load() itself, so one test can try importing
    // before anything is loaded.
    w->monthPicker()->setYearMonth(2010, 4);
  }
  void TearDown() override { w.reset(); }

  QToolButton* button(const char* name) { return w->ownToolBar()->findChild<QToolButton*>(name); }
  void load() { button("btnLoad")->click(); }
  // The import entry is a QAction rather than a QToolButton; its menu carries the template entry.
  QAction* importButton() { return w->ownToolBar()->findChild<QAction*>("btnImport"); }
  bool importFile(const QString& path, const std::function<void(TfrmImport*)>& look) {
    return preview(files, path, [this] { importButton()->trigger(); }, look);
  }
  // The sheet's values of an employee, as the grid shows them.
  QString sheet(const QString& wkcode) {
    // Finds the employee's record in the sheet, then reads the grid's formatted text for f1..f3 at
    // the same row index. It returns "-" when the employee is not on the sheet.
    DataSet* t = w->sheet();
    DataGrid* g = w->dataGrid();
    for (int r = 0; r < t->recordCount(); ++r)
      if (t->valueAt(r, t->fieldIndex("wkcode")).toString() == wkcode)
        return QStringList{g->cellText(r, g->columnOfField("f1")), g->cellText(r, g->columnOfField("f2")),
                           g->cellText(r, g->columnOfField("f3"))}
            .join('|');
    return "-";
  }
  // Each stored row is joined with '|' and its numbers come back unformatted, so the grid's
  // "3000.00" appears here as "3000".
  QStringList stored() { return env.rows("select wkcode,f1,f2,f3 from gzdata where xyear=2010 and xmonth=4 order by wkcode"); }
};

}  // namespace

TEST_F(SalaryImport, InputItemsGoIntoTheSheetAndAreSavedByTheCalculation) {
  load();
  ASSERT_NE(importButton(), nullptr);
  // Captured right after load, so any later change to gzdata would show against it.
  const QStringList before = stored();
  // Each row exercises one case. Row 2 is fully valid; 李四's "abc" rejects the whole row, including
  // its bonus. 0003 is not on the sheet, 0009 is unknown, the second 0001 repeats row 2, one row
  // has no code, and 4.0 with "1,500" is read as 0004 with 1500. The 应发 and 加班费 columns are not
  // imported.
  const QString path = workbook(dir, "考勤.xlsx", {"员工代码", "员工姓名", "基本工资", "奖金", "应发", "加班费"},
                                {
                                    {QString("0001"), QString("张三"), 3000.0, 200.0, 9999.0, 50.0},
                                    {QString("0002"), QString("李四"), QString("abc"), 100.0, QVariant(), QVariant()},
                                    {QString("0003"), QString("王五"), 1000.0, QVariant(), QVariant(), QVariant()},
                                    {QString("0009"), QVariant(), 1000.0, QVariant(), QVariant(), QVariant()},
                                    {QString("0001"), QString("张三"), 1.0, QVariant(), QVariant(), QVariant()},
                                    {QVariant(), QString("无名"), 1.0, QVariant(), QVariant(), QVariant()},
                                    {4.0, QString("赵六"), QString("1,500"), QVariant(), QVariant(), QVariant()},
                                });
  EXPECT_TRUE(importFile(path, [&](TfrmImport* d) {
    EXPECT_EQ(d->windowTitle(), "导入工资数据");
    EXPECT_EQ(d->lblNotes->text(), "“应发”由公式计算，不导入\n“加班费”不是本月的工资项目，不导入");
    EXPECT_EQ(reasons(d), QStringList({"", "“基本工资”的值“abc”不是数值", "员工[0003]王五在本月工资表中没有记录",
                                       "员工“0009”不存在", "员工代码“0001”与第2行重复", "请填写员工代码", ""}));
    const QStringList rows = importing::shown(d);
    EXPECT_EQ(rows[0], "2|填入||0001|张三|3000.00|200.00");
    EXPECT_EQ(rows[6], "8|填入||0004|赵六|1500.00|0.00") << "an empty cell keeps the sheet's value";
    importing::press(d, d->btnImport);
  }));
  EXPECT_EQ(rec.texts(), QStringList{"已将2名员工的数据填入工资表，按“计算”后保存"});
  // f3 stays at 0.00 even though f1+f2 is 3200, because calculated items change only on 计算.
  EXPECT_EQ(sheet("0001"), "3000.00|200.00|0.00");
  EXPECT_EQ(sheet("0002"), "0.00|0.00|0.00");
  EXPECT_EQ(sheet("0004"), "1500.00|0.00|0.00");
  EXPECT_EQ(stored(), before) << "nothing is saved before 计算";

  rec.clear();
  button("btnCalc")->click();
  EXPECT_TRUE(rec.saw("计算完毕"));
  // 计算 saves the sheet's rows; 0001 gives 3000+200 = 3200 and 0004 gives 1500+0 = 1500.
  EXPECT_EQ(stored(), QStringList({"0001|3000|200|3200", "0002|0|0|0", "0004|1500|0|1500"}));
}

TEST_F(SalaryImport, CancelChangesNothingAndClosingAfterAnImportAsks) {
  load();
  const QString path = workbook(dir, "考勤.xlsx", {"员工代码", "基本工资"}, {{QString("0001"), 3000.0}});
  EXPECT_TRUE(importFile(path, [&](TfrmImport* d) { importing::press(d, d->btnCancel); }));
  EXPECT_EQ(sheet("0001"), "0.00|0.00|0.00");

  EXPECT_TRUE(importFile(path, [&](TfrmImport* d) { importing::press(d, d->btnImport); }));
  EXPECT_EQ(sheet("0001"), "3000.00|0.00|0.00");
  rec.clear();
  // Cancelling the question must keep the window open with the imported values.
  rec.answer(MsgBox::Answer::Cancel);
  w->close();
  EXPECT_EQ(rec.texts(), QStringList{"数据已修改，是否计算并保存？"});
  EXPECT_TRUE(w->isVisible()) << "imported values are not dropped without a question";
}

TEST_F(SalaryImport, NeedsALoadedMonthAndOffersATemplateOfTheInputItems) {
  ASSERT_NE(importButton(), nullptr);
  // Triggering import before load only shows a message; no file dialog is opened.
  importButton()->trigger();
  EXPECT_EQ(rec.texts(), QStringList{"请先调出要导入的月份"});
  EXPECT_TRUE(files.calls.isEmpty());

  load();
  const QString tpl = dir.filePath("模板.xlsx");
  files.answer(tpl);
  importButton()->menu()->findChild<QAction*>("mnuTemplate")->trigger();
  // The suggested file name carries the loaded year and month.
  EXPECT_TRUE(files.calls.last().dir.endsWith("工资数据导入模板-2010年4月.xlsx")) << files.calls.last().dir.toStdString();
  ImportTable t;
  QString why;
  ASSERT_TRUE(ImportFile::read(tpl, &t, &why)) << why.toStdString();
  t.useTitles({"员工代码"});
  // The template holds the code and name titles plus the input items only; the calculated 应发 is
  // absent.
  EXPECT_EQ(t.titles, QStringList({"员工代码", "员工姓名", "基本工资", "奖金"}));
  ASSERT_EQ(t.rows.size(), 1);
  EXPECT_EQ(ImportFile::text(t.cell(0, 0)), "0001");

  // the read-only views import nothing
  TfrmGzData view;
  // A second window in mode 1 has no import action at all.
  view.setMode(1);
  EXPECT_EQ(view.ownToolBar()->findChild<QAction*>("btnImport"), nullptr);
}
