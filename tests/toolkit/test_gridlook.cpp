// How a grid looks: information cells in the palette's tooltip colours,
// titles too long for their column whole in a tooltip, leading columns that
// stay in view when it scrolls right.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "toolkit/DataGrid.h"
#include "toolkit/DataSet.h"
#include "toolkit/FrozenColumns.h"

namespace {
// A salary-like sheet: code and name, then many item columns.
struct Sheet {
  DataSet ds;
  DataGrid grid;
  explicit Sheet(int items = 20) {
    ds.addField("wkcode", FieldType::String, 10);
    ds.addField("wkname", FieldType::String, 20);
    for (int i = 1; i <= items; ++i) ds.addField("f" + QString::number(i), FieldType::Float);
    ds.createTable();
    for (int r = 0; r < 5; ++r) {
      ds.append();
      ds.setValue("wkcode", QString("000%1").arg(r + 1));
      ds.setValue("wkname", QStringLiteral("员工%1").arg(r + 1));
      ds.post();
    }
    QVector<GridColumn> cols;
    GridColumn code{"wkcode", QStringLiteral("员工代码"), 70};
    code.infoColor = code.readOnly = true;
    GridColumn name{"wkname", QStringLiteral("员工姓名"), 70};
    name.infoColor = name.readOnly = true;
    cols << code << name;
    for (int i = 1; i <= items; ++i) cols << GridColumn{"f" + QString::number(i), QStringLiteral("项目%1").arg(i), 60};
    grid.setDataSet(&ds);
    grid.setColumns(cols);
    grid.resize(500, 300);
  }
};

QPalette dark() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  p.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x2a));
  p.setColor(QPalette::ToolTipText, QColor(0xf0, 0xe6, 0xb4));
  return p;
}
}  // namespace

TEST(GridLook, InformationCellsTakeTheTooltipColoursOfThePalette) {
  for (const QPalette& palette : {QPalette(Qt::white), dark()}) {
    Sheet s;
    s.grid.setPalette(palette);
    const QModelIndex info = s.grid.model()->index(0, 1), item = s.grid.model()->index(0, 2);
    EXPECT_EQ(info.data(Qt::BackgroundRole).value<QColor>(), palette.color(QPalette::ToolTipBase));
    EXPECT_EQ(info.data(Qt::ForegroundRole).value<QColor>(), palette.color(QPalette::ToolTipText));
    EXPECT_FALSE(item.data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(item.data(Qt::ForegroundRole).isValid());
  }
}

TEST(GridLook, ATitleTooLongForItsColumnShowsWholeInATooltip) {
  Sheet s;
  s.grid.updateColumn(2, [](GridColumn& c) { c.title = QStringLiteral("应发工资合计（含计件）"); });
  s.grid.setColumnWidth(3, 200);
  auto tip = [&](int c) { return s.grid.model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole); };
  EXPECT_EQ(tip(2).toString(), QStringLiteral("应发工资合计（含计件）"));
  EXPECT_FALSE(tip(3).isValid());
}

// A figure is never cut short: a column of figures too narrow for its widest
// widens when rows arrive or change, and never narrows; the width kept for
// it, the one a clerk may have set, stays.
TEST(GridLook, ColumnsOfFiguresWidenToTheirWidestFigure) {
  DataSet ds;
  ds.addField("wkname", FieldType::String, 20);
  ds.addField("small", FieldType::Float);
  ds.addField("large", FieldType::Float);
  ds.createTable();
  ds.setRows(2, [](int r, QVector<QVariant>& v) {
    v[0] = QStringLiteral("一个很长很长很长的员工姓名");
    v[1] = 3.5;
    v[2] = r ? -14427.6 : 12.0;
  });
  DataGrid grid;
  grid.setDataSet(&ds);
  QVector<GridColumn> cols{{"wkname", QStringLiteral("员工姓名"), 60},
                           {"small", QStringLiteral("小"), 60, "0.00"},
                           {"large", QStringLiteral("大"), 60, "0.00"}};
  grid.setColumns(cols);
  grid.resize(400, 200);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  const QFontMetrics metrics(grid.font());
  auto fits = [&](int row, int column) {
    return metrics.horizontalAdvance(grid.cellText(row, column)) < grid.columnWidth(column) - 6;
  };
  EXPECT_TRUE(fits(1, 2));
  EXPECT_EQ(grid.columnWidth(0), 60);  // words may be cut; the title tooltip and a wider column show them
  EXPECT_EQ(grid.columnWidth(1), 60);

  // the clerk types into the first row's small figure, Enter takes it in
  auto type = [&](const QString& text) {
    grid.setFocus();
    grid.setCurrentCell(0, 1);
    QTest::keyClick(&grid, text[0].toLatin1());  // typing starts the edit
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, &grid);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
  };
  type("-987654321.25");
  EXPECT_TRUE(fits(0, 1));
  const int wide = grid.columnWidth(1);
  type("1");
  EXPECT_EQ(grid.columnWidth(1), wide);  // never narrower while shown
  EXPECT_EQ(grid.column(1).width, 60);

  ds.setRows(1, [](int, QVector<QVariant>& v) { v[2] = -123456789.5; });
  EXPECT_TRUE(fits(0, 2));

  // a column shown later, as the column settings do, fits its figures too
  grid.setColumnVisible(2, false);
  ds.setRows(1, [](int, QVector<QVariant>& v) { v[2] = -98765432109.5; });
  grid.setColumnVisible(2, true);
  EXPECT_TRUE(fits(0, 2));
}

TEST(FrozenColumns, StayInViewWhenTheGridScrollsRight) {
  Sheet s;
  auto* frozen = new FrozenColumns(&s.grid, 2);
  s.grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.grid));
  EXPECT_EQ(frozen->frozenWidth(), 140);
  for (int c = 0; c < s.grid.columnCount(); ++c) EXPECT_EQ(frozen->isColumnHidden(c), c >= 2) << c;

  // to the last column: the grid scrolls, the code and name stay put
  s.grid.setCurrentCell(2, s.grid.columnCount() - 1);
  EXPECT_GT(s.grid.horizontalScrollBar()->value(), 0);
  EXPECT_TRUE(frozen->isVisible());
  EXPECT_EQ(frozen->geometry().left(), s.grid.viewport()->geometry().left());
  EXPECT_EQ(frozen->indexAt(QPoint(100, 10)).column(), 1);
  EXPECT_EQ(frozen->verticalScrollBar()->value(), s.grid.verticalScrollBar()->value());

  // back left, one cell at a time: the current cell never hides under them
  for (int c = s.grid.columnCount() - 2; c >= 2; --c) {
    QTest::keyClick(&s.grid, Qt::Key_Left);
    ASSERT_EQ(s.grid.currentColumn(), c);
    EXPECT_GE(s.grid.visualRect(s.grid.currentIndex()).left(), frozen->frozenWidth()) << c;
  }

  // a frozen column hidden or widened is followed
  s.grid.setColumnVisible(0, false);
  QTest::qWait(20);  // followed when the grid repaints
  EXPECT_TRUE(frozen->isColumnHidden(0));
  EXPECT_EQ(frozen->frozenWidth(), 70);
  s.grid.setColumnWidth(1, 90);
  EXPECT_EQ(frozen->columnWidth(1), 90);
  EXPECT_EQ(frozen->width(), 90);
}
