/*
 * Drives the salary sheet window TfrmGzData against a seeded test database, pressing its toolbar
 * buttons and typing into its grid, then checks what the window shows and what is stored in
 * gzdata. The fixture creates employees and items, each item adding a column to gzdata. Formulas
 * go into gzgs before open(), which builds the window in a mode and loads a month. Message boxes
 * and file dialogs are answered by recorders and scripts, so each test sets its answers before the
 * button that asks. The tests cover month preparation, columns, calculation and rounding,
 * piece-work sums, failed loads and saves, prompts about unsaved typing, read-only modes and the
 * opening commands.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QPointer>
#include <QToolTip>
#include <functional>
#include <memory>

#include "app/Commands.h"
#include "common/MyFun.h"
#include "payroll/GzData.h"
#include "support/TestEnv.h"
#include "toolkit/DataGrid.h"
#include "toolkit/FileDialog.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"
#include "store/Permission.h"

// Registers the commands that open the sheet in its modes; the last test calls it after clearing
// Commands.
void registerSheetCommands();

namespace {

// A small workshop: two departments, two positions, four employees of whom
// one has left, and six items (f6 a text item).
class GzDataTest : public ::testing::Test {
 protected:
  // 0003 has state 1 and is therefore left out of a prepared month. 0004 has no position, so his
  // position name stays empty. f6 is the only text item, with size 20.
  void SetUp() override {
    env = std::make_unique<TestProgram>();
    env->exec("insert into depart values('01','生产部'),('02','管理部')");
    env->exec("insert into worker_tp values('01','组长'),('02','工人')");
    env->exec(
        "insert into worker(wkcode,wkname,bmcode,sex,tpcode,state) values"
        "('0001','张三','02','男','01',0),('0002','李四','01','女','02',0),"
        "('0003','王五','01','男','02',1),('0004','赵六','01','男',null,0)");
    addItem(1, "基本工资");
    addItem(2, "奖金");
    addItem(3, "标志");
    addItem(4, "应发");
    addItem(5, "补贴");
    addItem(6, "备注", 20);
  }
  // The window is destroyed before the test program it was opened in.
  void TearDown() override {
    w.reset();
    env.reset();
  }

  // Each item is both a gzxm row and a gzdata column. Numeric items get a float column defaulting
  // to 0; text items get ftype 1 and a varchar of the given size.
  void addItem(int n, const QString& name, int textSize = 0) {
    QString f = "f" + QString::number(n);
    env->exec("insert into gzxm(xh,fname,xmname,ftype,fsize) values(:p1,:p2,:p3,:p4,:p5)",
              {n, f, name, textSize ? 1 : 0, textSize});
    env->exec("alter table gzdata add " + f +
              (textSize ? " varchar(" + QString::number(textSize) + ")" : QString(" float default 0")));
  }
  // xh orders the formulas. When two formulas share a target, the one with the smaller xh is used
  // (see SmallerXhCounts).
  void addFormula(int xh, const QString& target, const QString& gs, const QString& con = {}) {
    env->exec("insert into gzgs(xh,fname,gs,con) values(:p1,:p2,:p3,:p4)", {xh, target, gs, con});
  }

  // Opens a fresh window (formulas are read when it opens) and loads the month.
  void open(int mode = 0, int year = 2010, int month = 4) {
    // The old window goes first and posted deletions are flushed, so nothing of an earlier window
    // remains when the new one is built.
    w.reset();
    w = std::make_unique<TfrmGzData>();
    w->setMode(mode);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w->resize(900, 500);
    w->show();
    // The picker is set after show and btnLoad is clicked, so each open loads the given month as a
    // clerk would.
    w->monthPicker()->setYearMonth(year, month);
    click("btnLoad");
  }
  // Buttons are found by object name in the window's own toolbar; a mode that lacks a button
  // yields nullptr.
  QToolButton* button(const char* name) { return w->ownToolBar()->findChild<QToolButton*>(name); }
  void click(const char* name) {
    QToolButton* b = button(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }
  DataGrid* grid() { return w->dataGrid(); }
  // Rows are found by employee code because the sheet is not in code order; -1 when the code is
  // absent.
  int rowOf(const QString& wkcode) {
    DataSet* t = w->sheet();
    for (int r = 0; r < t->recordCount(); ++r)
      if (t->valueAt(r, t->fieldIndex("wkcode")).toString() == wkcode) return r;
    return -1;
  }
  QString cell(const QString& wkcode, const QString& field) {
    // The grid's displayed text, already formatted, such as 0.00 for a numeric item.
    return grid()->cellText(rowOf(wkcode), grid()->columnOfField(field));
  }
  // Types into a cell through the grid's editor; Enter unless told otherwise.
  void type(const QString& wkcode, const QString& field, const QString& text, bool enter = true) {
    QModelIndex idx = grid()->model()->index(rowOf(wkcode), grid()->columnOfField(field));
    grid()->setCurrentIndex(idx);
    grid()->edit(idx);
    auto* editor = qobject_cast<QLineEdit*>(grid()->indexWidget(idx));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // With enter false the text stays uncommitted in the editor, which tests use to check what a
    // button does with pending typing.
    if (enter) QTest::keyClick(editor, Qt::Key_Return);
  }
  void calc(MsgBox::Recorder& rec) {
    // Yes answers the confirmation that 计算 asks before it saves.
    rec.answerYes();
    click("btnCalc");
  }
  // One stored row with its fields joined by |, such as 20|0 for f4,f5, or <no row> when the
  // employee has none that month.
  QString stored(const QString& wkcode, const QString& columns, int year = 2010, int month = 4) {
    QStringList r = env->rows("select " + columns + " from gzdata where xyear=:p1 and xmonth=:p2 and wkcode=:p3",
                              {year, month, wkcode});
    return r.value(0, "<no row>");
  }
  // Writes straight to the store, bypassing the window, which sees the change only after it loads
  // again.
  void store(const QString& wkcode, const QString& assignments) {
    if (assignments.isEmpty()) return;
    env->exec("update gzdata set " + assignments + " where xyear=2010 and xmonth=4 and wkcode=:p1", {wkcode});
  }

  std::unique_ptr<TestProgram> env;
  std::unique_ptr<TfrmGzData> w;
};

// Opening a month that was never prepared copies the item list into gzxm_m and adds a zeroed row
// for every employee in service; 0003 is absent and text item f6 starts empty.
TEST_F(GzDataTest, NewMonthGetsItemCopyAndRowsForEmployeesInService) {
  MsgBox::Recorder rec;
  open();
  EXPECT_TRUE(rec.shown.isEmpty()) << rec.lastText().toStdString();
  EXPECT_EQ(w->loadedYear(), 2010);
  EXPECT_EQ(w->loadedMonth(), 4);
  EXPECT_EQ(env->rows("select fname||'|'||xmname from gzxm_m where xyear=2010 and xmonth=4 order by xh"),
            QStringList({"f1|基本工资", "f2|奖金", "f3|标志", "f4|应发", "f5|补贴", "f6|备注"}));
  EXPECT_EQ(env->rows("select wkcode,f1,f6 from gzdata where xyear=2010 and xmonth=4 order by wkcode"),
            QStringList({"0001|0|", "0002|0|", "0004|0|"}));

  // sheet order: department code, then employee code; names from the roster
  DataSet* t = w->sheet();
  ASSERT_EQ(t->recordCount(), 3);
  QStringList order;
  for (int r = 0; r < 3; ++r)
    order << t->valueAt(r, t->fieldIndex("wkcode")).toString() + t->valueAt(r, t->fieldIndex("bmname")).toString() +
                 t->valueAt(r, t->fieldIndex("tpname")).toString();
  // 生产部 has code 01 and comes before 管理部 (02). 0004 has no position, so his entry is only code and
  // department.
  EXPECT_EQ(order, QStringList({"0002生产部工人", "0004生产部", "0001管理部组长"}));
  EXPECT_EQ(cell("0001", "f1"), "0.00");
  EXPECT_EQ(cell("0001", "f6"), "");
  EXPECT_EQ(cell("0001", "sex"), "男");
}

TEST_F(GzDataTest, ColumnsFollowTheMonthsItemsAndFormulas) {
  addFormula(1, "f4", "f1+f2");
  open();
  DataGrid* g = grid();
  // 13 columns: two hidden columns tagged 1, five read-only information columns from department to
  // sex, then the six items.
  ASSERT_EQ(g->columnCount(), 13);
  for (int i : {0, 1}) {
    EXPECT_FALSE(g->column(i).visible);
    EXPECT_EQ(g->column(i).tag, 1);
  }
  QStringList titles;
  for (int i = 2; i < g->columnCount(); ++i) titles << g->column(i).title;
  EXPECT_EQ(titles, QStringList({"部门名称", "职位名称", "员工代码", "员工姓名", "性别", "基本工资", "奖金", "标志",
                                 "应发", "补贴", "备注"}));
  for (int i = 2; i <= 6; ++i) {
    EXPECT_TRUE(g->column(i).infoColor && g->column(i).readOnly) << i;
    // Sex, column 6, is narrower at 40; the other information columns are 70.
    EXPECT_EQ(g->column(i).width, i == 6 ? 40 : 70);
  }
  // Only the formula's target, f4 here, is read-only and shaded; the other items stay editable.
  for (int i = 7; i < g->columnCount(); ++i) {
    bool target = g->column(i).field == "f4";
    EXPECT_EQ(g->column(i).readOnly, target) << i;
    EXPECT_EQ(g->column(i).infoColor, target) << i;
    EXPECT_EQ(g->column(i).width, 60);
    EXPECT_EQ(g->column(i).displayFormat, "0.00");
  }
  EXPECT_FALSE(g->isGridReadOnly());
  // the shading is the system's tooltip background, as the user's other programs show it
  const QColor tip = QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
  auto shade = [g](const char* field) {
    return g->model()->index(0, g->columnOfField(field)).data(Qt::BackgroundRole);
  };
  EXPECT_EQ(shade("wkname").value<QColor>(), tip);
  EXPECT_EQ(shade("f4").value<QColor>(), tip);
  EXPECT_FALSE(shade("f1").isValid());

  // loading a month with the same items keeps the columns as the clerk left them;
  // a month whose items differ gets its own
  const int f1 = g->columnOfField("f1");
  g->setColumnWidth(f1, 123);
  click("btnLoad");
  EXPECT_EQ(g->columnWidth(f1), 123);
  EXPECT_EQ(g->model()->rowCount(), 3);
  // May has no item copy yet, so this update changes nothing. The next load prepares May from gzxm
  // with the old title.
  env->exec("update gzxm_m set xmname='岗位工资' where fname='f1' and xyear=2010 and xmonth=5");
  w->monthPicker()->setYearMonth(2010, 5);
  click("btnLoad");
  EXPECT_EQ(g->column(f1).title, "基本工资");  // May's own copy is made as it is prepared
  // Now May's copy exists and its title differs, so the columns are rebuilt and the width set by
  // hand drops back to 60.
  env->exec("update gzxm_m set xmname='岗位工资' where fname='f1' and xyear=2010 and xmonth=5");
  click("btnLoad");
  EXPECT_EQ(g->column(f1).title, "岗位工资");
  EXPECT_EQ(g->columnWidth(f1), 60);
}

TEST_F(GzDataTest, ColumnSettingsAreKeptPerModeAndTheGridExports) {
  MyFun::writeIni("GzData1", "col8", "0");  // 奖金 hidden in the payslip window only
  MyFun::writeIni("GzData1", "col0", "1");  // a fixed column stays hidden whatever is kept
  open(1);
  // Column 8 is f2: two hidden columns, five information columns, then f1 at 7. Mode 1 reads
  // section GzData1, so f2 is hidden only there.
  EXPECT_FALSE(grid()->isColumnVisible(grid()->columnOfField("f2")));
  EXPECT_FALSE(grid()->isColumnVisible(0));
  open(0);
  EXPECT_TRUE(grid()->isColumnVisible(grid()->columnOfField("f2")));

  bool shown = false;
  whenModal("TfrmSetup", [&](QWidget* d) {
    shown = true;
    d->close();
  });
  // The setup dialog opens modally; the handler notes it and closes it so that the click returns.
  click("btnSetup");
  EXPECT_TRUE(shown);

  FileDialog::Script files;
  // The answer has no extension, and the export writes april.xlsx.
  files.answer(env->dir() + "april");
  MsgBox::Recorder msgs;
  click("btnExport");
  EXPECT_TRUE(QFile::exists(env->dir() + "april.xlsx"));
  EXPECT_TRUE(msgs.lastText().contains(env->dir() + "april.xlsx"));  // the message names the file
}

TEST_F(GzDataTest, ItemAddedAfterThePreparedMonthIsNotInIt) {
  // The month's items are copied at this first open, before f7 exists.
  open();
  addItem(7, "加班费");
  addFormula(1, "f7", "100");      // targets an item the month lacks: ignored
  addFormula(2, "f4", "f7+f1");    // names it: empty on every row
  open();
  // f7 is neither a grid column nor a sheet field, so the formula naming it fails and f4 is stored
  // empty. f7 keeps the column's default 0.
  EXPECT_EQ(grid()->columnOfField("f7"), -1);
  EXPECT_EQ(w->sheet()->fieldIndex("f7"), -1);
  MsgBox::Recorder rec;
  calc(rec);
  EXPECT_TRUE(rec.saw("计算完毕"));
  EXPECT_EQ(stored("0001", "f4,f7"), "|0");
}

// A reload keeps the existing rows and does not add the new employee 0005. Only regeneration,
// after a Yes, rebuilds the month from the roster with zeroed values.
TEST_F(GzDataTest, LoadedMonthKeepsItsRowsAndRegenerationStartsAfresh) {
  open();
  store("0001", "f1=3000");
  env->exec("insert into worker(wkcode,wkname,bmcode,sex,state) values('0005','钱七','02','女',0)");
  open();
  EXPECT_EQ(w->sheet()->recordCount(), 3);
  EXPECT_EQ(cell("0001", "f1"), "3000.00");

  MsgBox::Recorder rec;
  rec.answerNo();
  click("btnRegen");
  EXPECT_EQ(rec.lastText(), "要重新生成当月工资数据吗？");
  EXPECT_EQ(stored("0001", "f1"), "3000");

  rec.answerYes();
  click("btnRegen");
  EXPECT_EQ(w->sheet()->recordCount(), 4);
  EXPECT_EQ(stored("0001", "f1"), "0");
  EXPECT_EQ(stored("0005", "f1"), "0");
}

// One row (0001) calculated twice; what is stored after each "计算".
struct FormulaCase {
  const char* name;
  QList<QStringList> formulas;  // xh, target, formula, condition
  const char* before;           // assignments stored for 0001 before the load
  const char* afterFirst;       // f4|f5 stored after the first calculation
  const char* afterSecond;
};

void PrintTo(const FormulaCase& c, std::ostream* os) { *os << c.name; }

class GzDataFormulas : public GzDataTest, public ::testing::WithParamInterface<FormulaCase> {};

TEST_P(GzDataFormulas, StoresWhatTheFirstFormulaGives) {
  const FormulaCase& c = GetParam();
  for (const QStringList& f : c.formulas) addFormula(f[0].toInt(), f[1], f[2], f.value(3));
  open();
  // The month is prepared by the first open; the assignments are then stored and the second open
  // loads them.
  store("0001", c.before);
  open();
  MsgBox::Recorder rec;
  calc(rec);
  EXPECT_EQ(stored("0001", "f4,f5"), c.afterFirst);
  // The second 计算 starts from what the first stored, which matters when one formula reads another
  // formula's target.
  calc(rec);
  EXPECT_EQ(stored("0001", "f4,f5"), c.afterSecond);
  EXPECT_EQ(rec.texts().count("计算完毕"), 2);
}

// Items are computed in item order, f4 then f5, whatever their xh. In LaterItemSeenWithOldValue,
// f4=f5+f2 first sees f5=0 and gives 10, then f5=100*0.1=10; a second run gives 10+10=20. A
// condition holds only at exactly 1, so f3=1 holds and 2 or 0.5 do not. An unmet or broken
// condition keeps the stored value. A failing formula leaves its target empty, even when its
// condition fails, as does a formula naming an unknown or wrongly cased name. Results round half
// away from zero to cents, and 2.675 falls below the half.
INSTANTIATE_TEST_SUITE_P(
    Cases, GzDataFormulas,
    ::testing::Values(
        FormulaCase{"SmallerXhCounts", {{"7", "f4", "f1*3"}, {"2", "f4", "f1*2"}}, "f1=10", "20|0", "20|0"},
        FormulaCase{"ConditionNotHoldingKeepsValue", {{"1", "f4", "f1*2", "f3>0"}}, "f1=10,f4=55", "55|0", "55|0"},
        FormulaCase{"ConditionF3HoldsAtOne", {{"1", "f4", "f1*2", "f3"}}, "f1=10,f3=1", "20|0", "20|0"},
        FormulaCase{"ConditionF3NotAtTwo", {{"1", "f4", "f1*2", "f3"}}, "f1=10,f3=2,f4=7", "7|0", "7|0"},
        FormulaCase{"ConditionF3NotAtHalf", {{"1", "f4", "f1*2", "f3"}}, "f1=10,f3=0.5,f4=7", "7|0", "7|0"},
        FormulaCase{"BrokenConditionDoesNotApply", {{"1", "f4", "f1*2", "(f3>"}}, "f1=10,f4=7", "7|0", "7|0"},
        FormulaCase{"LaterItemSeenWithOldValue",
                    {{"1", "f4", "f5+f2"}, {"2", "f5", "f1*0.1"}},
                    "f1=100,f2=10",
                    "10|10",
                    "20|10"},
        FormulaCase{"EarlierItemSeenWithNewValue",
                    {{"1", "f5", "f4+1"}, {"2", "f4", "f1/3"}},
                    "f1=1",
                    "0.33|1.33",
                    "0.33|1.33"},
        FormulaCase{"DivisionByEmptyLeavesEmpty", {{"1", "f4", "f1/f2"}}, "f1=10,f2=null,f4=5", "|0", "|0"},
        FormulaCase{"DivisionByZeroEvenWhenConditionFails", {{"1", "f4", "f1/f2", "f3=1"}}, "f1=10,f4=5", "|0", "|0"},
        FormulaCase{"HalfUp", {{"1", "f4", "f1"}, {"2", "f5", "-f1"}}, "f1=0.125", "0.13|-0.13", "0.13|-0.13"},
        FormulaCase{"JustBelowHalf", {{"1", "f4", "f1"}}, "f1=2.675", "2.67|0", "2.67|0"},
        FormulaCase{"PieceWorkWithoutRecordsIsZero", {{"1", "f4", "JJe+1"}, {"2", "f5", "JSl+2"}}, "", "1|2", "1|2"},
        FormulaCase{"NameCaseMatters", {{"1", "f4", "jje+1"}, {"2", "f5", "F1+1"}}, "f1=5,f4=9,f5=9", "|", "|"},
        FormulaCase{"UnknownItemLeavesEmpty", {{"1", "f4", "fabc"}, {"2", "f5", "f1*2"}}, "f1=5,f4=9", "|10",
                    "|10"}));

// Only April's records count. 0001 has one line in record 1 and two in record 2, so JJe =
// 10+5+5.25 = 20.25. The expected JSl matches adding the record's sl once per line: 10+5+5 = 20
// for 0001 and 10 for 0002. 0004 has no lines and gets 0.
TEST_F(GzDataTest, PieceWorkSumsAreThoseOfTheLoadedMonth) {
  env->exec("insert into jjgz values('01','车工')");
  env->exec("insert into jjgx(gzcode,gxcode,gxname,price,rs) values('01','001','车削',2,2)");
  // April: two records with 0001 (one with two lines of his), March one
  env->exec(
      "insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xs,sl,je,opername) values"
      "(1,'2010-04-03','01','001',2,2,1,10,20,'admin'),(2,'2010-04-28','01','001',2,1,1,5,10,'admin'),"
      "(3,'2010-03-31','01','001',2,1,1,100,200,'admin')");
  env->exec(
      "insert into jjdata_d(pid,wkcode,tpcode,bl,je) values(1,'0001','01',0.5,10),(1,'0002','02',0.5,10),"
      "(2,'0001','01',0.5,5),(2,'0001','01',0.5,5.25),(3,'0001','01',1,200)");
  addFormula(1, "f4", "JJe");
  addFormula(2, "f5", "JSl", "JJe>0");
  open();
  MsgBox::Recorder rec;
  calc(rec);
  EXPECT_EQ(stored("0001", "f4,f5"), "20.25|20");
  EXPECT_EQ(stored("0002", "f4,f5"), "10|10");
  EXPECT_EQ(stored("0004", "f4,f5"), "0|0");
  // the window's own per-row sum agrees with the calculation
  w->sheet()->moveTo(rowOf("0001"));
  // PieceSum reads the current row, hence the move; index 0 gives JJe and index 1 gives JSl.
  EXPECT_DOUBLE_EQ(w->PieceSum(0), 20.25);
  EXPECT_DOUBLE_EQ(w->PieceSum(1), 20);
}

// The stored f1 keeps what was typed, 0.125, while the formula result f4 is rounded to 0.13 and
// the grid shows two decimals. A text item stores a typed number as text and an empty entry as
// null. The last entry is still in its editor and is saved by 计算 all the same.
TEST_F(GzDataTest, TypedValuesAreStoredAsTypedAndTextItemsAsNumberText) {
  addFormula(1, "f4", "f1+f2");
  open();
  MsgBox::Recorder rec;
  type("0001", "f1", "0.125");
  type("0001", "f6", "1234.5");
  type("0002", "f2", "7");
  type("0002", "f6", "");
  type("0002", "f5", "122222222222222222222");  // far beyond cents: held as typed to 15 digits
  type("0004", "f1", "3000", /*enter=*/false);  // still in the editor when "计算" is pressed
  calc(rec);
  EXPECT_EQ(rec.texts(), QStringList({"确认要计算2010-04月份工资并保存吗？", "计算完毕"}));
  EXPECT_EQ(stored("0001", "f1,f4,f6,typeof(f6)"), "0.125|0.13|1234.5|text");
  EXPECT_EQ(stored("0002", "f2,f4,f6,typeof(f6)"), "7|7||null");
  EXPECT_EQ(stored("0004", "f1,f4"), "3000|3000");
  EXPECT_EQ(cell("0001", "f1"), "0.13");
  EXPECT_EQ(cell("0001", "f6"), "1234.50");
  // Only about 15 significant digits survive, so the display ends in zeros.
  EXPECT_EQ(cell("0002", "f5"), "122222222222222000000.00");
}

