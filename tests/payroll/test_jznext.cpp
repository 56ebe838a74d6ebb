/*
 * Exercises the carry-over dialog, which copies one month's salary rows in gzdata into another
 * month. The fixture builds a department, three employees and two items, one numeric and one text,
 * with matching gzdata columns. month() fills a month's rows and, optionally, its gzxm_m item
 * copy; carry() sets both month pickers and presses the confirm button. Message answers are
 * scripted through MsgBox::Recorder before carry. The tests then read back each month's rows and
 * item copies after refusals, declined questions, success and an insert aborted by a trigger.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>

#include "app/Commands.h"
#include "payroll/JzNext.h"
#include "support/TestEnv.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"
#include "store/Permission.h"

// Called by the command test to register the commands before CarryOver is run.
void registerSheetCommands();

namespace {

// Two items (f2 a text item) and three employees, 0003 having left.
class JzNextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own program and database, released with the fixture.
    env = std::make_unique<TestProgram>();
    env->exec("insert into depart values('01','生产部')");
    env->exec(
        "insert into worker(wkcode,wkname,bmcode,sex,state) values"
        "('0001','张三','01','男',0),('0002','李四','01','女',0),('0003','王五','01','男',1)");
    env->exec("insert into gzxm(xh,fname,xmname,ftype,fsize) values(1,'f1','基本工资',0,0),(2,'f2','备注',1,10)");
    env->exec("alter table gzdata add f1 float default 0");
    env->exec("alter table gzdata add f2 varchar(10)");
  }

  void month(int y, int m, const QStringList& rows, bool itemCopy = true) {
    for (const QString& r : rows) {
      // Each row is "wkcode|f1|f2", and an empty field is bound as a null QVariant so it stores
      // NULL; e.g. "0002||" gives a row with both items NULL.
      QStringList v = r.split('|');
      env->exec("insert into gzdata(xyear,xmonth,wkcode,f1,f2) values(:p1,:p2,:p3,:p4,:p5)",
                {y, m, v[0], v[1].isEmpty() ? QVariant() : QVariant(v[1].toDouble()),
                 v[2].isEmpty() ? QVariant() : QVariant(v[2])});
    }
    // The item copy snapshots every gzxm row under the given year and month; tests pass false to
    // leave a month without one.
    if (itemCopy)
      env->exec(
          "insert into gzxm_m(xyear,xmonth,xh,fname,xmname,ftype,fsize) "
          "select :p1,:p2,xh,fname,xmname,ftype,fsize from gzxm",
          {y, m});
  }
  QStringList rowsOf(int y, int m) {
    return env->rows("select wkcode,f1,f2 from gzdata where xyear=:p1 and xmonth=:p2 order by wkcode", {y, m});
  }
  int itemCopies(int y, int m) {
    return env->scalar("select count(*) from gzxm_m where xyear=:p1 and xmonth=:p2", {y, m}).toInt();
  }
  // Sets the months and presses "结转" with the answers scripted.
  void carry(TfrmJzNext& d, int y1, int m1, int y2, int m2) {
    d.sourcePicker()->setYearMonth(y1, m1);
    d.targetPicker()->setYearMonth(y2, m2);
    // Answers must be scripted before this click, because the questions are asked inside it.
    d.findChild<QPushButton*>("btnYes")->click();
  }

  std::unique_ptr<TestProgram> env;
};

TEST_F(JzNextTest, ProposesTheLatestMonthAndTheOneAfterIt) {
  {
    // With no stored rows, the dialog proposes the business month and the month after it.
    TfrmJzNext d;  // no salary rows: the business month (2010-04-15)
    EXPECT_EQ(d.sourcePicker()->date(), QDate(2010, 4, 1));
    EXPECT_EQ(d.targetPicker()->date(), QDate(2010, 5, 1));
    EXPECT_EQ(d.windowTitle(), "结转下月");
  }
  month(2009, 11, {"0001|1|"});
  month(2009, 12, {"0001|1|"});
  TfrmJzNext d;
  // The latest stored month is proposed as the source, and the target rolls over the year: 2009-12
  // becomes 2010-01.
  EXPECT_EQ(d.sourcePicker()->date(), QDate(2009, 12, 1));
  EXPECT_EQ(d.targetPicker()->date(), QDate(2010, 1, 1));
  EXPECT_EQ(d.sourcePicker()->text(), "2009年12月");
}

TEST_F(JzNextTest, RefusesAnEmptySourceAndTheSameMonth) {
  month(2010, 5, {"0001|1|"});
  TfrmJzNext d;
  MsgBox::Recorder rec;
  // April has no rows, so the first attempt is refused, and the second names the same month twice;
  // neither error touches May's row.
  carry(d, 2010, 4, 2010, 5);
  carry(d, 2010, 5, 2010, 5);
  EXPECT_EQ(rec.texts(), QStringList({"转出月份没有工资数据", "转出转入月份不能是同一个月"}));
  EXPECT_EQ(rec.shown[0].caption, "错误");
  EXPECT_EQ(rowsOf(2010, 5), QStringList({"0001|1|"}));
}

TEST_F(JzNextTest, CopiesEveryRowWithItsValuesAndAsksBeforeReplacing) {
  month(2010, 4, {"0001|1500.5|12.5", "0002||", "0003|800|"});
  month(2010, 5, {"0001|9|9", "0009|9|9"});
  TfrmJzNext d;
  // May, the latest month with rows, is proposed as the source.
  EXPECT_EQ(d.sourcePicker()->date(), QDate(2010, 5, 1));

  MsgBox::Recorder rec;
  // Yes to the confirmation and No to overwriting May means nothing is copied.
  rec.answerYes().answerNo();
  carry(d, 2010, 4, 2010, 5);
  EXPECT_EQ(rec.texts(), QStringList({"确认要结转吗？", "转入月份工资数据已存在，覆盖吗？"}));
  EXPECT_EQ(rowsOf(2010, 5), QStringList({"0001|9|9", "0009|9|9"}));

  rec.clear();
  rec.answerNo();
  // No to the confirmation stops at the first question.
  carry(d, 2010, 4, 2010, 5);
  EXPECT_EQ(rec.texts(), QStringList({"确认要结转吗？"}));
  EXPECT_EQ(rowsOf(2010, 5), QStringList({"0001|9|9", "0009|9|9"}));

  rec.clear();
  // With nothing scripted, both questions are answered Yes and May is replaced entirely: 0009,
  // which April lacks, is gone.
  carry(d, 2010, 4, 2010, 5);
  EXPECT_EQ(rec.lastText(), "结转成功");
  // the employee who has left is carried too; NULL stays NULL
  EXPECT_EQ(rowsOf(2010, 5), QStringList({"0001|1500.5|12.5", "0002||", "0003|800|"}));
  EXPECT_EQ(rowsOf(2010, 4), rowsOf(2010, 5));
  EXPECT_EQ(itemCopies(2010, 5), 0);  // made by the salary sheet on first load
}

TEST_F(JzNextTest, CarriesBackwardsAndGivesTheSourceAnItemCopy) {
  month(2010, 4, {"0001|1|"});
  // May has rows but no item copy, so carrying it back to April must create one for May.
  month(2010, 5, {"0001|2|x", "0002|3|"}, /*itemCopy=*/false);
  TfrmJzNext d;
  MsgBox::Recorder rec;
  carry(d, 2010, 5, 2010, 4);
  EXPECT_EQ(rec.texts(), QStringList({"确认要结转吗？", "转入月份工资数据已存在，覆盖吗？", "结转成功"}));
  EXPECT_EQ(rowsOf(2010, 4), QStringList({"0001|2|x", "0002|3|"}));
  EXPECT_EQ(itemCopies(2010, 5), 2);
  EXPECT_EQ(itemCopies(2010, 4), 0);  // the old target's copy went with its rows
}

