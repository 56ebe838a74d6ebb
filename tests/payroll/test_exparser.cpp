/*
 * Checks TExParser, the formula evaluator: a text is set with setExpression, each plain name in it
 * is fetched through the onVariable callback, and the functions YTD, PREV, MONTHS, YEAR, MONTH and
 * TAX read the FormulaContext set on the parser. Table-driven suites run arithmetic, comparisons,
 * logic, functions, malformed texts and nesting limits. Each row expects either a value or an
 * EvalError whose reason contains a given part. Separate tests pin down how often and in what
 * order names and context reads are requested, how callback failures become EvalError, and what
 * names(), references() and usesTax() report.
 */
#include <gtest/gtest.h>

#include <QMap>
#include <limits>
#include <optional>
#include <stdexcept>

#include "payroll/ExParser.h"
#include "payroll/TaxTable.h"

namespace {

// A text with the values its names take. When no value is expected, the reason part is matched
// with contains, so the default empty part accepts any non-empty reason.
struct Case {
  const char* text;
  QMap<QString, double> vars;
  std::optional<double> value;  // empty: the evaluation must fail
  const char* reason = "";      // part of the failure's reason
};

// Lets gtest name a failing parameter by its formula text instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.text; }

class ExParserCases : public ::testing::TestWithParam<Case> {};

TEST_P(ExParserCases, Evaluates) {
  const Case& c = GetParam();
  TExParser p;
  // Unknown names throw EvalError as a real lookup would, so the failure cases can check that the
  // missing name appears in the reason, as with f9+1.
  p.onVariable = [&](const QString& name) {
    if (!c.vars.contains(name)) throw EvalError(QStringLiteral("未知项目") + name);
    return c.vars.value(name);
  };
  p.setExpression(QString::fromUtf8(c.text));
  if (c.value) {
    EXPECT_DOUBLE_EQ(p.evaluate(), *c.value);
  } else {
    // Evaluation must throw; a value that comes back anyway is printed so the wrong result is
    // visible.
    try {
      const double v = p.evaluate();
      ADD_FAILURE() << "expected a failure, got " << v;
    } catch (const EvalError& e) {
      EXPECT_FALSE(e.reason().isEmpty());
      EXPECT_TRUE(e.reason().contains(QString::fromUtf8(c.reason))) << e.reason().toStdString();
    }
  }
}

// Shared values for most rows: f1=1 and f2=3, so f1+f2*2 is 1+6=7 while (f1+f2)*2 is 8.
const QMap<QString, double> k13{{"f1", 1}, {"f2", 3}};

INSTANTIATE_TEST_SUITE_P(
    Table, ExParserCases,
    ::testing::Values(
        Case{"f1 + f2 * 2", k13, 7}, Case{"(f1 + f2) * 2", k13, 8}, Case{"f1+f2*2", k13, 7},
        Case{"f1 - f2 - 1", k13, -3}, Case{"12/2/3", {}, 2}, Case{"7/2", {}, 3.5},
        Case{"-f2 * -2", k13, 6}, Case{"-(f1+f2)", k13, -4}, Case{"0.05*100", {}, 5},
        Case{"  1 +\t2 ", {}, 3}, Case{".5+1", {}, 1.5},
        Case{"1/0", {}, std::nullopt, "除数为零"}, Case{"0/0", {}, std::nullopt, "除数为零"},
        Case{"f1/(f2-3)", k13, std::nullopt, "除数为零"},
        // comparisons yield 1 or 0 and bind more loosely than arithmetic
        Case{"f3>0", {{"f3", 0.01}}, 1}, Case{"f3>0", {{"f3", 0}}, 0}, Case{"f3>0", {{"f3", -1}}, 0},
        Case{"(f3>0)*100", {{"f3", 0.01}}, 100}, Case{"(f3>0)*100", {{"f3", -1}}, 0},
        Case{"f1+f2>3", k13, 1}, Case{"f1+f2>=4", k13, 1}, Case{"f1+f2<=3", k13, 0},
        Case{"f1=1", k13, 1}, Case{"f1<>1", k13, 0}, Case{"f1<f2", k13, 1},
        // AND / OR in any case, bit by bit on whole numbers
        Case{"(f3>0) AND (f4>0)", {{"f3", 1}, {"f4", 2}}, 1},
        Case{"(f3>0) AND (f4>0)", {{"f3", 1}, {"f4", 0}}, 0},
        Case{"(f3>0) OR (f4>0)", {{"f3", 0}, {"f4", 2}}, 1},
        Case{"(f3>0) or (f4>0)", {{"f3", 0}, {"f4", 0}}, 0},
        Case{"f3>0 and f4>0", {{"f3", 1}, {"f4", 1}}, 1}, Case{"6 And 3", {}, 2}, Case{"6 oR 3", {}, 7},
        Case{"1.5 AND 1", {}, std::nullopt, "整数"},
        Case{"NOT (f3>0)", {{"f3", 0}}, 1}, Case{"not f3>0", {{"f3", 5}}, 0},
        // functions
        Case{"ROUND(2.675,2)", {}, 2.67}, Case{"round(0.125,2)", {}, 0.13}, Case{"ROUND(-0.125,2)", {}, -0.13},
        Case{"ABS(-f2)", k13, 3}, Case{"MAX(f1,f2,2)", k13, 3}, Case{"min(f1,f2)", k13, 1},
        Case{"IIF(f2>f1, f2, f1)", k13, 3}, Case{"IIF(f1-1, 1/(f1-1), 0)", k13, 0},
        Case{"ROUND(1,2,3)", {}, std::nullopt, "ROUND"}, Case{"ABS 3", {}, std::nullopt, "ABS"},
        // malformed texts
        Case{"(f1+f2", k13, std::nullopt, "括号"}, Case{"f1+f2)", k13, std::nullopt, ")"},
        Case{"f1+", k13, std::nullopt, "缺少运算对象"}, Case{"*f1", k13, std::nullopt, "缺少运算对象"},
        Case{"f1 f2", k13, std::nullopt, "缺少运算符"}, Case{"", {}, std::nullopt, "为空"},
        Case{"f1 # 2", k13, std::nullopt, "#"}, Case{"1.2.3", {}, std::nullopt, "1.2"},
        // a name the callback cannot give
        Case{"f9+1", k13, std::nullopt, "未知项目f9"}));

// With f3=2, f3*f3+f3 is 4+2=6, and the callback is asked once though the name occurs three times.
// After f3 becomes 3 the result is 9+3=12, so values are not kept between evaluations.
TEST(ExParser, NameAskedOncePerEvaluationAndAfreshEachTime) {
  TExParser p;
  QStringList asked;
  double f3 = 2;
  p.onVariable = [&](const QString& name) {
    asked << name;
    return f3;
  };
  p.setExpression("f3*f3+f3");
  EXPECT_DOUBLE_EQ(p.evaluate(), 6);
  EXPECT_EQ(asked, QStringList{"f3"});
  f3 = 3;
  EXPECT_DOUBLE_EQ(p.evaluate(), 12);
  EXPECT_EQ(asked, (QStringList{"f3", "f3"}));
  // the same text again through another evaluator uses the shared compiled form
  TExParser q;
  q.onVariable = p.onVariable;
  q.setExpression("f3*f3+f3");
  EXPECT_DOUBLE_EQ(q.evaluate(), 12);
  // The second evaluator still asks the callback for the value: one more request, three in all.
  EXPECT_EQ(asked.size(), 3);
}

// names() removes duplicates by exact text. JJe occurs twice but is listed once, jje stays
// separate, and the order is that of first appearance. Both IIF branch names, f12 and f1, are
// listed and asked for.
TEST(ExParser, NamesKeepTheirCaseAndOrder) {
  TExParser p;
  QStringList asked;
  p.onVariable = [&](const QString& name) {
    asked << name;
    return 1.0;
  };
  p.setExpression("JJe + jje*JSl + IIF(JJe>0, f12, f1)");
  EXPECT_EQ(p.names(), (QStringList{"JJe", "jje", "JSl", "f12", "f1"}));
  p.evaluate();
  EXPECT_EQ(asked, (QStringList{"JJe", "jje", "JSl", "f12", "f1"}));
}

// Three kinds of lookup failure all surface as EvalError: no callback set, a callback throwing
// std::runtime_error, whose message becomes the reason unchanged, and a callback returning NaN.
TEST(ExParser, CallbackFailuresBecomeEvalErrors) {
  TExParser p;
  p.setExpression("f1+1");
  EXPECT_THROW(p.evaluate(), EvalError);  // no callback at all
  p.onVariable = [](const QString&) -> double { throw std::runtime_error("数据库已断开"); };
  try {
    p.evaluate();
    ADD_FAILURE();
  } catch (const EvalError& e) {
    EXPECT_EQ(e.reason(), QStringLiteral("数据库已断开"));
  }
  p.onVariable = [](const QString&) { return std::numeric_limits<double>::quiet_NaN(); };
  EXPECT_THROW(p.evaluate(), EvalError);
}

// A malformed text is still kept as the expression. Both evaluate() and names() throw until
// setExpression replaces it, after which f1*2 with f1=4 gives 8.
TEST(ExParser, KeepsTheExpressionUntilReplaced) {
  TExParser p;
  p.onVariable = [](const QString&) { return 4.0; };
  p.setExpression("f1/2");
  EXPECT_EQ(p.expression(), QStringLiteral("f1/2"));
  EXPECT_DOUBLE_EQ(p.evaluate(), 2);
  p.setExpression("(f1");
  EXPECT_THROW(p.evaluate(), EvalError);
  EXPECT_THROW(p.names(), EvalError);
  p.setExpression("f1*2");
  EXPECT_DOUBLE_EQ(p.evaluate(), 8);
}

// Nesting is limited before it can exhaust the stack; long flat chains are not nesting.
struct DepthCase {
  // The expected value, or empty when the parser must refuse the text with the nesting reason.
  const char* name;
  QString text;
  std::optional<double> value;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class ExParserDepth : public ::testing::TestWithParam<DepthCase> {};

// A refused text must fail with exactly the nesting reason, not a bracket or syntax error, and
// names() must refuse it too.
TEST_P(ExParserDepth, RefusesTooDeepNestingOnly) {
  const DepthCase& c = GetParam();
  TExParser p;
  p.onVariable = [](const QString&) { return 1.0; };
  p.setExpression(c.text);
  if (c.value) {
    EXPECT_DOUBLE_EQ(p.evaluate(), *c.value);
  } else {
    try {
      p.evaluate();
      ADD_FAILURE() << "expected a failure";
    } catch (const EvalError& e) {
      EXPECT_EQ(e.reason(), QStringLiteral("公式嵌套过深"));
    }
    EXPECT_THROW(p.names(), EvalError);
  }
}

// Wraps inner in depth copies of open and close; for example nested(2, "(", "x", ")") is ((x)).
QString nested(int depth, const QString& open, const QString& inner, const QString& close) {
  return open.repeated(depth) + inner + close.repeated(depth);
}

// The limit is 200 levels, counted across brackets, function calls, unary minus and NOT alike.
// nested(100, "MAX(0,(", "1", "))") opens two levels per repetition, reaching 200 and still giving
// 1. 12450 unclosed brackets must hit the depth limit rather than the missing bracket, and 200
// minus signs cancel to 3. The flat sum is 1 plus 99999 terms of f1=1, 100000 in all. 1<2<3=1
// chains as ((1<2)<3)=1, that is 1<3, then 1=1.
INSTANTIATE_TEST_SUITE_P(
    Limit, ExParserDepth,
    ::testing::Values(DepthCase{"Brackets200", nested(200, "(", "f1+1", ")"), 2},
                      DepthCase{"Brackets201", nested(201, "(", "f1+1", ")"), std::nullopt},
                      DepthCase{"Brackets12450Unclosed", QString(12450, '('), std::nullopt},
                      DepthCase{"Functions201", nested(201, "ABS(", "1", ")"), std::nullopt},
                      DepthCase{"FunctionsAndBrackets200", nested(100, "MAX(0,(", "1", "))"), 1},
                      DepthCase{"UnaryMinus200", QString(200, '-') + "3", 3},
                      DepthCase{"UnaryMinus201", QString(201, '-') + "3", std::nullopt},
                      DepthCase{"Not201", QStringLiteral("not ").repeated(201) + "0", std::nullopt},
                      DepthCase{"FlatSumOf100000Terms", "1" + QStringLiteral("+f1").repeated(99999), 100000},
                      DepthCase{"FlatComparisons", "1<2<3=1", 1}));

// A fake of the stored months: the employee's values by item, and the
// withholding table in force.
class FakeMonths : public FormulaContext {
 public:
  QMap<QString, double> ytd, prev;  // items known to the store
  // The defaults give MONTHS()=4 and YEAR()*100+MONTH()=202604.
  int months = 4, y = 2026, m = 4;
  TaxTable table;
  // Each YTD or PREV read is logged as its kind and item, so tests can check which reads happened
  // and in what order.
  QStringList asked;