// The question and the calculation use the loaded month, 2010-04, not the month the picker now
// shows. Answering No stores nothing and creates no 2011 rows.
TEST_F(GzDataTest, ConfirmationNamesTheLoadedMonthAndNoKeepsTheStore) {
  addFormula(1, "f4", "f1+1");
  open(0, 2010, 4);
  w->monthPicker()->setYearMonth(2011, 1);
  MsgBox::Recorder rec;
  rec.answerNo();
  click("btnCalc");
  EXPECT_EQ(rec.texts(), QStringList({"确认要计算2010-04月份工资并保存吗？"}));
  EXPECT_EQ(stored("0001", "f4"), "0");
  EXPECT_EQ(env->scalar("select count(*) from gzdata where xyear=2011").toInt(), 0);
}

// With nothing loaded, and again with a loaded month that has no rows, 计算 shows no message at all,
// not even the confirmation.
TEST_F(GzDataTest, CalculatingAnEmptySheetDoesNothing) {
  MsgBox::Recorder rec;
  w = std::make_unique<TfrmGzData>();
  w->show();
  EXPECT_EQ(w->monthPicker()->date(), QDate(2010, 4, 1));  // the business month
  EXPECT_EQ(w->monthPicker()->text(), "2010年04月");
  click("btnCalc");  // nothing loaded
  env->exec("update worker set state=1");
  open(0, 2010, 6);  // a month without employees
  EXPECT_EQ(w->sheet()->recordCount(), 0);
  click("btnCalc");
  EXPECT_TRUE(rec.shown.isEmpty()) << rec.lastText().toStdString();
}

