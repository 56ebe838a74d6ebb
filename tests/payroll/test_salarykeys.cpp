// The salary sheet typed by the keyboard alone: the month loaded with Enter
// or F5, one item typed down its column with the arrow, calculated with F9.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include "payroll/GzData.h"
#include "support/TestEnv.h"
#include "toolkit/DataGrid.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"

namespace {

QWidget* focused() { return QApplication::focusWidget(); }
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focused(), key, mods); }
void type(const QString& text) {
  for (QChar c : text) QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Five employees in service; 基本工资 and 奖金 typed, 应发 their sum.
struct Data {
  TestProgram p;
  Data() {
    p.exec("insert into depart values('01','生产部')");
    const char* names[] = {"张三", "李四", "王五", "赵六", "钱七"};
    for (int i = 0; i < 5; ++i)
      p.exec("insert into worker(wkcode,wkname,bmcode,state) values(:p1,:p2,'01',0)",
             {QString("000%1").arg(i + 1), QString::fromUtf8(names[i])});
    const char* items[] = {"基本工资", "奖金", "应发"};
    for (int n = 1; n <= 3; ++n) {
      p.exec("insert into gzxm(xh,fname,xmname,ftype,fsize) values(:p1,:p2,:p3,0,0)",
             {n, "f" + QString::number(n), QString::fromUtf8(items[n - 1])});
      p.exec("alter table gzdata add f" + QString::number(n) + " float default 0");
    }
    p.exec("insert into gzgs(xh,fname,gs,con) values(1,'f3','f1+f2','')");
  }
};

// The window opens on the data (formulas are read when it opens).
struct Workshop : Data {
  MsgBox::Recorder rec;
  TfrmGzData w;
  Workshop() {
    w.setMode(0);
    w.resize(900, 400);
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  }
  DataGrid* grid() { return w.dataGrid(); }
  QString hint() { return w.findChild<QLabel*>("lblHint")->text(); }
  QString column(const QString& field) {
    QStringList out;
    int c = grid()->columnOfField(field);
    for (int r = 0; r < grid()->model()->rowCount(); ++r) out << grid()->cellText(r, c);
    return out.join('|');
  }
};

}  // namespace

TEST(SalaryKeyboard, MonthByF5ColumnByArrowCalculatedByF9) {
  Workshop s;
  s.w.monthPicker()->setFocus();
  ASSERT_EQ(s.w.monthPicker()->year(), 2010);
  press(Qt::Key_F5);
  ASSERT_EQ(s.w.loadedMonth(), 4);
  ASSERT_EQ(s.grid()->model()->rowCount(), 5);
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), s.grid());
  while (s.grid()->currentColumn() != s.grid()->columnOfField("f1")) press(Qt::Key_Right);
  ASSERT_EQ(s.grid()->currentIndex().row(), 0);

  for (const char* pay : {"3000", "3100", "3200.5", "3300", "3400"}) {
    type(pay);
    press(Qt::Key_Down);
  }
  EXPECT_EQ(s.column("f1"), "3000.00|3100.00|3200.50|3300.00|3400.00");
  EXPECT_EQ(s.grid()->currentIndex().row(), 4);

  // the next column, typed upwards
  press(Qt::Key_Right);
  for (const char* bonus : {"50", "40", "30", "20", "10"}) {
    type(bonus);
    press(Qt::Key_Up);
  }
  EXPECT_EQ(s.column("f2"), "10.00|20.00|30.00|40.00|50.00");

  // a formula column takes no keys
  press(Qt::Key_Right);
  type("9");
  EXPECT_EQ(s.column("f3"), "0.00|0.00|0.00|0.00|0.00");
  EXPECT_TRUE(s.rec.texts().isEmpty());

  s.rec.answerYes();
  press(Qt::Key_F9);
  EXPECT_EQ(s.rec.texts(), (QStringList{"确认要计算2010-04月份工资并保存吗？", "计算完毕"}));
  EXPECT_EQ(s.p.rows("select wkcode,f1,f2,f3 from gzdata where xyear=2010 and xmonth=4 order by wkcode"),
            (QStringList{"0001|3000|10|3010", "0002|3100|20|3120", "0003|3200.5|30|3230.5", "0004|3300|40|3340",
                         "0005|3400|50|3450"}));
}

// Enter in the month picker loads the month and goes to its first input
// cell; the hint line says how the keys work, and why a formula cell takes
// nothing.
TEST(SalaryKeyboard, EnterLoadsTheMonthAndTheHintLineExplains) {
  Workshop s;
  s.w.monthPicker()->setFocus();
  press(Qt::Key_Return);
  ASSERT_EQ(s.w.loadedMonth(), 4);
  ASSERT_EQ(focused(), s.grid());
  EXPECT_EQ(s.grid()->currentIndex().row(), 0);
  EXPECT_EQ(s.grid()->currentColumn(), s.grid()->columnOfField("f1"));

  const QString usual = s.hint();
  EXPECT_TRUE(usual.contains(QStringLiteral("↑ ↓"))) << usual.toStdString();
  for (const char* pay : {"3000", "3100", "3200", "3300", "3400"}) {
    type(pay);
    press(Qt::Key_Down);
  }
  press(Qt::Key_Right);
  press(Qt::Key_Right);
  type("9");
  EXPECT_EQ(s.hint(), QStringLiteral("“应发”由公式计算，不能输入；按 F9 计算"));
  EXPECT_TRUE(s.rec.texts().isEmpty());
  EXPECT_EQ(s.column("f3"), "0.00|0.00|0.00|0.00|0.00");

  QString shots = qEnvironmentVariable("QH_SHOTS");
  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    s.w.grab().save(shots + "/salary_column_entry.png");
  }
  press(Qt::Key_Left);
  EXPECT_EQ(s.hint(), usual);
  if (!shots.isEmpty()) s.w.grab().save(shots + "/salary_key_hint.png");
  s.grid()->setCurrentCell(0, s.grid()->columnOfField("wkname"));
  type("x");
  EXPECT_EQ(s.hint(), QStringLiteral("“员工姓名”取自员工名册，不能在此修改"));
}

TEST(SalaryKeyboard, F5LoadsThePickedMonth) {
  Workshop s;
  s.w.monthPicker()->setFocus();
  press(Qt::Key_Up);  // the month section steps to May
  ASSERT_EQ(s.w.monthPicker()->month(), 5);
  press(Qt::Key_F5);
  EXPECT_EQ(s.w.loadedMonth(), 5);
  EXPECT_EQ(s.grid()->model()->rowCount(), 5);
  EXPECT_EQ(s.p.scalar("select count(*) from gzdata where xyear=2010 and xmonth=5").toInt(), 5);
}
