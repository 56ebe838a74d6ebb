// The piece-work entry dialog driven by the keyboard alone, as a clerk types
// a day's records: no mouse, no values set in code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>

#include "PieceworkFixture.h"
#include "piecework/JjDataMdy.h"
#include "toolkit/DataGrid.h"
#include "toolkit/NumEdit.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QWidget* focused() { return QApplication::focusWidget(); }

// Each key goes where the focus is, as it does for a user.
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  ASSERT_NE(focused(), nullptr);
  QTest::keyClick(focused(), key, mods);
}
void type(const QString& text) {
  for (QChar c : text) {
    ASSERT_NE(focused(), nullptr);
    QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}
// What an input method hands over: a committed string.
void commit(const QString& text) {
  QInputMethodEvent e;
  e.setCommitString(text);
  QApplication::sendEvent(focused(), &e);
}
QString focusName() {
  for (QWidget* w = focused(); w; w = w->parentWidget())
    if (!w->objectName().isEmpty() && w->objectName() != "gridEditor" && w->objectName() != "gridPickList" &&
        !w->objectName().startsWith("qt_"))
      return w->objectName();
  return {};
}

struct KeyEntry : Workshop {
  TfrmJjDataMdy dlg;
  KeyEntry() {
    dlg.prepareAdd();
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
  }
  DataGrid* grid() { return dlg.findChild<DataGrid*>("grid"); }
  NumEdit* num(const char* name) { return dlg.findChild<NumEdit*>(name); }
  QStringList lineTexts() { return gridTexts(grid()); }
  // From the date to the first trade and on to the process list.
  void firstTrade() {
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
  }
  // From the process list to the quantity and into the empty line grid; the
  // process is picked by its code or name, or with the arrow.
  void header(const QString& quantity, const QString& process = {}) {
    ASSERT_EQ(focusName(), "cboGx");
    process.isEmpty() ? press(Qt::Key_Down) : type(process);
    ASSERT_EQ(dlg.findChild<QComboBox*>("cboGx")->currentText(), "[001]车削");
    press(Qt::Key_Return);
    for (const char* next : {"edtPrice", "edtRs", "cboXs", "edtXs", "edtSl"}) {
      ASSERT_EQ(focusName(), next);
      press(Qt::Key_Return);
    }
    ASSERT_EQ(focusName(), "grid");
    ASSERT_EQ(grid()->model()->rowCount(), 0);
    press(Qt::Key_Backtab);
    ASSERT_EQ(focusName(), "edtSl");
    type(quantity);
    press(Qt::Key_Return);
    ASSERT_EQ(focusName(), "grid");
  }
  // Out of the grid to the save button, and Enter on it.
  void saveByKeys() {
    for (int i = 0; i < 12 && focusName() != "btnSave"; ++i) press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), "btnSave");
    press(Qt::Key_Return);
  }
};

}  // namespace

TEST(PieceworkKeyboard, TwoWorkersFromTheFirstFieldToSaveAndTheNextRecord) {
  KeyEntry e;
  ASSERT_EQ(focusName(), "edtDt");
  press(Qt::Key_Return);
  ASSERT_EQ(focusName(), "cboGz");
  type("01");
  ASSERT_EQ(e.dlg.findChild<QComboBox*>("cboGz")->currentText(), "[01]车工");
  press(Qt::Key_Return);
  e.header("4", "车");
  EXPECT_EQ(e.num("edtJe")->text(), "50.00");

  // the first key typed into the empty grid starts the first line
  type("0001");
  press(Qt::Key_Return);
  EXPECT_EQ(e.lineTexts(), QStringList{"[0001]张三|[01]主刀|0.50|25.00"});
  EXPECT_EQ(e.grid()->currentColumn(), 1);
  // Down on the last line starts the next one
  press(Qt::Key_Down);
  type("0002");
  press(Qt::Key_Return);
  EXPECT_EQ(e.lineTexts(), (QStringList{"[0001]张三|[01]主刀|0.50|25.00", "[0002]李四|[02]助手|0.30|15.00"}));

  e.saveByKeys();
  EXPECT_EQ(e.rec.texts(), QStringList{"保存成功"});
  EXPECT_EQ(e.p.rows("select pid,gzcode,gxcode,sl,je from jjdata"), QStringList{"1|01|001|4|50"});
  EXPECT_EQ(e.p.rows("select wkcode,tpcode,bl,je from jjdata_d order by wkcode"),
            (QStringList{"0001|01|0.5|25", "0002|02|0.3|15"}));

  // the next record starts at the process; the same path works again
  e.rec.clear();
  e.header("2", "001");
  type("0002");
  press(Qt::Key_Return);
  EXPECT_EQ(e.lineTexts(), QStringList{"[0002]李四|[02]助手|0.30|7.50"});
  e.saveByKeys();
  EXPECT_EQ(e.rec.texts(), QStringList{"保存成功"});
  EXPECT_EQ(e.p.rows("select pid,wkcode,je from jjdata_d order by pid,wkcode"),
            (QStringList{"1|0001|25", "1|0002|15", "2|0002|7.5"}));
}