// The trigger aborts inserting 0001's row and the whole save fails, so 0004's row keeps its old
// value as well. The sheet keeps f4=10 from 5*2. Once the trigger is dropped, a retry stores both
// rows.
TEST_F(GzDataTest, RefusedInsertLeavesTheStoredMonthAsItWas) {
  addFormula(1, "f4", "f1*2");
  open();
  store("0001", "f1=1,f4=1");
  store("0004", "f1=5,f4=5");
  open();
  QStringList before = env->rows("select * from gzdata order by wkcode");
  env->exec(
      "create trigger refuse before insert on gzdata when new.wkcode='0001' "
      "begin select raise(abort,'磁盘已满'); end");
  MsgBox::Recorder rec;
  calc(rec);
  EXPECT_TRUE(rec.saw("计算失败(磁盘已满)")) << rec.lastText().toStdString();
  EXPECT_FALSE(rec.saw("计算完毕"));
  EXPECT_EQ(env->rows("select * from gzdata order by wkcode"), before);
  EXPECT_EQ(cell("0004", "f4"), "10.00");  // the sheet keeps the results

  env->exec("drop trigger refuse");
  rec.clear();
  calc(rec);
  EXPECT_TRUE(rec.saw("计算完毕"));
  EXPECT_EQ(stored("0001", "f4"), "2");
  EXPECT_EQ(stored("0004", "f4"), "10");
}

