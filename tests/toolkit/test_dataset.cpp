/*
 * Checks DataSet against a real table and against in-memory tables, then checks DataGrid drawn
 * over a DataSet. TradeTable seeds two trades into jjgz and opens a set keyed on gzcode, so posts
 * and removals reach the table and can be read back through TestProgram. The tests cover refusals
 * by beforePost and by the store, conversion of typed text, grid typing and auto-append, display
 * formats, number text checked against QString::number, and a grid that finds its fields again
 * after the set is reopened.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <limits>
#include <random>

#include "TestEnv.h"
#include "app/MainDM.h"
#include "common/MyFun.h"
#include "toolkit/DataGrid.h"
#include "toolkit/DataSet.h"
#include "toolkit/MsgBox.h"

namespace {
struct TradeTable {
  TestProgram p;
  DataSet ds;
  TradeTable() {
    p.exec("insert into jjgz values('01','裁剪')");
    p.exec("insert into jjgz values('02','缝纫')");
    ds.setConnection(&p.db());
    // gzcode is the key that updates and removals use to find their row in jjgz.
    ds.setTable("jjgz", {"gzcode"});
    ds.setSql("select * from jjgz order by gzcode");
    ds.open();
  }
};
}  // namespace

TEST(DataSet, PostsAndDeletesWriteThroughToTheTable) {
  TradeTable t;
  ASSERT_EQ(t.ds.recordCount(), 2);
  t.ds.moveTo(1);
  t.ds.setValue("gzcode", "03");  // re-coding keys the update on the old code
  t.ds.setValue("gzname", "包装");
  EXPECT_EQ(t.ds.state(), DataSet::Edit);
  EXPECT_EQ(t.ds.oldValue("gzcode").toString(), "02");
  EXPECT_TRUE(t.ds.post());
  t.ds.append();
  // The quote inside the code comes back unchanged in the table.
  t.ds.setValue("gzcode", "0'4");
  t.ds.setValue("gzname", "熨烫");
  t.ds.post();
  t.ds.first();
  t.ds.remove();
  // The row removed was 01, so the appended row did not move ahead of it, although in the query's
  // order "0'4" sorts before "01" because the quote comes before the digit.
  EXPECT_EQ(t.p.rows("select * from jjgz order by gzcode"), (QStringList{"0'4|熨烫", "03|包装"}));
}

TEST(DataSet, BeforePostRefusesAndUntouchedNewRowsAreDropped) {
  TradeTable t;
  // A false result refuses the post. With no name typed, the 09 row from onNewRecord cannot be
  // stored.
  t.ds.beforePost = [](DataSet& d) { return !d.str("gzname").isEmpty(); };
  t.ds.onNewRecord = [](DataSet& d) { d.setValue("gzcode", "09"); };
  t.ds.append();
  EXPECT_EQ(t.ds.str("gzcode"), "09");
  EXPECT_FALSE(t.ds.modified());
  t.ds.first();  // nothing typed: the new row goes
  EXPECT_EQ(t.ds.recordCount(), 2);
  t.ds.append();
  t.ds.setValue("gzcode", "10");
  EXPECT_FALSE(t.ds.first());  // refused: the row stays being inserted
  // append must post the pending row first, so the refusal blocks it too.
  EXPECT_FALSE(t.ds.append());
  // The count includes the refused row, which is still held in memory but not in the table.
  EXPECT_EQ(t.ds.recordCount(), 3);
  EXPECT_EQ(t.ds.state(), DataSet::Insert);
  t.ds.cancel();
  EXPECT_EQ(t.ds.recordCount(), 2);
  EXPECT_EQ(t.p.scalar("select count(*) from jjgz").toInt(), 2);
}

TEST(DataSet, StoreRefusalKeepsTheEdit) {
  TradeTable t;
  t.ds.append();
  t.ds.setValue("gzcode", "01");  // taken
  // The duplicate key is rejected by the table itself. The exception leaves the row in Insert so
  // it can be corrected or cancelled.
  EXPECT_THROW(t.ds.post(), StoreError);
  EXPECT_EQ(t.ds.state(), DataSet::Insert);
}

TEST(DataSet, InMemoryTableConvertsTypes) {
  DataSet m;
  m.addField("wkcode", FieldType::String, 10);
  m.addField("je", FieldType::Float);
  m.createTable();
  m.append();
  // Text put into a Float field is parsed. Empty text gives null and text that is not a number
  // throws.
  m.setValue("je", QString("12.5"));
  EXPECT_EQ(m.num("je"), 12.5);
  m.setValue("je", QString(""));
  EXPECT_TRUE(m.value("je").isNull());
  EXPECT_ANY_THROW(m.setValue("je", QString("abc")));
  m.setValue("wkcode", "0001");
  m.post();
  EXPECT_TRUE(m.locate("wkcode", "0001"));
  EXPECT_FALSE(m.locate("wkcode", "0002"));
}

TEST(DataGrid, TypingEditsAndDownPastTheLastRowAppends) {
  TradeTable t;
  DataGrid grid;
  grid.setDataSet(&t.ds);
  grid.setColumns({{"gzcode", "工种编码", 80}, {"gzname", "工种名称", 150}});
  grid.setAutoAppend(true);
  grid.resize(400, 300);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  grid.setCurrentCell(0, 1);
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_X);  // typing starts the edit
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, &grid);
  QTest::keyClicks(editor, "yz");
  QTest::keyClick(editor, Qt::Key_Return);  // commits, moves on as Tab: to the next row, which posts
  EXPECT_EQ(grid.currentIndex().row(), 1);
  // Return moved the grid to row 1, and leaving row 0 posted the edit to the table.
  EXPECT_EQ(t.p.scalar("select gzname from jjgz where gzcode='01'").toString(), "xyz");
  QTest::keyClick(&grid, Qt::Key_Down);  // past the last row: appends
  EXPECT_EQ(t.ds.state(), DataSet::Insert);
  EXPECT_EQ(t.ds.recordCount(), 3);
  QTest::keyClick(&grid, Qt::Key_Up);  // untouched new row goes again
  EXPECT_EQ(t.ds.recordCount(), 2);
  EXPECT_EQ(t.ds.state(), DataSet::Browse);
}

TEST(DataGrid, FormatsAndInfoColour) {
  DataSet m;
  m.addField("je", FieldType::Float);
  m.createTable();
  m.append();
  m.setValue("je", 1234.5);
  m.post();
  DataGrid grid;
  grid.setDataSet(&m);
  // The format "0.00" gives 1234.5 as "1234.50", and "#,##0.00" adds the thousands separator,
  // giving "1,234.50".
  GridColumn c{"je", "金额", 80, "0.00"};
  c.infoColor = true;
  grid.setColumns({c, GridColumn{"je", "金额2", 80, "#,##0.00"}});
  EXPECT_EQ(grid.cellText(0, 0), "1234.50");
  EXPECT_EQ(grid.cellText(0, 1), "1,234.50");
  EXPECT_TRUE(grid.model()->index(0, 0).data(Qt::BackgroundRole).isValid());
}

// The grid writes ordinary amounts from their digits; every text must be the
// one the general conversion writes, in every format, for amounts, whole
// numbers, values off by a binary hair, signs, zeros and values too large
// or too small for the short way.
TEST(DataGrid, NumbersShowAsTheGeneralConversionWritesThem) {
  QVector<double> values = {0.0, -0.0, 1.5, 4, -4, 0.1 + 0.2, 1.005, 2.675, -2.675, 0.125, 1e-5, 123456.78,
                            99999999999999.99, 999999999999999.0, 1e15, 1e16, -1e17, 9007199254740993.0,
                            std::nan(""), std::numeric_limits<double>::infinity()};
  std::mt19937_64 random(19);
  for (int i = 0; i < 200000; ++i) {
    // n runs from -1e12 to 1e12, since the remainder lies in 0..2e12. The fixed seed makes every
    // run draw the same values.
    const qint64 n = qint64(random() % 2000000000001) - 1000000000000;
    const int decimals = int(random() % 5);
    // Each draw adds a short decimal with up to four places, and a quotient by 997 whose digits do
    // not end.
    values << double(n) / std::pow(10.0, decimals) << double(n) / 997.0;
  }
  for (double d : values) {
    SCOPED_TRACE(QString::number(d, 'g', 17).toStdString());
    EXPECT_EQ(formatValue(d, QString()), QString::number(d, 'g', 15));
    for (const QString& format : {QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("0.0000")}) {
      // The number of decimals is taken from the format: "0" gives 0, "0.00" gives 2 and "0.0000"
      // gives 4.
      const int decimals = format == "0" ? 0 : format.size() - 2;
      const double rounded = MyFun::roundTo(decimals, d);
      // 9007199254740992 is 2^53. At or above it, doubles no longer hold every whole number, so
      // those values are skipped.
      if (std::fabs(rounded) < 9007199254740992.0) {
        ASSERT_EQ(formatValue(d, format), QString::number(rounded, 'f', decimals)) << format.toStdString();
      }
    }
  }
}

// A grid finds its columns' fields again when the set is opened on other
// columns.
TEST(DataGrid, CellsFollowTheFieldsOfAReopenedSet) {
  TradeTable t;
  DataGrid grid;
  grid.setDataSet(&t.ds);
  grid.setColumns({GridColumn{"gzcode", "代码"}, GridColumn{"gzname", "名称"}});
  EXPECT_EQ(grid.cellText(1, 1), "缝纫");
  // The reopened set has its columns in the other order and a computed gzcode. The grid finds
  // cells by field name, so column 0 shows "x02".
  t.ds.setSql("select gzname, 'x' || gzcode as gzcode from jjgz order by gzcode");
  t.ds.open();
  EXPECT_EQ(grid.cellText(1, 0), "x02");
  EXPECT_EQ(grid.cellText(1, 1), "缝纫");
}
