// A data grid driven by keys: column-wise entry with the arrows, and keys on
// a cell that cannot change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "toolkit/DataGrid.h"
#include "toolkit/DataSet.h"
#include "toolkit/MsgBox.h"

namespace {
struct Sheet {
  DataSet ds;
  DataGrid grid;
  Sheet() {
    ds.addField("name", FieldType::String, 20);
    ds.addField("pay", FieldType::Float);
    ds.createTable();
    for (const char* n : {"甲", "乙", "丙"}) {
      ds.append();
      ds.setValue("name", QString::fromUtf8(n));
      ds.post();
    }
    GridColumn name{"name", "姓名", 80};
    name.readOnly = true;
    grid.setColumns({name, {"pay", "工资", 80, "0.00"}});
    grid.setDataSet(&ds);
    grid.show();
    QApplication::setActiveWindow(&grid);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
  }
  void keys(const QString& text) {
    for (QChar c : text)
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  QString column(int c) {
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r) out << grid.cellText(r, c);
    return out.join('|');
  }
};
}  // namespace

TEST(GridKeys, ArrowsCommitAndMoveInTheSameColumn) {
  Sheet s;
  s.grid.setCurrentCell(0, 1);
  s.keys("3000");
  s.press(Qt::Key_Down);
  s.keys("3100.5");
  s.press(Qt::Key_Down);
  s.keys("2900");
  s.press(Qt::Key_Down);  // the last row: the value goes in, the cell stays
  EXPECT_EQ(s.column(1), "3000.00|3100.50|2900.00");
  EXPECT_EQ(s.grid.currentIndex().row(), 2);
  EXPECT_EQ(s.grid.currentColumn(), 1);
  s.press(Qt::Key_Up);
  s.keys("1");
  s.press(Qt::Key_Up);
  EXPECT_EQ(s.column(1), "3000.00|1.00|2900.00");
  EXPECT_EQ(s.grid.currentIndex().row(), 0);
  EXPECT_EQ(s.ds.state(), DataSet::Browse);  // the rows left behind are posted
}

TEST(GridKeys, KeysOnAReadOnlyCellAreReportedNotSearched) {
  Sheet s;
  QSignalSpy typed(&s.grid, &DataGrid::readOnlyCellTyped);
  s.grid.setCurrentCell(0, 0);
  s.keys("丙");  // not a jump to the row of 丙
  ASSERT_EQ(typed.count(), 1);
  EXPECT_EQ(typed.at(0).at(0).toInt(), 0);
  EXPECT_EQ(s.grid.currentIndex().row(), 0);
  EXPECT_EQ(s.column(0), "甲|乙|丙");
}

// A number cell takes what a number box takes, and keeps the focus on
// anything else: Enter and the arrows do not get past it.
TEST(GridKeys, NumberCellsTakeSeparatorsAndFullWidthAndRefuseWords) {
  MsgBox::Recorder rec;
  Sheet s;
  s.grid.setCurrentCell(0, 1);
  s.keys("1,000");
  s.press(Qt::Key_Down);
  s.keys("１２．５");
  s.press(Qt::Key_Return);
  EXPECT_TRUE(rec.texts().isEmpty());
  EXPECT_EQ(s.column(1), "1000.00|12.50|");

  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Up}) {
    rec.clear();
    s.grid.setCurrentCell(2, 1);
    s.keys("病假");
    s.press(key);
    EXPECT_EQ(rec.texts(), QStringList{"“工资”不是有效的数值：病假"});
    QWidget* editor = s.grid.indexWidget(s.grid.currentIndex());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(s.grid.currentIndex().row(), 2);
    s.press(Qt::Key_Escape);
  }
  EXPECT_EQ(s.column(1), "1000.00|12.50|");
  // a save's commit is refused the same way
  s.grid.setCurrentCell(2, 1);
  s.keys("1.2.3");
  rec.clear();
  EXPECT_FALSE(s.grid.commitEditor());
  EXPECT_EQ(rec.texts(), QStringList{"“工资”不是有效的数值：1.2.3"});
}