// A row for 9999, who is not in the roster, is not loaded into the sheet and is gone once the
// sheet is saved.
TEST_F(GzDataTest, RowsOfEmployeesGoneFromTheRosterAreDroppedBySaving) {
  open();
  env->exec("insert into gzdata(xyear,xmonth,wkcode) values(2010,4,'9999')");
  open();
  EXPECT_EQ(w->sheet()->recordCount(), 3);
  MsgBox::Recorder rec;
  calc(rec);
  EXPECT_EQ(env->rows("select wkcode from gzdata where xyear=2010 and xmonth=4 order by wkcode"),
            QStringList({"0001", "0002", "0004"}));
}

// Mode 1 (payslips) and mode 2 (pay sheet) make the grid read-only and keep only their own print
// button. Preparing May in mode 2 still creates its three rows.
TEST_F(GzDataTest, ReadOnlyModesDropTheirButtonsAndTestPermissions) {
  open(1);
  EXPECT_TRUE(grid()->isGridReadOnly());
  EXPECT_EQ(button("btnCalc"), nullptr);
  EXPECT_EQ(button("btnRegen"), nullptr);
  EXPECT_EQ(button("btnPaySheet"), nullptr);
  EXPECT_NE(button("btnPayslip"), nullptr);
  EXPECT_EQ(w->sheet()->recordCount(), 3);  // a read-only mode prepares the month too

  open(2, 2010, 5);
  EXPECT_EQ(button("btnPayslip"), nullptr);
  EXPECT_NE(button("btnPaySheet"), nullptr);
  EXPECT_EQ(env->scalar("select count(*) from gzdata where xyear=2010 and xmonth=5").toInt(), 3);

  // A new operator with no granted permission is refused the pay sheet with a single prompt.
  env->exec("insert into operator(operno,opername,pwd) values('02','小王','')");
  env->login("小王", "02");
  MsgBox::Recorder rec;
  click("btnPaySheet");
  EXPECT_EQ(rec.texts(), QStringList({"本功能无操作权限"}));
  EXPECT_EQ(rec.shown.value(0).caption, "提示");
}

