#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "payroll/SalaryMonth.h"
#include "common/MyFun.h"
#include "support/TestEnv.h"
#include "toolkit/DataSet.h"

// The month rules over a bare connection: no window is opened here.
namespace {

class SalaryMonthRules : public ::testing::Test {
 protected:
  void SetUp() override {
    env = std::make_unique<TestProgram>();
    env->exec("insert into depart values('01','生产部')");
    env->exec(
        "insert into worker(wkcode,wkname,bmcode,sex,state) values"
        "('0001','张三','01','男',0),('0002','李四','01','女',0),('0003','王五','01','男',1)");
    env->exec("insert into gzxm(xh,fname,xmname,ftype,fsize) values(1,'f1','基本工资',0,0)");
    env->exec("alter table gzdata add f1 float default 0");
  }
  void row(int y, int m, const QString& wkcode, const QVariant& f1) {
    env->exec("insert into gzdata(xyear,xmonth,wkcode,f1) values(:p1,:p2,:p3,:p4)", {y, m, wkcode, f1});
  }
  QStringList rowsOf(int y, int m) {
    return env->rows("select wkcode,f1 from gzdata where xyear=:p1 and xmonth=:p2 order by wkcode", {y, m});
  }
  int itemCopies(int y, int m) {
    return env->scalar("select count(*) from gzxm_m where xyear=:p1 and xmonth=:p2", {y, m}).toInt();
  }
  void refuseInsertsInto(int month) {
    env->exec(QString("create trigger refuse before insert on gzdata when new.xmonth=%1 and new.wkcode='0002' "
                      "begin select raise(abort,'磁盘已满'); end")
                  .arg(month));
  }

  std::unique_ptr<TestProgram> env;
};

TEST_F(SalaryMonthRules, CarryOverReplacesTheTargetWithTheSourceRows) {
  row(2026, 1, "0001", 1500.5);
  row(2026, 1, "0002", QVariant());
  row(2026, 1, "0003", 800);
  row(2026, 2, "0009", 9);
  env->exec("insert into gzxm_m(xyear,xmonth,xh,fname,xmname,ftype,fsize) values(2026,2,1,'f1','旧',0,0)");

  EXPECT_EQ(SalaryMonth::carryOver(env->db(), 2026, 1, 2026, 2), 3);
  EXPECT_EQ(rowsOf(2026, 2), QStringList({"0001|1500.5", "0002|", "0003|800"}));
  EXPECT_EQ(rowsOf(2026, 1), rowsOf(2026, 2));
  EXPECT_EQ(itemCopies(2026, 1), 1);  // the source gets its copy
  EXPECT_EQ(itemCopies(2026, 2), 0);  // the target's old copy went with its rows
}

TEST_F(SalaryMonthRules, CarryOverThatFailsLeavesBothMonthsAsTheyWere) {
  row(2026, 1, "0001", 1);
  row(2026, 1, "0002", 2);
  row(2026, 2, "0001", 9);
  env->exec("insert into gzxm_m(xyear,xmonth,xh,fname,xmname,ftype,fsize) values(2026,2,1,'f1','旧',0,0)");
  refuseInsertsInto(2);
  EXPECT_THROW(SalaryMonth::carryOver(env->db(), 2026, 1, 2026, 2), StoreError);
  EXPECT_EQ(rowsOf(2026, 2), QStringList({"0001|9"}));
  EXPECT_EQ(itemCopies(2026, 2), 1);
  EXPECT_EQ(itemCopies(2026, 1), 0);
  EXPECT_FALSE(env->db().inTransaction());
}

TEST_F(SalaryMonthRules, CarryOverRefusesTheSameMonth) {
  row(2026, 1, "0001", 1);
  EXPECT_THROW(SalaryMonth::carryOver(env->db(), 2026, 1, 2026, 1), StoreError);
  EXPECT_EQ(rowsOf(2026, 1), QStringList({"0001|1"}));
}

TEST_F(SalaryMonthRules, RegenerateStartsTheMonthAfresh) {
  row(2026, 3, "0001", 5);
  row(2026, 3, "0003", 7);
  SalaryMonth::regenerate(env->db(), 2026, 3);
  // one default row per employee in service, the item copy from the item list
  EXPECT_EQ(rowsOf(2026, 3), QStringList({"0001|0", "0002|0"}));
  EXPECT_EQ(itemCopies(2026, 3), 1);
}

TEST_F(SalaryMonthRules, RegenerateThatFailsKeepsTheOldMonth) {
  row(2026, 3, "0001", 5);
  refuseInsertsInto(3);
  EXPECT_THROW(SalaryMonth::regenerate(env->db(), 2026, 3), StoreError);
  EXPECT_EQ(rowsOf(2026, 3), QStringList({"0001|5"}));
  EXPECT_EQ(itemCopies(2026, 3), 0);
}

TEST_F(SalaryMonthRules, LoadReadsTheMonthByDepartmentAndCodeWithItsNames) {
  env->exec("insert into depart values('00','办公室')");
  env->exec("insert into worker_tp values('1','组长')");
  env->exec("update worker set bmcode='00',tpcode='1' where wkcode='0002'");
  SalaryMonth::prepare(env->db(), 2026, 4);
  env->exec("update gzdata set f1=3.5 where wkcode='0001'");
  row(2026, 4, "0003", 8);  // a leaver's row is read like any other

  DataSet sheet;
  const QVector<SalaryMonth::Item> items = SalaryMonth::load(env->db(), 2026, 4, sheet);
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].title, "基本工资");
  ASSERT_EQ(sheet.recordCount(), 3);
  QStringList read;
  for (int r = 0; r < sheet.recordCount(); ++r) {
    QStringList cells;
    for (int f = 0; f < sheet.fieldCount(); ++f) cells << sheet.valueAt(r, f).toString();
    read << cells.join('|');
  }
  EXPECT_EQ(read, QStringList({"00|1|办公室|组长|0002|李四|女|0", "01||生产部||0001|张三|男|3.5",
                               "01||生产部||0003|王五|男|8"}));
  EXPECT_EQ(sheet.fieldDef(SalaryMonth::sheetLayout().wkcode).name, "wkcode");
  EXPECT_EQ(sheet.fieldDef(SalaryMonth::sheetLayout().firstItem).name, "f1");
}

