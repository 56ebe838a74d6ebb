/*
 * Tests the code-table windows built on TCodeTable: trades, coefficients, positions and
 * departments. The CodeTable fixture opens one window at a time through open<T> and records every
 * message box. It watches the window with a QPointer so that TearDown deletes the window only
 * while it still exists. The tests drive the buttons and the grid and check the data set's state,
 * the default code proposed on append, the checks run on each post, the delete and close
 * questions, and how the registered commands place windows in an MDI area.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "Drive.h"
#include "app/Commands.h"
#include "common/MyFun.h"
#include "reference/Depart.h"
#include "reference/Jjgz.h"
#include "reference/Jjxs.h"
#include "reference/WorkerType.h"
#include "support/TestEnv.h"
#include "toolkit/DataSet.h"
#include "toolkit/MsgBox.h"
#include "store/Permission.h"

using drive::child;
using drive::click;
using drive::typeCell;

namespace {

class CodeTable : public ::testing::Test {
 protected:
  TestProgram prog;
  MsgBox::Recorder msgs;
  // The QPointer becomes null when the window destroys itself on closing, so TearDown never
  // deletes a window twice.
  QPointer<TCodeTable> win;

  void TearDown() override { delete win.data(); }

  template <class T>
  T* open() {
    auto* w = new T;
    win = w;
    drive::show(w);
    return w;
  }
  DataSet* ds() { return win->dataSet(); }
  DataGrid* grid() { return win->grid(); }
  // Writes a params row chosen by its pid; the default-code tests vary row 1 through it.
  void setWidth(int pid, const QString& width) {
    prog.exec("update params set pvalue=:p1 where pid=:p2", {width, pid});
  }
};

TEST_F(CodeTable, EveryMemberShowsItsTableWithCaptionsAndColumns) {
  struct Case {
    std::function<TCodeTable*()> make;
    const char* className;
    QString caption, group;
    QStringList titles;
  };
  // A coefficient row, so that the last check can read how 1.2 is shown.
  prog.exec("insert into jjxs(xscode,xsname,xs) values('01','夜班',1.2)");
  const Case cases[] = {
      {[] { return new TfrmJjgz; }, "TfrmJjgz", "计件工种设置", "工种列表", {"工种编码", "工种名称"}},
      {[] { return new TfrmJjxs; }, "TfrmJjxs", "计件系数设置", "系数列表", {"系数编码", "系数名称", "系数"}},
      {[] { return new TfrmWorkerType; }, "TfrmWorkerType", "职位设置", "职位列表", {"职位编码", "职位名称"}},
      {[] { return new TfrmDepart; }, "TfrmDepart", "部门设置", "部门列表", {"部门编码", "部门名称"}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TCodeTable> w(c.make());
    // Both the object name and the meta-object class name equal the class name; the command test
    // also finds its window by that object name.
    EXPECT_EQ(w->objectName(), c.className);
    EXPECT_STREQ(w->metaObject()->className(), c.className);
    EXPECT_EQ(w->windowTitle(), c.caption);
    EXPECT_EQ(w->findChild<QGroupBox*>()->title(), c.group);
    QStringList titles;
    for (int i = 0; i < w->grid()->columnCount(); ++i) titles << w->grid()->column(i).title;
    EXPECT_EQ(titles, c.titles);
    QStringList buttons;
    for (const char* n : {"btnAppend", "btnMdy", "btnDel", "btnSave", "btnCancel", "btnClose"})
      buttons << w->findChild<QPushButton*>(n)->text();
    EXPECT_EQ(buttons, QStringList({"添加", "修改", "删除", "保存", "取消", "退出"}));
  }
  TfrmJjxs xs;
  EXPECT_EQ(xs.grid()->cellText(0, 2), "1.2");
}

TEST_F(CodeTable, DefaultCodeFollowsWidthAndTextOrder) {
  struct Case {
    QString width;
    QStringList codes;
    QString expected;
  };
  // The largest code, compared as text, is incremented and padded to the width. For example, 001,
  // 017 and 002 give 018. '9' sorts above '10', so width 0 gives 10. 'A01' sorts above '05' and is
  // not a number, so width 2 starts again at 01. An empty width pads nothing.
  const Case cases[] = {
      {"2", {}, "01"},
      {"", {}, "1"},
      {"3", {"001", "017", "002"}, "018"},
      {"0", {"9", "10"}, "10"},
      {"2", {"05", "A01"}, "01"},
      {"2", {"9223372036854775806"}, "9223372036854775807"},
      {"2", {"9223372036854775807"}, ""},  // no code past the largest whole number, never a negative one
  };
  for (const Case& c : cases) {
    prog.exec("delete from jjgz");
    setWidth(1, c.width);
    for (const QString& code : c.codes) prog.exec("insert into jjgz(gzcode,gzname) values(:p1,'x')", {code});
    auto* w = open<TfrmJjgz>();
    click(w, "btnAppend");
    EXPECT_EQ(ds()->state(), DataSet::Insert);
    EXPECT_EQ(ds()->str("gzcode"), c.expected) << "width '" << c.width.toStdString() << "'";
    EXPECT_FALSE(ds()->modified()) << "the default code is not a change of the user";
    // Append leaves the cursor in the code column.
    EXPECT_EQ(grid()->currentColumn(), 0);
    delete w;
  }
}

TEST_F(CodeTable, ProposedCodeThatIsTakenIsRefusedAndStaysPending) {
  // Width 0 with codes 9 and 10 makes the proposal 10, which is already taken, because '9' is the
  // larger text.
  setWidth(1, "0");
  prog.exec("insert into jjgz(gzcode,gzname) values('9','九'),('10','十')");
  auto* w = open<TfrmJjgz>();
  click(w, "btnAppend");
  ASSERT_EQ(ds()->str("gzcode"), "10");
  typeCell(grid(), ds()->recNo(), 1, "新工种", false);
  click(w, "btnSave");
  // The duplicate is caught on save with an error box; the row stays in Insert with the typed
  // name, and the table is unchanged.
  EXPECT_EQ(msgs.texts(), QStringList{"编码已存在"});
  EXPECT_EQ(msgs.shown.last().caption, "提示");
  EXPECT_EQ(msgs.shown.last().icon, MsgBox::Icon::Error);
  EXPECT_EQ(ds()->state(), DataSet::Insert);
  EXPECT_EQ(ds()->str("gzname"), "新工种");
  EXPECT_EQ(prog.rows("select gzcode,gzname from jjgz order by gzcode"), QStringList({"10|十", "9|九"}));

  msgs.clear();
  // A free code lets the same pending row save and return to Browse.
  typeCell(grid(), ds()->recNo(), 0, "11", false);
  click(w, "btnSave");
  EXPECT_TRUE(msgs.shown.isEmpty());
  EXPECT_EQ(ds()->state(), DataSet::Browse);
  EXPECT_EQ(prog.scalar("select gzname from jjgz where gzcode='11'").toString(), "新工种");
}

TEST_F(CodeTable, SaveChecksRunOnEveryPost) {
  prog.exec("insert into depart(bmcode,bmname) values('01','一车间'),('02','二车间')");
  auto* w = open<TfrmDepart>();

  // empty name, then empty code, from the button
  click(w, "btnAppend");
  // Saving the fresh row reports the empty name; once the code is cleared and a name typed, the
  // code check speaks instead.
  click(w, "btnSave");
  EXPECT_EQ(msgs.lastText(), "名称不能为空");
  typeCell(grid(), 2, 0, "");
  typeCell(grid(), 2, 1, "三车间", false);
  click(w, "btnSave");
  EXPECT_EQ(msgs.lastText(), "编码不能为空");
  EXPECT_EQ(ds()->state(), DataSet::Insert);

  // blanks are not empty
  msgs.clear();
  typeCell(grid(), 2, 0, " ", false);
  click(w, "btnSave");
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.lastText().toStdString();
  // A single space is stored as the code, exactly as typed.
  EXPECT_EQ(prog.scalar("select bmname from depart where bmcode=' '").toString(), "三车间");

  // changing a code to another row's code, posted by moving to another row
  msgs.clear();
  typeCell(grid(), 2, 0, "02");
  ASSERT_EQ(ds()->state(), DataSet::Edit);
  // Moving up posts the edited row; the duplicate check refuses the post, so the row stays in Edit
  // at row 2 and the table still has a single '02'.
  QTest::keyClick(grid(), Qt::Key_Up);
  EXPECT_EQ(msgs.texts(), QStringList{"编码已存在"});
  EXPECT_EQ(ds()->state(), DataSet::Edit);
  EXPECT_EQ(ds()->recNo(), 2);
  EXPECT_EQ(prog.scalar("select count(*) from depart where bmcode='02'").toInt(), 1);
}

// Row 1's code 02 must not count as a duplicate of itself when only its name changes.
TEST_F(CodeTable, EditingOnlyTheNameNeverReportsItsOwnCode) {
  prog.exec("insert into worker_tp(tpcode,tpname) values('01','组长'),('02','工人')");
  auto* w = open<TfrmWorkerType>();
  // typing into the cell starts the edit as "修改" would
  grid()->setFocus();
  grid()->setCurrentCell(1, 1);
  // The key both starts the edit and becomes the editor's first character.
  QTest::keyClick(grid(), Qt::Key_A);
  auto* editor = grid()->findChild<QLineEdit*>("gridEditor");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "a");
  editor->selectAll();
  editor->insert("熟练工");
  EXPECT_EQ(ds()->state(), DataSet::Edit);
  // Append is disabled while a row is being edited.
  EXPECT_FALSE(child(w, "btnAppend")->isEnabled());
  click(w, "btnSave");
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.lastText().toStdString();
  EXPECT_EQ(prog.rows("select * from worker_tp order by tpcode"), QStringList({"01|组长", "02|熟练工"}));

  // "修改" then saving with nothing changed
  ds()->first();
  click(w, "btnMdy");
  EXPECT_EQ(ds()->state(), DataSet::Edit);
  // Saving an unchanged row in Edit raises no check message.
  click(w, "btnSave");
  EXPECT_TRUE(msgs.shown.isEmpty());
}

TEST_F(CodeTable, ButtonsFollowTheState) {
  auto* w = open<TfrmJjgz>();
  auto enabled = [&] {
    QString s;
    for (const char* n : {"btnAppend", "btnMdy", "btnDel", "btnSave", "btnCancel", "btnClose"})
      s += child(w, n)->isEnabled() ? '1' : '0';
    return s;
  };
  // Flags follow button order Append, Mdy, Del, Save, Cancel, Close: browsing enables the first
  // three plus Close, and adding enables Del, Save, Cancel and Close.
  EXPECT_EQ(enabled(), "111001");
  click(w, "btnAppend");
  EXPECT_EQ(enabled(), "001111");
  click(w, "btnCancel");
  EXPECT_EQ(enabled(), "111001");
  // Cancel drops the appended row, which leaves the table empty.
  EXPECT_EQ(ds()->recordCount(), 0);
}

TEST_F(CodeTable, DeleteIsAskedAndRefusedWhileInUse) {
  prog.exec("insert into depart(bmcode,bmname) values('01','一车间'),('02','二车间')");
  prog.exec("insert into worker(wkcode,wkname,bmcode) values('0001','张三','01')");
  auto* w = open<TfrmDepart>();

  // Answering No keeps both rows.
  msgs.answerNo();
  click(w, "btnDel");
  EXPECT_EQ(msgs.texts(), QStringList{"确定要删除吗？"});
  EXPECT_EQ(msgs.shown[0].caption, "询问");
  EXPECT_EQ(ds()->recordCount(), 2);

  msgs.clear();
  click(w, "btnDel");  // row 01 is used by an employee
  EXPECT_EQ(msgs.texts(), QStringList({"确定要删除吗？", "删除失败，正在使用！"}));
  EXPECT_EQ(ds()->recordCount(), 2);
  // The refusal leaves both rows in the data set and in the table.
  EXPECT_EQ(prog.scalar("select count(*) from depart").toInt(), 2);

  msgs.clear();
  ds()->last();
  click(w, "btnDel");
  EXPECT_EQ(msgs.texts(), QStringList{"确定要删除吗？"});
  // Row 02 has no employee, so it is deleted after the question.
  EXPECT_EQ(prog.rows("select bmcode from depart"), QStringList{"01"});

  // deleting a row being added drops only that row
  msgs.clear();
  click(w, "btnAppend");
  // Delete on a pending row still asks, then drops the row without touching the table.
  click(w, "btnDel");
  EXPECT_EQ(msgs.texts(), QStringList{"确定要删除吗？"});
  EXPECT_EQ(ds()->state(), DataSet::Browse);
  EXPECT_EQ(ds()->recordCount(), 1);
  EXPECT_EQ(prog.rows("select bmcode from depart"), QStringList{"01"});
}

TEST_F(CodeTable, ClosingAfterAppendingNothingAsksNothingAndAddsNothing) {
  // A row appended but never typed into counts as no change, so closing asks nothing.
  auto* w = open<TfrmJjgz>();
  click(w, "btnAppend");
  click(w, "btnClose");
  EXPECT_TRUE(msgs.shown.isEmpty());
  EXPECT_TRUE(waitFor([&] { return win.isNull(); })) << "the window is destroyed on closing";
  EXPECT_EQ(prog.scalar("select count(*) from jjgz").toInt(), 0);
}

TEST_F(CodeTable, ClosingWithChangesAsksToSave) {
  prog.exec("insert into jjgz(gzcode,gzname) values('01','车工')");
  auto* w = open<TfrmJjgz>();

  // Yes with a failing check keeps the window open with the row pending
  click(w, "btnAppend");
  typeCell(grid(), 1, 0, "01", false);
  msgs.answerYes();
  // close() returns false: Yes tries to save, the name check fails, and the window stays open with
  // the row in Insert.
  EXPECT_FALSE(w->close());
  EXPECT_EQ(msgs.texts(), QStringList({"数据已修改，是否保存？", "名称不能为空"}));
  EXPECT_EQ(ds()->state(), DataSet::Insert);

  // No drops the pending row
  msgs.clear();
  msgs.answerNo();
  // No discards the pending row and lets the window close.
  EXPECT_TRUE(w->close());
  EXPECT_EQ(msgs.texts(), QStringList{"数据已修改，是否保存？"});
  EXPECT_EQ(prog.rows("select * from jjgz"), QStringList{"01|车工"});
  EXPECT_TRUE(waitFor([&] { return win.isNull(); }));

  // Yes with a sound row saves it
  w = open<TfrmJjgz>();
  msgs.clear();
  typeCell(grid(), 0, 1, "钳工", false);
  // Changing the name and closing asks once and writes 钳工 over 车工.
  EXPECT_TRUE(w->close());
  EXPECT_EQ(msgs.texts(), QStringList{"数据已修改，是否保存？"});
  EXPECT_EQ(prog.rows("select * from jjgz"), QStringList{"01|钳工"});
}

TEST_F(CodeTable, MovingPastTheLastRowAppendsWithTheDefaultCode) {
  prog.exec("insert into jjxs(xscode,xsname,xs) values('01','白班',1)");
  auto* w = open<TfrmJjxs>();
  grid()->setFocus();
  grid()->setCurrentCell(0, 0);
  // Down on the last row appends a row with the next code, 02 after 01.
  QTest::keyClick(grid(), Qt::Key_Down);
  EXPECT_EQ(ds()->state(), DataSet::Insert);
  EXPECT_EQ(ds()->str("xscode"), "02");
  typeCell(grid(), 1, 1, "夜班");
  typeCell(grid(), 1, 2, "1.5", false);
  click(w, "btnSave");
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.lastText().toStdString();
  // an empty coefficient is kept empty
  click(w, "btnAppend");
  typeCell(grid(), 2, 1, "加班", false);
  click(w, "btnSave");
  EXPECT_EQ(prog.rows("select xscode,xsname,xs from jjxs order by xscode"),
            QStringList({"01|白班|1", "02|夜班|1.5", "03|加班|"}));
  // The empty coefficient is stored as NULL, not as 0.
  EXPECT_TRUE(prog.scalar("select xs from jjxs where xscode='03'").isNull());
}

TEST_F(CodeTable, AWidthThatIsNoNumberAddsNoRow) {
  // A width that is not a number gives one error box and no row, and the data set stays in Browse.
  setWidth(1, "abc");
  auto* w = open<TfrmJjgz>();
  w->findChild<QPushButton*>("btnAppend")->click();
  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_EQ(msgs.shown[0].caption, "错误");
  EXPECT_EQ(ds()->recordCount(), 0);
  EXPECT_EQ(ds()->state(), DataSet::Browse);
}

TEST_F(CodeTable, CommandOpensOneWindowAtTheTopLeftInNormalSize) {
  QMdiArea area;
  area.resize(1000, 700);
  // Registers the area where commands open their windows; it is reset to nullptr at the end.
  MyFun::setMdiArea(&area);
  drive::show(&area);
  Commands::clear();
  registerReferenceCommands();
  ASSERT_TRUE(Commands::run(Permission::Trades));
  QTest::qWait(20);
  ASSERT_EQ(area.subWindowList().size(), 1);
  QMdiSubWindow* sub = area.subWindowList().first();
  EXPECT_EQ(sub->widget()->objectName(), "TfrmJjgz");
  // The window opens at the area's top left, without a maximize button.
  EXPECT_EQ(sub->pos(), QPoint(0, 0));
  EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
  sub->showMaximized();
  // Running the command again reuses the open window and returns it from maximized to normal size.
  ASSERT_TRUE(Commands::run(Permission::Trades));
  EXPECT_EQ(area.subWindowList().size(), 1);
  EXPECT_FALSE(sub->isMaximized());
  // A different command opens its own window beside the first.
  ASSERT_TRUE(Commands::run(Permission::Departments));
  EXPECT_EQ(area.subWindowList().size(), 2);
  area.closeAllSubWindows();
  MyFun::setMdiArea(nullptr);
  Commands::clear();
}

}  // namespace