// A load that fails leaves the window unloaded: nothing of the month can be
// calculated, printed, set up, exported or saved.
struct LoadFailure {
  const char* name;
  std::function<void(TestProgram&)> spoil;  // applied to April after a first good load
  QString message;
};

TEST_F(GzDataTest, FailedLoadLeavesTheWindowUnloaded) {
  addFormula(1, "f4", "f1+1");
  // Two ways to spoil the month: words in a text item that must hold a number, and an item in the
  // month's list with no column in gzdata.
  const LoadFailure cases[] = {
      {"WordsInATextItem",
       [](TestProgram& p) { p.exec("update gzdata set f6='病假' where wkcode='0002'"); },
       "员工 0002 的“备注”为“病假”，不是数值，本月无法调出"},
      {"ItemWithoutItsColumn",
       [](TestProgram& p) {
         p.exec("insert into gzxm(xh,fname,xmname) values(9,'f9','无列')");
         p.exec("insert into gzxm_m(xyear,xmonth,xh,fname,xmname) values(2010,4,9,'f9','无列')");
       },
       "数据库中没有字段 f9"},
  };
  for (const LoadFailure& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    store("0001", "f1=5,f4=6");
    open();  // a good load first: the failed one must not leave it behind
    c.spoil(*env);
    const QStringList before = env->rows("select * from gzdata order by xyear,xmonth,wkcode");
    MsgBox::Recorder rec;
    click("btnLoad");
    EXPECT_EQ(rec.texts(), QStringList{c.message});
    EXPECT_EQ(rec.shown.value(0).caption, "提示");
    // Year and month go back to 0 and the grid is emptied, so nothing of the earlier good load
    // survives.
    EXPECT_EQ(w->loadedMonth(), 0);
    EXPECT_EQ(w->loadedYear(), 0);
    EXPECT_EQ(w->sheet()->recordCount(), 0);
    EXPECT_EQ(grid()->columnCount(), 0);

    rec.clear();
    FileDialog::Script files;
    files.answer(env->dir() + "half");
    // Any modal dialog opened within 300 ms is recorded. The five buttons must open none, ask
    // nothing and request no file name.
    bool dialog = false;
    whenModal([&](QWidget* d) {
      dialog = true;
      d->close();
    }, 300);
    for (const char* b : {"btnCalc", "btnPayslip", "btnPaySheet", "btnSetup", "btnExport"}) click(b);
    // Waits out the span so that a delayed dialog would still be caught.
    waitFor([] { return false; }, 400);
    EXPECT_TRUE(rec.shown.isEmpty()) << rec.lastText().toStdString();
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(files.calls.isEmpty());
    // Saving without a loaded month throws instead of writing.
    EXPECT_THROW(w->SaveSheet(), std::exception);
    EXPECT_EQ(env->rows("select * from gzdata order by xyear,xmonth,wkcode"), before);
    // cleaned up for the next case
    env->exec("update gzdata set f6=null");
    env->exec("delete from gzxm_m where xh=9");
    env->exec("delete from gzxm where xh=9");
  }
}