TEST(PieceworkKeyboard, TypedPositionReplacesTheCellAndTakesItsRatio) {
  KeyEntry e;
  e.firstTrade();
  e.header("4");
  type("0001");
  press(Qt::Key_Return);
  ASSERT_EQ(e.grid()->currentColumn(), 1);

  // code, bracketed code or name: each names the position whole
  for (const char* typed : {"02", "[01]", "助手"}) {
    SCOPED_TRACE(typed);
    e.grid()->setCurrentCell(0, 1);
    type(typed);
    press(Qt::Key_Return);
    EXPECT_TRUE(e.rec.texts().isEmpty()) << e.rec.texts().join(",").toStdString();
  }
  EXPECT_EQ(e.lineTexts(), QStringList{"[0001]张三|[02]助手|0.30|15.00"});

  // a text naming no position is refused; the editor stays with it
  e.grid()->setCurrentCell(0, 1);
  type("09");
  press(Qt::Key_Return);
  EXPECT_EQ(e.rec.texts(), QStringList{"“09”不在“职位名称”的列表中，请从列表中选择"});
  auto* editor = qobject_cast<QComboBox*>(e.grid()->indexWidget(e.grid()->currentIndex()));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->currentText(), "09");
  EXPECT_EQ(e.grid()->currentColumn(), 1);
  // a save cannot slip the old position past it
  e.dlg.findChild<QPushButton*>("btnSave")->click();
  EXPECT_EQ(e.p.scalar("select count(*) from jjdata").toInt(), 0);
  press(Qt::Key_Escape);
  EXPECT_EQ(e.lineTexts(), QStringList{"[0001]张三|[02]助手|0.30|15.00"});
}

TEST(PieceworkKeyboard, NumberBoxesTakeWhatAClerkTypes) {
  KeyEntry e;
  e.firstTrade();
  e.header("1");
  NumEdit* sl = e.num("edtSl");
  struct Case {
    QString typed;
    bool ime;
    QString shown;
    QString amount;
  } cases[] = {
      {"1,000", false, "1000.00", "12500.00"},
      {"１２．５", true, "12.50", "156.25"},
      {"－２", true, "-2.00", "-25.00"},
      {" 3 ", false, "3.00", "37.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    press(Qt::Key_Backtab);
    ASSERT_EQ(focusName(), "edtSl");
    sl->selectAll();
    press(Qt::Key_Delete);
    c.ime ? commit(c.typed) : type(c.typed);
    press(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.rec.texts().isEmpty()) << e.rec.texts().join(",").toStdString();
    EXPECT_EQ(sl->text(), c.shown);
    EXPECT_EQ(e.num("edtJe")->text(), c.amount);
  }

  // anything else is refused on leaving, kept as typed, and the box keeps the focus
  for (const QString typed : {"abc", "1,00", "1.2.3", "12元"}) {
    SCOPED_TRACE(typed.toStdString());
    e.rec.clear();
    if (focusName() != "edtSl") press(Qt::Key_Backtab);  // a refused box kept the focus
    ASSERT_EQ(focusName(), "edtSl");
    sl->selectAll();
    commit(typed);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !e.rec.texts().isEmpty(); }));
    EXPECT_EQ(e.rec.texts(), QStringList{"“计件数量”不是有效的数值：" + typed});
    EXPECT_EQ(e.rec.shown.last().caption, "提示");
    EXPECT_EQ(focusName(), "edtSl");
    EXPECT_EQ(sl->text(), typed);
    EXPECT_EQ(sl->number(), 3.0);  // the last number stays in force
    // and a save is refused while it stands
    e.rec.clear();
    e.dlg.findChild<QPushButton*>("btnSave")->click();
    EXPECT_EQ(e.rec.texts(), QStringList{"“计件数量”不是有效的数值：" + typed});
    EXPECT_EQ(e.p.scalar("select count(*) from jjdata").toInt(), 0);
  }
}
