// Column widths the user drags are kept per grid in config.ini, "w" + column
// number beside the "col" + number of the shown columns.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>

#include "TestEnv.h"
#include "common/MyFun.h"
#include "toolkit/DataGrid.h"
#include "toolkit/DataSet.h"
#include "toolkit/Setup.h"

namespace {
struct Grid {
  DataSet ds;
  DataGrid grid;
  Grid() {
    ds.addField("wkcode", FieldType::String, 10);
    ds.addField("wkname", FieldType::String, 20);
    ds.addField("je", FieldType::Float);
    ds.createTable();
    grid.setDataSet(&ds);
    grid.setColumns({{"wkcode", QStringLiteral("代码"), 60}, {"wkname", QStringLiteral("姓名"), 80},
                     {"je", QStringLiteral("金额"), 70}});
    grid.resize(400, 200);
  }
  // Drags the right edge of a column's title by dx, as with the mouse.
  void drag(int column, int dx) {
    QHeaderView* header = grid.horizontalHeader();
    QWidget* vp = header->viewport();
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(edge, y));
    for (int step = 1; step <= 4; ++step) {
      const QPointF at(edge + dx * step / 4, y);
      QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(edge + dx, y));
  }
};
}  // namespace

TEST(ColumnWidths, ADraggedWidthIsWrittenOnceAndComesBackNextTime) {
  TestProgram p;
  {
    Grid g;
    Setup::loadColumns("GzData1", &g.grid);
    g.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.grid));
    // widths the program sets, hiding and showing are not the user's
    g.grid.setColumnWidth(2, 100);
    g.grid.setColumnVisible(2, false);
    g.grid.setColumnVisible(2, true);
    EXPECT_EQ(MyFun::readIni("GzData1", "w2"), QString());

    g.drag(1, 40);
    EXPECT_EQ(g.grid.columnWidth(1), 120);
    EXPECT_EQ(g.grid.column(1).width, 120);  // the grid keeps it when it redraws its columns
    EXPECT_EQ(MyFun::readIni("GzData1", "w1"), "120");
    EXPECT_EQ(MyFun::readIni("GzData1", "col1", "?"), "?");
    EXPECT_EQ(MyFun::readIni("GzData0", "w1"), QString());  // another grid's section is its own
  }
  Grid again;
  Setup::loadColumns("GzData1", &again.grid);
  EXPECT_EQ(again.grid.columnWidth(1), 120);
  EXPECT_EQ(again.grid.columnWidth(0), 60);
}

TEST(ColumnWidths, AKeptWidthThatIsNoWidthIsIgnored) {
  TestProgram p;
  const struct {
    const char* value;
    int width;
  } cases[] = {{"150", 150}, {" 90 ", 90}, {"abc", 80}, {"0", 80}, {"-5", 80}, {"99999", 80}, {"", 80}};
  for (const auto& c : cases) {
    MyFun::writeIni("Worker", "w1", QString::fromUtf8(c.value));
    Grid g;
    Setup::loadColumns("Worker", &g.grid);
    EXPECT_EQ(g.grid.columnWidth(1), c.width) << c.value;
  }
}