// "abc" in a cell stops 计算 with the cell named; nothing is calculated or saved.
TEST_F(GzDataTest, TextThatIsNoNumberStopsTheCalculation) {
  addFormula(1, "f4", "f1+1");
  open();
  MsgBox::Recorder rec;
  type("0001", "f1", "abc", /*enter=*/false);
  click("btnCalc");
  EXPECT_EQ(rec.texts(), QStringList{"“基本工资”不是有效的数值：abc"});
  EXPECT_EQ(rec.shown.value(0).caption, "提示");
  QWidget* editor = grid()->indexWidget(grid()->currentIndex());
  ASSERT_NE(editor, nullptr);
  // The editor stays open with the bad text and the current column is the named item, so the clerk
  // can correct it in place.
  EXPECT_EQ(editor->property("text").toString(), "abc");
  EXPECT_EQ(grid()->currentColumn(), grid()->columnOfField("f1"));
  EXPECT_EQ(stored("0001", "f1,f4"), "0|0");

  // mended: the calculation runs
  rec.clear();
  // Typing into the still-open editor, without committing, is enough for the next 计算.
  auto* edit = qobject_cast<QLineEdit*>(editor);
  edit->selectAll();
  QTest::keyClicks(edit, "12");
  calc(rec);
  EXPECT_TRUE(rec.saw("计算完毕"));
  EXPECT_EQ(stored("0001", "f1,f4"), "12|13");
}

