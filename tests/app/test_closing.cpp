// Closing the program, restoring and initialising with windows still open:
// every child window is closed through its own close handling first.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <functional>

#include "TestEnv.h"
#include "app/MainFrm.h"
#include "app/Session.h"
#include "maintenance/Archive.h"
#include "maintenance/Init.h"
#include "payroll/GzData.h"
#include "reference/CodeTable.h"
#include "toolkit/DataGrid.h"
#include "toolkit/FileDialog.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"
#include "store/Permission.h"

namespace {
using A = MsgBox::Answer;

// A workshop with one employee and one salary item.
struct Workshop {
  // Each Workshop owns its own TestProgram, so every loop case starts from fresh data.
  TestProgram p;
  Workshop() {
    p.exec("insert into depart values('01','车间')");
    p.exec("insert into worker(wkcode,wkname,bmcode,sex,state) values('0001','张三','01','男',0)");
    p.exec("insert into gzxm(xh,fname,xmname,ftype,fsize) values(1,'f1','基本工资',0,0)");
    // Adds the column for salary item f1. f1() then reads employee 0001's April 2010 value as
    // text; "" when no such row exists.
    p.exec("alter table gzdata add f1 float default 0");
  }
  QString f1() { return p.scalar("select f1 from gzdata where xyear=2010 and xmonth=4").toString(); }
};

template <class T>
T* openChild(TfrmMain& w, int tag, const char* objectName) {
  // Runs the command, then looks through the subwindows in creation order for the widget with the
  // given objectName. If none is found, the test fails and null is returned.
  w.runCommand(tag);
  for (QMdiSubWindow* sub : w.mdiArea()->subWindowList(QMdiArea::CreationOrder))
    if (sub->widget() && sub->widget()->objectName() == QLatin1String(objectName)) return static_cast<T*>(sub->widget());
  ADD_FAILURE() << "no " << objectName;
  return nullptr;
}

void typeCell(DataGrid* grid, int row, int column, const QString& text, bool enter) {
  // Focus and current cell are set before edit(), so the editor opens on that cell. The editor is
  // expected as the cell's index widget; the ASSERT stops this helper otherwise.
  grid->setFocus();
  grid->setCurrentCell(row, column);
  grid->edit(grid->currentIndex());
  auto* e = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
  ASSERT_NE(e, nullptr);
  e->selectAll();
  bool latin = true;
  for (QChar ch : text) latin = latin && ch.unicode() < 128;
  // Only all-ASCII text is typed key by key. Anything else, e.g. "仓库", is inserted whole.
  if (latin)
    QTest::keyClicks(e, text);
  else
    e->insert(text);  // as an input method hands it over
  // With enter false, the text is left in the open editor. The exit test relies on this for its
  // unsaved row.
  if (enter) QTest::keyClick(e, Qt::Key_Return);
}

void triggerTool(TChildWindow* w, const char* name) {
  // The first action on the window's own toolbar with that objectName is triggered, and the helper
  // returns at once.
  for (QAction* a : w->ownToolBar()->actions())
    if (a->objectName() == QLatin1String(name)) return a->trigger();
  ADD_FAILURE() << "no button " << name;
}

// The salary window of April with 300 typed for 0001 and not yet calculated.
TfrmGzData* salaryWithTyping(TfrmMain& w) {
  auto* s = openChild<TfrmGzData>(w, Permission::SalaryEntry, "TfrmGzData");
  // openChild has already reported the failure; returning null lets callers ASSERT on it.
  if (!s) return nullptr;
  s->monthPicker()->setYearMonth(2010, 4);
  triggerTool(s, "btnLoad");
  // Row 0 is employee 0001, the only worker. Return ends the edit, but the test below expects
  // gzdata to keep 0 until the window calculates and saves.
  typeCell(s->dataGrid(), 0, s->dataGrid()->columnOfField("f1"), "300", true);
  return s;
}

int openChildren(TfrmMain& w) {
  // Flushes pending deleteLater calls first so closed subwindows leave subWindowList. Counting
  // only visible ones also skips any that are hidden but still alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int n = 0;
  for (QMdiSubWindow* sub : w.mdiArea()->subWindowList())
    if (sub->isVisible()) ++n;
  return n;
}
}  // namespace