// A number kept as text reads as the text's own number, whether it is
// written plainly or otherwise.
TEST_F(SalaryMonthRules, LoadReadsNumbersKeptAsText) {
  env->exec("update gzxm set ftype=1 where fname='f1'");
  SalaryMonth::prepare(env->db(), 2026, 4);
  const QStringList texts = {" 12.50 ",
                             "1e3",
                             "-0.5",
                             "0.1",
                             "1.",
                             ".5",
                             "+5",
                             "\t7 ",
                             "-12345678901234567890.125",
                             "0.30000000000000004",
                             "007",
                             "2.675",
                             "1" + QString(400, '0')};
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    env->exec("update gzdata set f1=:p1 where wkcode='0001'", {text});
    DataSet sheet;
    SalaryMonth::load(env->db(), 2026, 4, sheet);
    EXPECT_EQ(sheet.valueAt(0, sheet.fieldIndex("f1")), QVariant(text.trimmed().toDouble()));
  }
}

TEST_F(SalaryMonthRules, LoadStopsAtWordsInATextItem) {
  env->exec("update gzxm set ftype=1 where fname='f1'");
  SalaryMonth::prepare(env->db(), 2026, 4);
  env->exec("update gzdata set f1='病假' where wkcode='0002'");
  DataSet sheet;
  try {
    SalaryMonth::load(env->db(), 2026, 4, sheet);
    FAIL() << "loaded";
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "员工 0002 的“基本工资”为“病假”，不是数值，本月无法调出");
  }
}

// The calculation over a plain table of numbers, as a batch tool would call
// it: no sheet, no window.
TEST_F(SalaryMonthRules, CalculatesAPlainTableOfNumbers) {
  const double words = std::numeric_limits<double>::quiet_NaN();
  SalaryMonth::SalaryTable table({"f1", "f2", "f3", "f4"}, {"0001", "0002", "0003"});
  const double input[3][2] = {{1000.005, 200}, {words, 300}, {2500, 0}};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 2; ++i) table.setValue(r, i, input[r][i]);
  table.setValue(2, 3, 7);
  const QVector<SalaryMonth::Formula> formulas = {
      {"F3", "f1+f2", ""},          // any letter case names the target
      {"f4", "f3*0.1", "f1>2000"},  // the condition passes over the others: f4 keeps its value
      {"f3", "0", ""},              // a second formula of a target does not count
  };
  const QVector<int> targets = SalaryMonth::calculate(env->db(), 2026, 4, formulas, table);
  EXPECT_EQ(targets, QVector<int>({2, 3}));
  EXPECT_EQ(table.value(0, 2), 1200.01);  // rounded to two decimals, half away from zero
  EXPECT_TRUE(table.isEmpty(0, 3));       // never set, condition not met
  EXPECT_TRUE(table.isEmpty(1, 2));       // words in f1: the formula fails, f3 becomes empty
  EXPECT_EQ(table.value(2, 2), 2500);
  EXPECT_EQ(table.value(2, 3), 250);  // reads f3 as just calculated
}

}  // namespace