// Values typed since the last 计算 are not dropped without a question.
struct TypedCase {
  const char* name;
  const char* action;  // the toolbar button, or "close"
  MsgBox::Answer answer;
  bool windowStays;
  const char* storedAfter;  // f1|f4 of 0001
  const char* shownAfter;   // f1 of 0001 in the sheet, when the window stays
};

// Each case types 500 into 0001's f1 and then closes, loads or regenerates. Yes calculates and
// saves (f4=501) before going on, No drops the typing, and Cancel keeps both the window and the
// typing. This question replaces the usual confirmation of 计算.
TEST_F(GzDataTest, TypedValuesAreNotDroppedWithoutAQuestion) {
  using A = MsgBox::Answer;
  const TypedCase cases[] = {
      {"CloseYesSaves", "close", A::Yes, false, "500|501", ""},
      {"CloseNoDrops", "close", A::No, false, "0|0", ""},
      {"CloseCancelStays", "close", A::Cancel, true, "0|0", "500.00"},
      {"LoadYesSavesThenLoads", "btnLoad", A::Yes, true, "500|501", "500.00"},
      {"LoadNoDrops", "btnLoad", A::No, true, "0|0", "0.00"},
      {"LoadCancelKeepsTheTyping", "btnLoad", A::Cancel, true, "0|0", "500.00"},
      {"RegenerateYesSavesFirst", "btnRegen", A::Yes, true, "500|501", "500.00"},
      {"RegenerateCancelStays", "btnRegen", A::Cancel, true, "0|0", "500.00"},
  };
  addFormula(1, "f4", "f1+1");
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.name);
    env->exec("delete from gzdata");
    env->exec("delete from gzxm_m");
    open();
    type("0001", "f1", "500");
    MsgBox::Recorder rec;
    rec.answer(c.answer).answerNo();  // the second answer declines a regeneration
    QPointer<TfrmGzData> window = w.get();
    if (QString(c.action) == "close") {
      // Closing may delete the window, so ownership is released first and the QPointer tells
      // whether it survived; a window that stayed is taken back.
      w.release()->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (window) w.reset(window.data());
    } else {
      click(c.action);
    }
    ASSERT_FALSE(rec.shown.isEmpty());
    EXPECT_EQ(rec.shown[0].text, "数据已修改，是否计算并保存？");
    EXPECT_EQ(rec.shown[0].caption, "询问");
    EXPECT_FALSE(rec.saw("确认要计算2010-04月份工资并保存吗？"));
    EXPECT_EQ(!window.isNull() && window->isVisible(), c.windowStays);
    EXPECT_EQ(stored("0001", "f1,f4"), c.storedAfter);
    if (c.windowStays) {
      EXPECT_EQ(cell("0001", "f1"), c.shownAfter);
    }
    // After Yes or No the regeneration question still follows, with No as its default, and the
    // recorder's second answer declines it.
    if (QString(c.action) == "btnRegen" && c.answer != A::Cancel) {
      ASSERT_EQ(rec.shown.size(), 2);
      EXPECT_EQ(rec.shown[1].text, "要重新生成当月工资数据吗？");
      EXPECT_EQ(rec.shown[1].defaultButton, A::No);
    }
  }
}