// 退出系统 with a typed, unsaved row in a code table: its own question comes.
TEST(Closing, ExitClosesEveryWindowThroughItsOwnQuestions) {
  struct Case {
    const char* name;
    QList<A> answers;  // 确认要退出吗, then the code table's question
    bool saved;
  };
  // Both cases answer Yes to exit. Yes to the code table then saves "仓库" for 2 departments; No
  // drops it, leaving 1.
  const Case cases[] = {{"SaveTheRow", {A::Yes, A::Yes}, true}, {"DropTheRow", {A::Yes, A::No}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workshop shop;
    TfrmMain w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* t = openChild<TCodeTable>(w, Permission::Departments, "TfrmDepart");
    ASSERT_NE(t, nullptr);
    t->findChild<QPushButton*>("btnAppend")->click();
    // btnAppend moves to the new record, so recNo() is the appended row. Typing without Return
    // leaves it unsaved.
    typeCell(t->grid(), t->dataSet()->recNo(), t->grid()->columnOfField("bmname"), "仓库", false);
    MsgBox::Recorder rec;
    rec.answers = c.answers;
    EXPECT_TRUE(w.close());
    // The program's own question comes first, then the code table's question from its own close
    // handling.
    EXPECT_EQ(rec.texts(), (QStringList{"确认要退出吗？", "数据已修改，是否保存？"}));
    EXPECT_EQ(shop.p.scalar("select count(*) from depart").toInt(), c.saved ? 2 : 1);
    EXPECT_EQ(openChildren(w), 0);
  }
}

TEST(Closing, AWindowThatRefusesKeepsTheProgramRunning) {
  Workshop shop;
  TfrmMain w;
  w.show();
  TfrmGzData* s = salaryWithTyping(w);
  ASSERT_NE(s, nullptr);
  MsgBox::Recorder rec;
  // Yes to exit, then Cancel to the salary window. The window refuses, so close() returns false,
  // one window stays open, and f1 keeps its column default 0 instead of 300.
  rec.answerYes().answer(A::Cancel);
  EXPECT_FALSE(w.close());
  EXPECT_EQ(rec.texts(), (QStringList{"确认要退出吗？", "数据已修改，是否计算并保存？"}));
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(openChildren(w), 1);
  EXPECT_EQ(shop.f1(), "0");

  // asked again, the typed month is calculated and saved on the way out
  rec.clear();
  // Now the answers are Yes to exit and Yes to calculate and save, so the typed 300 reaches
  // gzdata.
  rec.answerYes().answerYes();
  EXPECT_TRUE(w.close());
  EXPECT_EQ(shop.f1(), "300");
}

// 数据恢复 and 数据初始化 first close every window; a window that refuses stops them.
struct StaleCase {
  const char* name;
  std::function<void(TfrmMain&, MsgBox::Recorder&, const QString& archive)> run;
  QList<A> answers;  // the dialog's question, then the salary window's
  QString f1After;   // "" when the month's rows are gone
};

TEST(Closing, RestoreAndInitialisationCloseStaleWindowsFirst) {
  // whenModal is arranged before runCommand because the command shows the dialog modally. The
  // scripted file dialog supplies the archive path for the restore.
  auto restore = [](TfrmMain& w, MsgBox::Recorder&, const QString& archive) {
    FileDialog::Script files;
    files.answer(archive);
    whenModal("TfrmRestore", [](QWidget* d) {
      d->findChild<QPushButton*>("btnRestore")->click();
      d->close();
    });
    w.runCommand(Permission::Restore);
  };
  auto initialise = [](TfrmMain& w, MsgBox::Recorder&, const QString&) {
    whenModal("TfrmInit", [](QWidget* d) {
      d->findChild<QPushButton*>("btnYes")->click();
      d->close();
    });
    w.runCommand(Permission::DataInit);
  };
  // The archive holds 100 and the database 200. A refusal leaves 200, a restore after dropping the
  // typing brings back 100, and an initialisation after dropping it removes April, so f1() gives
  // "".
  const StaleCase cases[] = {
      {"RestoreRefusedByTheWindow", restore, {A::Yes, A::Cancel}, "200"},
      {"RestoreAfterTheWindowDropsItsTyping", restore, {A::Yes, A::No}, "100"},
      {"InitialisationRefusedByTheWindow", initialise, {A::Yes, A::Cancel}, "200"},
      {"InitialisationAfterTheWindowDropsItsTyping", initialise, {A::Yes, A::No}, ""},
  };
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Workshop shop;
    shop.p.exec("insert into gzxm_m(xyear,xmonth,xh,fname,xmname,ftype,fsize) values(2010,4,1,'f1','基本工资',0,0)");
    shop.p.exec("insert into gzdata(xyear,xmonth,wkcode,f1) values(2010,4,'0001',100)");
    QDir(shop.p.dir()).mkpath("bk");
    const QString archive = shop.p.dir() + "bk/a.bak";
    // The backup is taken while f1 is 100; the update to 200 afterwards makes the restore's effect
    // visible.
    ASSERT_TRUE(Archive::writeBackup(shop.p.databasePath(), archive).ok);
    shop.p.exec("update gzdata set f1=200");

    TfrmMain w;
    w.show();
    // A QPointer becomes null if the window is deleted, so the check below stays valid.
    QPointer<TfrmGzData> s = salaryWithTyping(w);
    ASSERT_FALSE(s.isNull());
    MsgBox::Recorder rec;
    rec.answers = c.answers;
    c.run(w, rec, archive);
    // Without at least the dialog's and the salary window's questions, rec.shown[1] would be out
    // of range.
    ASSERT_GE(rec.shown.size(), 2) << rec.texts().join('|').toStdString();
    EXPECT_EQ(rec.shown[1].text, "数据已修改，是否计算并保存？");
    const bool refused = c.answers.last() == A::Cancel;
    EXPECT_EQ(openChildren(w), refused ? 1 : 0);
    // When the window lets go and the operation proceeds, one more message follows the two
    // questions.
    EXPECT_EQ(rec.shown.size(), refused ? 2 : 3) << rec.texts().join('|').toStdString();
    EXPECT_EQ(shop.f1(), c.f1After);
    // nothing is left that could write the old month back
    if (!refused) {
      EXPECT_TRUE(s.isNull() || !s->isVisible());
    }
  }
}
