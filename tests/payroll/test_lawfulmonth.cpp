// The lawful month through the real salary window: cumulative withholding
// over twelve stored months against figures worked by hand, recalculation
// that stores the same figures, and staff changes inside a prepared month.
#include <gtest/gtest.h>

#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "CellTyping.h"
#include "payroll/GzData.h"
#include "payroll/SalaryMonth.h"
#include "support/TestEnv.h"
#include "toolkit/DataGrid.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"

namespace {

// Opens the salary window in mode 0 on one month and loads it. Each instance is a new window, so a
// test that reopens a month reads what was stored.
class SalaryWindow {
 public:
  explicit SalaryWindow(int year, int month) {
    w = std::make_unique<TfrmGzData>();
    w->setMode(0);
    w->resize(1000, 500);
    w->show();
    w->monthPicker()->setYearMonth(year, month);
    click("btnLoad");
  }
  void click(const char* name) {
    // The button is looked up by object name on the window's own toolbar; ASSERT_NE returns only
    // from click, so a missing button fails the test without a click.
    QToolButton* b = w->ownToolBar()->findChild<QToolButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }
  // Searches the loaded sheet row by row for this employee code and returns -1 when the employee
  // has no row.
  int rowOf(const QString& wkcode) {
    DataSet* t = w->sheet();
    for (int r = 0; r < t->recordCount(); ++r)
      if (t->valueAt(r, t->fieldIndex("wkcode")).toString() == wkcode) return r;
    return -1;
  }
  void type(const QString& wkcode, const QString& field, const QString& text) {
    const int row = rowOf(wkcode);
    ASSERT_GE(row, 0) << wkcode.toStdString();
    // Types into the grid cell on that row, in the column of the given field.
    typeInCell(w->dataGrid(), row, w->dataGrid()->columnOfField(field), text);
  }
  void calculate(MsgBox::Recorder& msg) {
    // Yes is scripted before the click for the question the calculation asks.
    msg.answerYes();
    click("btnCalc");
  }
  std::unique_ptr<TfrmGzData> w;
};

// Gross pay, social insurance, special additional deductions and the
// 60,000-yuan flag are typed; the cumulative taxable income and the month's
// tax are the formulas the manual gives.
class LawfulMonth : public ::testing::Test {
 protected:
  void SetUp() override {
    env = std::make_unique<TestProgram>();
    env->exec("insert into depart values('01','生产部')");
    env->login("admin", "01", "2026-01-10");
    const char* items[] = {"应发工资", "社保合计", "专项附加扣除", "六万元扣除", "累计应纳税所得额", "本月个税"};
    for (int n = 1; n <= 6; ++n) {
      env->exec("insert into gzxm(xh,fname,xmname,ftype,fsize) values(:p1,:p2,:p3,0,0)",
                {n, "f" + QString::number(n), QString::fromUtf8(items[n - 1])});
      // Each item is numeric, with a float column that defaults to 0.
      env->exec("alter table gzdata add f" + QString::number(n) + " float default 0");
    }
    // f5 adds the year so far plus this month: gross, minus insurance, minus special deductions,
    // minus 60000 when f4 is 1 or 5000 per month otherwise. f6 is the tax on f5 less the tax
    // already withheld this year, never below 0.
    env->exec("insert into gzgs(xh,fname,gs,con) values(1,'f5',:p1,''),(2,'f6',:p2,'')",
              {"YTD(f1)+f1-YTD(f2)-f2-YTD(f3)-f3-IIF(f4=1,60000,5000*MONTHS())", "MAX(TAX(f5)-YTD(f6),0)"});
  }
  void hire(const QString& code, const QString& name, int state = 0) {
    env->exec("insert into worker(wkcode,wkname,bmcode,sex,gztp,state) values(:p1,:p2,'01','女',0,:p3)",
              {code, name, state});
  }
  // Returns the chosen columns of one stored row joined by the rows() helper, or "<no row>" when
  // the employee has no row that month.
  QString stored(int year, int month, const QString& wkcode, const QString& columns) {
    return env->rows("select " + columns + " from gzdata where xyear=:p1 and xmonth=:p2 and wkcode=:p3",
                     {year, month, wkcode})
        .value(0, "<no row>");
  }
  std::unique_ptr<TestProgram> env;
};

TEST_F(LawfulMonth, TwelveMonthsWithholdAsWorkedByHand) {
  hire("0001", "高薪");     // 20,000 gross, 2,000 insurance, 3,000 special deductions
  hire("0002", "平薪");     // 8,000 gross, 800 insurance
  hire("0003", "计件");     // piece-rate pay varying, 500 insurance
  hire("0004", "计件六万");  // the same under the 60,000-yuan rule
  const double piece[] = {9000, 9000, 9000, 2000, 2000, 2000, 9000, 9000, 2000, 2000, 2000, 2000};
  MsgBox::Recorder msg;
  QStringList tax1, tax2, tax3, tax4;
  for (int m = 1; m <= 12; ++m) {
    // A new window per month: loading the month creates its four rows, which the calculation then
    // fills.
    SalaryWindow s(2026, m);
    ASSERT_EQ(s.w->sheet()->recordCount(), 4) << m;
    s.type("0001", "f1", "20000");
    s.type("0001", "f2", "2000");
    s.type("0001", "f3", "3000");
    s.type("0002", "f1", "8000");
    s.type("0002", "f2", "800");
    for (const char* code : {"0003", "0004"}) {
      s.type(code, "f1", QString::number(piece[m - 1]));
      s.type(code, "f2", "500");
    }
    // Only 0004 carries the 60,000-yuan flag.
    s.type("0004", "f4", "1");
    s.calculate(msg);
    ASSERT_TRUE(msg.saw("计算完毕")) << m << msg.lastText().toStdString();
    msg.clear();
    // f6 is read back from the database, so the figures are the stored ones.
    tax1 << stored(2026, m, "0001", "f6");
    tax2 << stored(2026, m, "0002", "f6");
    tax3 << stored(2026, m, "0003", "f6");
    tax4 << stored(2026, m, "0004", "f6");
  }
  EXPECT_EQ(tax1, QStringList({"300", "300", "300", "580", "1000", "1000", "1000", "1000", "1000", "1000", "1000",
                               "1000"}));
  // For 0002, each month adds 8000-800-5000 = 2200 to f5, and the tax withheld is the same 66
  // every month.
  EXPECT_EQ(tax2, QStringList(12, "66"));
  // For 0003, months 1 to 3 give f5 = 3500, 7000 and 10500, with 105 withheld each month. In month
  // 4, f5 falls to 10500+2000-500-5000 = 7000; its tax is below the 315 already withheld, MAX
  // clamps the month to 0, and the year totals 315.
  EXPECT_EQ(tax3, QStringList({"105", "105", "105", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
  // 0004 has the same pay, but 60000 is subtracted from month 1 on, so f5 stays negative and no
  // tax is due.
  EXPECT_EQ(tax4, QStringList(12, "0"));
  EXPECT_EQ(env->scalar("select sum(f6) from gzdata where xyear=2026 and wkcode='0003'").toDouble(), 315);
  // the cumulative figures behind them
  EXPECT_EQ(stored(2026, 4, "0001", "f5"), "40000");
  // December for 0003 is pay of 5×9000 + 7×2000 = 59000, less 12×500 insurance and 12×5000, giving
  // -7000; 0004 subtracts 60000 instead and lands on the same figure.
  EXPECT_EQ(stored(2026, 12, "0003", "f5"), "-7000");
  EXPECT_EQ(stored(2026, 12, "0004", "f5"), "-7000");

  // Calculating any month again, at once or after reopening it, stores the
  // same figures for the whole year.
  const QStringList year = env->rows("select * from gzdata order by xyear,xmonth,wkcode");
  for (int m : {1, 4, 12}) {
    SalaryWindow s(2026, m);
    s.calculate(msg);
    // Calculating twice in the same window must leave the table unchanged, so a month's own stored
    // result does not feed back into its formulas.
    s.calculate(msg);
    EXPECT_EQ(msg.texts().count("计算完毕"), 2) << m;
    msg.clear();
    // Recalculating month 1 or 4 after later months exist must not change those later months
    // either.
    EXPECT_EQ(env->rows("select * from gzdata order by xyear,xmonth,wkcode"), year) << m;
  }
  // and so does the same calculation without the window
  for (int m = 1; m <= 12; ++m) SalaryMonth::recalculate(env->db(), 2026, m);
  EXPECT_EQ(env->rows("select * from gzdata order by xyear,xmonth,wkcode"), year);
}

TEST_F(LawfulMonth, JanuaryStartsAfreshAndPrevReadsDecember) {
  hire("0001", "高薪");
  // f3 reads the previous month's gross; MONTH() and YEAR() are multiplied by 0, so they are
  // called without changing the result.
  env->exec("insert into gzgs(xh,fname,gs,con) values(3,'f3','PREV(f1)+MONTH()*0+YEAR()*0','')");
  // December 2025 holds 1000 tax withheld; PREV must reach this row, while January's year-to-date
  // figures must not.
  env->exec("insert into gzdata(xyear,xmonth,wkcode,f1,f2,f6) values(2025,12,'0001',20000,2000,1000)");
  MsgBox::Recorder msg;
  SalaryWindow s(2026, 1);
  s.type("0001", "f1", "20000");
  s.type("0001", "f2", "2000");
  s.calculate(msg);
  // f3 is calculated (December's gross) before f5 and f6 read it
  EXPECT_EQ(stored(2026, 1, "0001", "f3,f5,f6"), "20000|-7000|0");
}

// "更新人员": new hires in service get a row with default values, leavers'
// rows go on Yes and stay on No, every other row keeps its values.
class UpdateStaff : public LawfulMonth {
 protected:
  void SetUp() override {
    LawfulMonth::SetUp();
    // Three employees get a calculated March; then 0002 leaves and 0004 joins, so March is out of
    // date by one of each.
    hire("0001", "甲");
    hire("0002", "乙");
    hire("0003", "丙");
    MsgBox::Recorder msg;
    SalaryWindow s(2026, 3);
    s.type("0001", "f1", "5000");
    s.type("0002", "f1", "6000");
    s.type("0003", "f1", "7000");
    s.calculate(msg);
    env->exec("update worker set state=1 where wkcode='0002'");
    hire("0004", "丁");
    hire("0005", "戊", 1);  // left before the month: gets no row
  }
  QStringList others() {
    // The whole rows of the two employees the change does not touch, compared before and after.
    return env->rows("select * from gzdata where xyear=2026 and xmonth=3 and wkcode in ('0001','0003') order by wkcode");
  }
};

TEST_F(UpdateStaff, AddsNewHiresAndRemovesLeaversOnYes) {
  const QStringList before = others();
  MsgBox::Recorder msg;
  SalaryWindow s(2026, 3);
  msg.answerYes();
  s.click("btnUpdateStaff");
  EXPECT_EQ(msg.texts(), QStringList({"有 1 名离职员工在本月工资表中，是否删除他们的工资行？",
                                      "本月工资表已更新：增加 1 名在职员工，删除 1 名离职员工。"}));
  EXPECT_EQ(msg.shown.value(0).caption, "询问");
  EXPECT_EQ(env->rows("select wkcode from gzdata where xyear=2026 and xmonth=3 order by wkcode"),
            QStringList({"0001", "0003", "0004"}));
  // f5 is 0 rather than the -15000 its formula would give for March, so the added row is not
  // calculated.
  EXPECT_EQ(stored(2026, 3, "0004", "f1,f5,f6"), "0|0|0");
  EXPECT_EQ(others(), before);
  EXPECT_EQ(s.w->sheet()->recordCount(), 3);  // reloaded
  EXPECT_GE(s.rowOf("0004"), 0);

  // nothing more to do: no question, nothing changed
  msg.clear();
  // A second run finds nothing to add or remove, so it asks no question and reports zero of each.
  s.click("btnUpdateStaff");
  EXPECT_EQ(msg.texts(), QStringList({"本月工资表已更新：增加 0 名在职员工，删除 0 名离职员工。"}));
}

TEST_F(UpdateStaff, KeepsLeaversOnNo) {
  const QStringList before = others();
  const QString leaver = stored(2026, 3, "0002", "*");
  MsgBox::Recorder msg;
  SalaryWindow s(2026, 3);
  // No keeps the leaver's row exactly as stored; the new hire is still added.
  msg.answerNo();
  s.click("btnUpdateStaff");
  EXPECT_EQ(msg.texts().value(1), "本月工资表已更新：增加 1 名在职员工，删除 0 名离职员工。");
  EXPECT_EQ(env->rows("select wkcode from gzdata where xyear=2026 and xmonth=3 order by wkcode"),
            QStringList({"0001", "0002", "0003", "0004"}));
  EXPECT_EQ(stored(2026, 3, "0002", "*"), leaver);
  EXPECT_EQ(others(), before);
}

TEST_F(UpdateStaff, SettlesTypedValuesFirst) {
  MsgBox::Recorder msg;
  SalaryWindow s(2026, 3);
  s.type("0001", "f1", "9999");
  // Cancel on the question about unsaved edits stops the whole update: 0004 gets no row and the
  // typed 9999 is not saved.
  msg.answer(MsgBox::Answer::Cancel);
  s.click("btnUpdateStaff");
  EXPECT_EQ(msg.texts(), QStringList{"数据已修改，是否计算并保存？"});
  EXPECT_EQ(stored(2026, 3, "0004", "wkcode"), "<no row>");
  EXPECT_EQ(stored(2026, 3, "0001", "f1"), "5000");
}

TEST_F(UpdateStaff, IsOfTheEntryWindowAndNeedsALoadedMonth) {
  MsgBox::Recorder msg;
  auto w = std::make_unique<TfrmGzData>();
  w->setMode(0);
  w->show();
  QToolButton* b = w->ownToolBar()->findChild<QToolButton*>("btnUpdateStaff");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->text(), "更新人员");
  QStringList order;
  for (QAction* a : w->ownToolBar()->actions())
    if (!a->text().isEmpty()) order << a->text();
  EXPECT_EQ(order.mid(0, 4), QStringList({"调出", "重新生成", "更新人员", "计算"}));
  // With no month loaded, the button does nothing and shows no message.
  b->click();  // nothing loaded
  EXPECT_TRUE(msg.texts().isEmpty());
  EXPECT_EQ(env->scalar("select count(*) from gzdata where wkcode='0004'").toInt(), 0);

  for (int mode : {1, 2}) {
    TfrmGzData view;
    view.setMode(mode);
    // Pending deferred deletes are processed before the lookup, so objects removed with
    // deleteLater no longer count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.ownToolBar()->findChild<QToolButton*>("btnUpdateStaff"), nullptr) << mode;
  }
}

TEST_F(UpdateStaff, AFailureChangesNothing) {
  const QStringList before = env->rows("select * from gzdata order by wkcode");
  env->exec(
      "create trigger refuse before delete on gzdata begin select raise(abort,'磁盘已满'); end");
  MsgBox::Recorder msg;
  SalaryWindow s(2026, 3);
  msg.answerYes();
  s.click("btnUpdateStaff");
  EXPECT_TRUE(msg.lastText().contains("磁盘已满")) << msg.lastText().toStdString();
  EXPECT_EQ(env->rows("select * from gzdata order by wkcode"), before);  // the new hire's row went too
}

}  // namespace