// A load without typing asks nothing, and neither does a load after 计算 has saved what was typed.
TEST_F(GzDataTest, NothingIsAskedWithoutTypedValues) {
  addFormula(1, "f4", "f1+1");
  open();
  MsgBox::Recorder rec;
  click("btnLoad");
  type("0001", "f1", "7");
  calc(rec);
  rec.clear();
  click("btnLoad");  // everything typed was saved by 计算
  EXPECT_TRUE(rec.shown.isEmpty()) << rec.lastText().toStdString();
  open(1);  // read-only modes never ask
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(rec.shown.isEmpty()) << rec.lastText().toStdString();
  // Ownership is given up after the close, as in the close cases.
  w.release();
}

// Running the salary entry command twice gives two windows in mode 0, and the payslip and pay
// sheet commands give modes 1 and 2. The last window opened is active and maximised.
TEST_F(GzDataTest, EveryCommandOpensANewMaximisedWindowInItsMode) {
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  MyFun::setMdiArea(&area);
  Commands::clear();
  registerSheetCommands();
  for (int tag : {Permission::SalaryEntry, Permission::SalaryEntry, Permission::Payslips, Permission::PaymentSheet})
    EXPECT_TRUE(Commands::run(tag));
  QStringList seen;
  for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder)) {
    auto* sheet = qobject_cast<TfrmGzData*>(sub->widget());
    ASSERT_NE(sheet, nullptr);
    seen << sheet->windowTitle() + QString::number(sheet->mode());
  }
  EXPECT_EQ(seen, QStringList({"工资数据录入0", "工资数据录入0", "打印工资条1", "工资发放表2"}));
  ASSERT_NE(area.activeSubWindow(), nullptr);
  EXPECT_TRUE(area.activeSubWindow()->isMaximized());
  // The command list and MDI area are reset so that later tests do not reach this area, which is
  // destroyed at the end of the test.
  Commands::clear();
  MyFun::setMdiArea(nullptr);
}

}  // namespace