  // An item the store does not hold throws EvalError naming it, which is what the f77 cases match.
  double yearToDate(const QString& item) override {
    asked << "YTD " + item;
    if (!ytd.contains(item)) throw EvalError(QStringLiteral("“%1”不是工资项目").arg(item));
    return ytd.value(item);
  }
  double previousMonth(const QString& item) override {
    asked << "PREV " + item;
    if (!prev.contains(item)) throw EvalError(QStringLiteral("“%1”不是工资项目").arg(item));
    return prev.value(item);
  }
  int monthsWithSalary() override { return months; }
  int year() override { return y; }
  int month() override { return m; }
  // TAX delegates to the table, so the fake's results depend only on the brackets loaded into it.
  double withholding(double x) override { return table.withholding(x); }
};

// Seven rows of upper bound, rate and deduction, the last without an upper bound; parseRow must
// accept every one. The tests expect x*rate-deduction from x's bracket, for example
// 10000*0.03-0=300.
TaxTable statutoryTable() {
  TaxTable t;
  for (const char* row : {"36000,0.03,0", "144000,0.1,2520", "300000,0.2,16920", "420000,0.25,31920",
                          "660000,0.3,52920", "960000,0.35,85920", ",0.45,181920"}) {
    TaxBracket b;
    EXPECT_TRUE(TaxTable::parseRow(QString::fromLatin1(row), b)) << row;
    t.brackets.append(b);
  }
  return t;
}

struct FunctionCase {
  const char* text;
  std::optional<double> value;
  const char* reason = "";
};

void PrintTo(const FunctionCase& c, std::ostream* os) { *os << c.text; }

class ExParserFunctions : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(ExParserFunctions, ReadTheContext) {
  const FunctionCase& c = GetParam();
  FakeMonths months;
  // f4 is 20000 in the current month, 60000 year to date and 20000 in the previous month; f9 is 0
  // throughout.
  months.ytd = {{"f4", 60000}, {"f9", 0}};
  months.prev = {{"f4", 20000}, {"f9", 0}};
  months.table = statutoryTable();
  TExParser p;
  p.context = &months;
  p.onVariable = [](const QString& name) {
    if (name == "f4") return 20000.0;
    if (name == "GZTP") return 1.0;
    throw EvalError(QStringLiteral("未知项目") + name);
  };
  p.setExpression(QString::fromUtf8(c.text));
  if (c.value) {
    // A tolerance is used rather than exact equality, since results such as 1080.001 and 0.0021
    // come from multiplying by a rate.
    EXPECT_NEAR(p.evaluate(), *c.value, 1e-9);
  } else {
    try {
      const double v = p.evaluate();
      ADD_FAILURE() << "expected a failure, got " << v;
    } catch (const EvalError& e) {
      EXPECT_TRUE(e.reason().contains(QString::fromUtf8(c.reason))) << e.reason().toStdString();
    }
  }
}

// A bound goes to the lower bracket: TAX(36000) is 36000*0.03=1080, while 36000.01 takes 10% less
// 2520, giving 1080.001. TAX(1000000) is 450000-181920=268080. The composite case is cumulative
// withholding: 60000+20000-5000*4=60000, taxed at 10% less 2520 = 3480, less YTD(f9)=0. YTD and
// PREV take only a bare item name, so f4+1, 1, an empty list or MONTH fail. MONTHS and MONTH need
// their empty parentheses.
INSTANTIATE_TEST_SUITE_P(
    Table, ExParserFunctions,
    ::testing::Values(
        FunctionCase{"YTD(f4)", 60000}, FunctionCase{"ytd(f4)+f4", 80000}, FunctionCase{"Prev(f4)", 20000},
        FunctionCase{"YTD(f9)", 0}, FunctionCase{"MONTHS()", 4}, FunctionCase{"months ( )*5000", 20000},
        FunctionCase{"MONTH()", 4}, FunctionCase{"YEAR()*100+MONTH()", 202604}, FunctionCase{"GZTP", 1},
        // the withholding table: bracket bounds belong to the lower bracket
        FunctionCase{"TAX(0)", 0}, FunctionCase{"TAX(-5000)", 0}, FunctionCase{"TAX(10000)", 300},
        FunctionCase{"TAX(36000)", 1080}, FunctionCase{"TAX(36000.01)", 1080.001},
        FunctionCase{"TAX(144000)", 11880}, FunctionCase{"TAX(300000)", 43080}, FunctionCase{"TAX(960000)", 250080},
        FunctionCase{"TAX(1000000)", 268080}, FunctionCase{"tax(0.07)", 0.0021},
        FunctionCase{"MAX(TAX(YTD(f4)+f4-5000*MONTHS())-YTD(f9),0)", 3480},
        // failures
        FunctionCase{"YTD(f77)", std::nullopt, "f77"}, FunctionCase{"PREV(f77)", std::nullopt, "f77"},
        FunctionCase{"IIF(1, 0, YTD(f77))", std::nullopt, "f77"},  // every read is made, as for names
        FunctionCase{"YTD(f4+1)", std::nullopt, "工资项目"}, FunctionCase{"YTD(1)", std::nullopt, "工资项目"},
        FunctionCase{"YTD()", std::nullopt, "工资项目"}, FunctionCase{"YTD(MONTH)", std::nullopt, "工资项目"},
        FunctionCase{"YTD f4", std::nullopt, "YTD"}, FunctionCase{"MONTHS(1)", std::nullopt, "MONTHS"},
        FunctionCase{"TAX()", std::nullopt, "TAX"}, FunctionCase{"TAX(1,2)", std::nullopt, "TAX"},
        FunctionCase{"MONTH", std::nullopt, "MONTH"}));

// names() lists only plain names: it includes f8 inside TAX's argument but not the items read
// through YTD or PREV. references() lists each distinct context read once, in order of first
// appearance, with MONTHS carrying an empty item. TAX shows only through usesTax().
TEST(ExParser, FunctionReadsAreListedApartFromNamesAndNeedAContext) {
  TExParser p;
  p.setExpression("YTD(f4)+ytd(f4)+PREV(f6)+f4+MONTHS()+TAX(f8)");
  EXPECT_EQ(p.names(), (QStringList{"f4", "f8"}));
  const QVector<FormulaRef> refs = p.references();
  EXPECT_EQ(refs, (QVector<FormulaRef>{{FormulaRef::YearToDate, "f4"},
                                       {FormulaRef::PreviousMonth, "f6"},
                                       {FormulaRef::MonthsWithSalary, ""}}));
  EXPECT_TRUE(p.usesTax());

  // each distinct read is made once per evaluation
  FakeMonths months;
  months.ytd = {{"f4", 1}};
  months.prev = {{"f6", 2}};
  p.context = &months;
  p.onVariable = [](const QString&) { return 0.0; };
  // 1+1 for the two YTD(f4), 2 for PREV(f6), 0 for f4, 4 from MONTHS() and 0 from TAX on an empty
  // table. The log shows YTD f4 only once, so repeated reads share one lookup.
  EXPECT_DOUBLE_EQ(p.evaluate(), 1 + 1 + 2 + 0 + 4 + 0);
  EXPECT_EQ(months.asked, (QStringList{"YTD f4", "PREV f6"}));

  // outside a salary calculation there is nothing to read
  p.context = nullptr;
  // The reason names the first context read that could not be made, YTD(f4).
  try {
    p.evaluate();
    ADD_FAILURE();
  } catch (const EvalError& e) {
    EXPECT_TRUE(e.reason().contains("YTD(f4)")) << e.reason().toStdString();
  }
  // TAX also needs the context, for its table, even with a constant argument.
  p.setExpression("TAX(100)");
  EXPECT_THROW(p.evaluate(), EvalError);
}

}  // namespace
