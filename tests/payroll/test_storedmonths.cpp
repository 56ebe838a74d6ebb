/*
 * Checks that StoredMonths answers YTD, PREV and MONTHS() from gzdata rows of earlier months, and
 * that TaxTable parses, checks, stores and reloads its bracket rows. Each month case runs in the
 * order the code relies on. The parser lists the items an expression references, and readRows
 * reads those columns for the loaded month. setEmployee then picks one wkcode, and the parser
 * evaluates with the StoredMonths as its context. Tax brackets travel as comma-separated text
 * rows, saved into params from pid 101 upward inside a Transaction and read back by load.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "payroll/ExParser.h"
#include "payroll/StoredMonths.h"
#include "payroll/TaxTable.h"
#include "support/TestEnv.h"

namespace {

// Stored months of three employees: 0001 from December 2025 to March 2026
// and in May, 0002 in March only, 0003 none.
class StoredMonthsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh program database; the item columns f1 to f3 are added here because
    // the rows inserted below fill them.
    env = std::make_unique<TestProgram>();
    env->exec("alter table gzdata add f1 float default 0");
    env->exec("alter table gzdata add f2 float default 0");
    env->exec("alter table gzdata add f3 varchar(20)");
    env->exec(
        "insert into gzdata(xyear,xmonth,wkcode,f1,f2,f3) values"
        "(2025,12,'0001',100,1,null),(2026,1,'0001',10,1,null),(2026,2,'0001',20,null,'1234.5'),"
        "(2026,3,'0001',30,1,null),(2026,5,'0001',50,1,null),(2026,3,'0002',7,2,null),"
        "(2025,11,'0003',99,1,null)");
  }
  std::unique_ptr<TestProgram> env;
};

struct MonthCase {
  int year, month;
  const char* wkcode;
  const char* text;
  std::optional<double> value;  // empty: the evaluation fails
};

// Names a failing case by month, employee and expression, so gtest does not print the struct as
// raw bytes.
void PrintTo(const MonthCase& c, std::ostream* os) {
  *os << c.year << "-" << c.month << " " << c.wkcode << " " << c.text;
}

class StoredMonthsCases : public StoredMonthsTest, public ::testing::WithParamInterface<MonthCase> {};

TEST_P(StoredMonthsCases, ReadWhatTheFunctionsPromise) {
  const MonthCase& c = GetParam();
  // Worked case for 0001 loaded at 2026-4: YTD(f1) sums January 10, February 20 and March 30 to
  // 60, leaving out December 2025 and May. PREV(f1) reads March, 30. MONTHS() counts the three
  // stored months plus the loaded one, giving 4.
  StoredMonths months(c.year, c.month);
  TExParser p;
  p.setExpression(QString::fromUtf8(c.text));
  QStringList items;
  // Only the names the expression references are read, so f9 or xyear is passed on here and the
  // failure only shows when evaluate asks for it.
  for (const FormulaRef& r : p.references()) items << r.item;
  months.readRows(env->db(), items);
  months.setEmployee(QString::fromLatin1(c.wkcode));
  // evaluate reaches the stored months through this pointer; it is set after the rows are read and
  // the employee chosen.
  p.context = &months;
  if (c.value) {
    EXPECT_DOUBLE_EQ(p.evaluate(), *c.value);
  } else {
    EXPECT_THROW(p.evaluate(), EvalError);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredMonthsCases,
    ::testing::Values(
        // the months of the year before the loaded one; the loaded and later months are not summed
        MonthCase{2026, 4, "0001", "YTD(f1)", 60}, MonthCase{2026, 3, "0001", "YTD(f1)", 30},
        MonthCase{2026, 4, "0001", "PREV(f1)", 30}, MonthCase{2026, 6, "0001", "PREV(f1)", 50},
        MonthCase{2026, 4, "0001", "MONTHS()", 4}, MonthCase{2026, 6, "0001", "MONTHS()", 5},
        MonthCase{2026, 4, "0001", "YTD(f2)", 2},  // NULL counts as 0
        MonthCase{2026, 4, "0001", "YTD(f3)", 1234.5},  // a text item holds number text
        // January: nothing earlier in the year; PREV reads December of the year before
        MonthCase{2026, 1, "0001", "YTD(f1)", 0}, MonthCase{2026, 1, "0001", "PREV(f1)", 100},
        MonthCase{2026, 1, "0001", "MONTHS()", 1}, MonthCase{2026, 1, "0002", "PREV(f1)", 0},
        // an employee with a gap, and one without earlier rows this year
        MonthCase{2026, 4, "0002", "YTD(f1)+MONTHS()", 9}, MonthCase{2026, 3, "0002", "PREV(f1)", 0},
        MonthCase{2026, 4, "0003", "YTD(f1)", 0}, MonthCase{2026, 4, "0003", "PREV(f1)", 0},
        MonthCase{2026, 4, "0003", "MONTHS()", 1}, MonthCase{2026, 4, "0009", "YTD(f1)+PREV(f2)", 0},
        // names that are no item column fail as an unknown item does
        MonthCase{2026, 4, "0001", "YTD(f9)", std::nullopt}, MonthCase{2026, 4, "0001", "PREV(f9)", std::nullopt},
        MonthCase{2026, 4, "0001", "YTD(xyear)", std::nullopt}, MonthCase{2026, 4, "0001", "YTD(F1)", std::nullopt},
        MonthCase{2026, 4, "0001", "YTD(f1)+YTD(f9)", std::nullopt}));

TEST_F(StoredMonthsTest, ReadFailureFailsEveryRead) {
  StoredMonths months(2026, 4);
  env->exec("drop table gzdata");
  // Reading from the dropped table fails, yet readRows does not throw; the failure is kept and
  // raised by each later read, as the calls below check.
  months.readRows(env->db(), {"f1"});
  months.setEmployee("0001");
  try {
    months.yearToDate("f1");
    ADD_FAILURE();
  } catch (const EvalError& e) {
    EXPECT_TRUE(e.reason().startsWith("读取往月工资数据失败")) << e.reason().toStdString();
  }
  EXPECT_THROW(months.monthsWithSalary(), EvalError);
  // The loaded month is still known after a failed read.
  EXPECT_EQ(months.month(), 4);
}

// ---------------------------------------------------------------- tax table

TaxBracket bracket(const char* row) {
  // Every tax row used below must parse; a row that does not fails the test at the point where it
  // is built.
  TaxBracket b;
  EXPECT_TRUE(TaxTable::parseRow(QString::fromLatin1(row), b)) << row;
  return b;
}

TEST(TaxTable, RowsReadAndWriteAsText) {
  // Spaces around the fields are trimmed, and rowText writes the compact form back.
  TaxBracket b = bracket(" 36000 , 0.03 , 0 ");
  EXPECT_FALSE(b.unlimited);
  EXPECT_EQ(b.upTo, 36000);
  EXPECT_EQ(b.rate, 0.03);
  EXPECT_EQ(TaxTable::rowText(b), "36000,0.03,0");
  // An empty first field marks the top bracket as having no upper limit.
  b = bracket(",0.45,181920");
  EXPECT_TRUE(b.unlimited);
  EXPECT_EQ(TaxTable::rowText(b), ",0.45,181920");
  TaxBracket untouched;
  // Refused: empty text, too few or too many fields, a non-numeric upper limit, an empty rate or a
  // non-numeric deduction.
  for (const char* bad : {"", "1,2", "1,2,3,4", "a,0.1,0", "100,,0", "100,0.1,x"})
    EXPECT_FALSE(TaxTable::parseRow(QString::fromLatin1(bad), untouched)) << bad;
}

struct ProblemCase {
  QStringList rows;
  const char* problem;  // part of the message; empty: the table is fine
};

class TaxTableProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(TaxTableProblems, AreFound) {
  TaxTable t;
  // Rows go through bracket(), so each case row must parse; problem() then judges the table as a
  // whole.
  for (const QString& r : GetParam().rows) t.brackets.append(bracket(r.toLatin1().constData()));
  const QString problem = t.problem();
  const QString want = QString::fromUtf8(GetParam().problem);
  if (want.isEmpty())
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
  else
    EXPECT_TRUE(!problem.isEmpty() && problem.contains(want)) << problem.toStdString();
}

// Rates of 0 and 1 are both accepted. Reported, with the bracket's number: an upper limit equal to
// or below the previous one, a first limit of 0, an unlimited bracket before the last, a limit on
// the last, a rate outside 0 to 1 and a negative deduction.
INSTANTIATE_TEST_SUITE_P(
    Table, TaxTableProblems,
    ::testing::Values(ProblemCase{{",0.2,0"}, ""}, ProblemCase{{"100,0,0", "200,1,5", ",1,5"}, ""},
                      ProblemCase{{}, "至少要有一级"}, ProblemCase{{"100,0.1,0", "100,0.2,10", ",0.3,20"}, "第2级的上限"},
                      ProblemCase{{"100,0.1,0", "50,0.2,10", ",0.3,20"}, "第2级的上限"},
                      ProblemCase{{"0,0.1,0", ",0.3,20"}, "第1级的上限"},
                      ProblemCase{{"100,0.1,0", ",0.3,20", ",0.4,30"}, "第2级的上限不能为空"},
                      ProblemCase{{"100,0.1,0", "200,0.3,20"}, "最后一级"},
                      ProblemCase{{"100,3,0", ",0.3,20"}, "第1级的税率"},
                      ProblemCase{{"100,0.1,0", ",-0.3,20"}, "第2级的税率"},
                      ProblemCase{{"100,0.1,-1", ",0.3,20"}, "速算扣除数"}));

TEST(TaxTable, SavedTableReadsBackAndUnreadableRowsAreAProblem) {
  TestProgram env;
  TaxTable t;
  for (const char* r : {"5000,0.05,0", "20000,0.1,250", ",0.2,2250"}) t.brackets.append(bracket(r));
  {
    Transaction tr(env.db());
    // save runs inside the open Transaction, which is committed before the stored rows are read.
    t.save(env.db());
    tr.commit();
  }
  EXPECT_EQ(env.rows("select pid,pvalue from params where pid>100 order by pid"),
            QStringList({"101|5000,0.05,0", "102|20000,0.1,250", "103|,0.2,2250"}));
  TaxTable back = TaxTable::load(env.db());
  EXPECT_TRUE(back.problem().isEmpty());
  ASSERT_EQ(back.brackets.size(), 3);
  // 30000 is above 20000, so the unlimited bracket applies: 30000 × 0.2 − 2250 = 3750.
  EXPECT_DOUBLE_EQ(back.withholding(30000), 3750);
  EXPECT_EQ(env.scalar("select pvalue from params where pid=8").toString(), "");  // other params untouched

  // A stored upper limit that is not a number makes the loaded table report a problem that quotes
  // the bad text.
  env.exec("update params set pvalue='二万,0.1,250' where pid=102");
  EXPECT_TRUE(TaxTable::load(env.db()).problem().contains("二万"));
}

}  // namespace
