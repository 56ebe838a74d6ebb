// The salary sheet as a clerk sees it on today's desktops: under a dark
// palette the shaded (read-only and calculated) cells stay readable, and the
// employee's code and name stay in view when the items scroll right.
#include <gtest/gtest.h>

#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolBar>

#include "TestEnv.h"
#include "payroll/GzData.h"
#include "toolkit/DataGrid.h"
#include "toolkit/FrozenColumns.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"

namespace {
// Builds the dark palette applied to the window. The shaded-cell checks below take their expected
// ground and text from this palette's ToolTipBase and ToolTipText, so changing those two roles
// changes what the test expects.
QPalette darkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x30));
  p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
  p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  p.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
  p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
  p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
  p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
  p.setColor(QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(0x3c, 0x3a, 0x2e));
  p.setColor(QPalette::ToolTipText, QColor(0xf2, 0xe8, 0xb8));
  return p;
}

// A perceived-brightness difference that the eye reads as text on ground.
int contrast(const QColor& a, const QColor& b) { return std::abs(qGray(a.rgb()) - qGray(b.rgb())); }
}  // namespace

// Seeds two departments, two worker types, eight workers and thirteen items (three of them
// calculated), loads January 2026 in a dark window, then checks the cell colours and the frozen
// code and name columns.
TEST(SalarySheetLook, DarkPaletteKeepsShadedCellsReadableAndTheNamesInView) {
  TestProgram p;
  p.exec("insert into depart values('01','缝纫车间'),('02','裁剪车间')");
  p.exec("insert into worker_tp values('01','车工'),('02','裁剪工')");
  // For n = 1..8 the code is "000n"; odd n get department and type 01, even n get 02, and sex is 女
  // only when n is a multiple of 3. For example, n = 3 gives 0003, 01, 女.
  for (int n = 1; n <= 8; ++n)
    p.exec("insert into worker(wkcode,wkname,bmcode,sex,tpcode,state) values(:p1,:p2,:p3,:p4,:p5,0)",
           {QString("000%1").arg(n), QStringList{"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "黄强"}[n - 1],
            n % 2 ? "01" : "02", n % 3 ? "男" : "女", n % 2 ? "01" : "02"});
  // Item i (counting from 0) becomes field f(i+1), so 应发工资合计 is f7, 扣款合计 is f12 and 实发工资 is f13,
  // matching the formulas below.
  const QStringList items = {"基本工资", "计件工资", "加班费", "全勤奖", "岗位津贴", "交通补贴", "应发工资合计",
                             "养老保险", "医疗保险", "住房公积金", "个人所得税", "扣款合计", "实发工资"};
  for (int i = 0; i < items.size(); ++i) {
    const QString f = "f" + QString::number(i + 1);
    p.exec("insert into gzxm(xh,fname,xmname,ftype,fsize) values(:p1,:p2,:p3,0,0)", {i + 1, f, items[i]});
    // Each item needs its own float column in gzdata, added at run time with default 0.
    p.exec("alter table gzdata add " + f + " float default 0");
  }
  // These rows make f7, f12 and f13 calculated items; f13 = f7 - f12 depends on both of the
  // others.
  p.exec("insert into gzgs(xh,fname,gs,con) values(1,'f7','f1+f2+f3+f4+f5+f6',''),(2,'f12','f8+f9+f10+f11',''),"
         "(3,'f13','f7-f12','')");

  MsgBox::Recorder rec;
  TfrmGzData w;
  // The palette is set on the window, but the expected colours are read from the grid's palette,
  // so the test checks what the grid actually inherits.
  w.setPalette(darkPalette());
  w.resize(980, 360);
  w.show();
  // The window must be exposed and laid out before scrolling and before the visualRect geometry is
  // compared.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.monthPicker()->setYearMonth(2026, 1);
  w.ownToolBar()->findChild<QToolButton*>("btnLoad")->click();
  DataGrid* grid = w.dataGrid();
  // All eight workers have state 0, so each one gets a row.
  ASSERT_EQ(grid->model()->rowCount(), 8);

  // shaded cells: the code, and a calculated item; typed items are plain
  const QPalette pal = grid->palette();
  // wkcode is read-only, while f7 and f13 are formula targets, so all three must use the tooltip
  // pair. The contrast is measured on qGray's 0..255 scale and must exceed 100.
  for (const char* field : {"wkcode", "f7", "f13"}) {
    const QModelIndex cell = grid->model()->index(0, grid->columnOfField(field));
    const QColor ground = cell.data(Qt::BackgroundRole).value<QColor>();
    const QColor text = cell.data(Qt::ForegroundRole).value<QColor>();
    EXPECT_EQ(ground, pal.color(QPalette::ToolTipBase)) << field;
    EXPECT_EQ(text, pal.color(QPalette::ToolTipText)) << field;
    EXPECT_GT(contrast(ground, text), 100) << field;
  }
  // f1 is a typed item, so it carries no background role at all and the normal base colour
  // applies.
  EXPECT_FALSE(grid->model()->index(0, grid->columnOfField("f1")).data(Qt::BackgroundRole).isValid());

  // to the last item: code and name stay at the left
  grid->setCurrentCell(3, grid->columnOfField("f13"));
  // The short wait lets the scroll and the frozen overlay catch up before they are inspected.
  QTest::qWait(50);
  auto* frozen = grid->findChild<FrozenColumns*>();
  ASSERT_TRUE(frozen);
  // A nonzero scroll value proves the grid really moved; without it the frozen-column checks would
  // pass trivially.
  EXPECT_GT(grid->horizontalScrollBar()->value(), 0);
  EXPECT_TRUE(frozen->isVisible());
  // The overlay shows only the code and name columns. Any other column, such as sex, stays hidden
  // in it.
  for (const char* field : {"wkcode", "wkname"}) EXPECT_FALSE(frozen->isColumnHidden(grid->columnOfField(field)));
  EXPECT_TRUE(frozen->isColumnHidden(grid->columnOfField("sex")));
  // The current cell must start at or right of the overlay's width, so the overlay does not cover
  // it.
  EXPECT_GE(grid->visualRect(grid->currentIndex()).left(), frozen->frozenWidth());

  // A screenshot is saved only when QH_SHOT_DIR is set; mkpath creates the folder if it is
  // missing.
  const QString shots = qEnvironmentVariable("QH_SHOT_DIR");
  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    w.grab().save(shots + "/gzdata-dark.png");
  }
}