TEST_F(JzNextTest, FailedCopyLeavesTheOldTargetInPlace) {
  month(2010, 4, {"0001|1|", "0002|2|"}, /*itemCopy=*/false);
  month(2010, 5, {"0001|9|9"});
  // The trigger aborts only the insert of 0002 into May, so the expected result requires the whole
  // copy, including 0001's row, to be undone.
  env->exec(
      "create trigger refuse before insert on gzdata when new.wkcode='0002' and new.xmonth=5 "
      "begin select raise(abort,'磁盘已满'); end");
  TfrmJzNext d;
  MsgBox::Recorder rec;
  carry(d, 2010, 4, 2010, 5);
  // The database error text appears in the parentheses of the failure message.
  EXPECT_EQ(rec.lastText(), "结转失败(磁盘已满)");
  EXPECT_EQ(rec.shown.last().caption, "错误");
  EXPECT_EQ(rowsOf(2010, 5), QStringList({"0001|9|9"}));
  // May keeps its old row and its two-item copy.
  EXPECT_EQ(itemCopies(2010, 5), 2);
  EXPECT_EQ(itemCopies(2010, 4), 0);  // the source's new copy is rolled back as well
}

TEST_F(JzNextTest, CommandOpensTheDialogModally) {
  // The command registry is cleared before and after, so registrations do not carry into other
  // tests.
  Commands::clear();
  registerSheetCommands();
  month(2010, 4, {"0001|1|"});
  MsgBox::Recorder rec;
  bool seen = false;
  whenModal([&](QWidget* w) {
    seen = w->objectName() == "TfrmJzNext";
    // Confirms the proposed April-to-May carry-over, then closes the dialog with cancel.
    w->findChild<QPushButton*>("btnYes")->click();
    w->findChild<QPushButton*>("btnCancel")->click();
  });
  EXPECT_TRUE(Commands::run(Permission::CarryOver));
  EXPECT_TRUE(seen);
  EXPECT_EQ(rec.lastText(), "结转成功");
  EXPECT_EQ(rowsOf(2010, 5), QStringList({"0001|1|"}));
  Commands::clear();
}

}  // namespace
