/*
 * Exercises the main window, TfrmMain, by building it inside a fresh TestProgram and reading back
 * its menus, toolbar, status bar and child windows. Permission gating is driven through operators
 * and rolelist rows that the addOperator helper writes, followed by a login and then a newly built
 * window. The gated helper picks out the actions a permission id controls, and most gating tests
 * compare each of them with what was granted. The last tests cover switched-off roles, menu
 * tidying, command handlers, child toolbars, the background picture, icons, relogin and exit.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "TestEnv.h"
#include "app/Commands.h"
#include "app/MainFrm.h"
#include "app/Session.h"
#include "common/MyFun.h"
#include "payroll/GzData.h"
#include "store/Password.h"
#include "toolkit/ChildWindow.h"
#include "toolkit/MsgBox.h"
#include "store/Permission.h"

namespace {
// Turns each action into its text, and each separator into "-", so that a whole menu or toolbar
// compares against one string list.
QStringList captions(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// Of the actions actionsWithTag(-1) returns, keeps only those whose tag is positive, meaning the
// ones a permission id controls. Tag-0 actions such as tbRelogin and tbExit are left out and are
// never expected to turn off.
QList<QAction*> gated(const TfrmMain& w) {
  QList<QAction*> out;
  for (QAction* a : w.actionsWithTag(-1))
    if (TfrmMain::tagOf(a) > 0) out << a;
  return out;
}

// Looks an action up by its object name and returns null when none has that name, so the callers
// below depend on the name being right.
QAction* byName(const TfrmMain& w, const char* name) { return w.findChild<QAction*>(QString::fromLatin1(name)); }

// Stores the hash of the password rather than its text, then writes one rolelist row per role id.
// An empty roles list gives an operator with no grants at all.
void addOperator(TestProgram& p, const QString& no, const QString& name, const QString& pwd,
                 const QList<int>& roles) {
  p.exec("insert into operator(operno,opername,pwd,dept) values(:p1,:p2,:p3,'')", {no, name, Password::hash(pwd)});
  for (int r : roles) p.exec("insert into rolelist(opername,roleid) values(:p1,:p2)", {name, r});
}

// A list window with a toolbar of its own.
class ListWindow : public TChildWindow {
 public:
  // Names each toolbar "bar" plus the title, so two list windows get toolbars with different
  // names, and hands the toolbar over through setOwnToolBar.
  explicit ListWindow(const QString& title) {
    setWindowTitle(title);
    auto* bar = new QToolBar(this);
    bar->setObjectName("bar" + title);
    bar->addAction(QStringLiteral("新增"));
    setOwnToolBar(bar);
  }
};
}  // namespace

TEST(MainFrm, MenusAndToolbarInOrderWithTheirTags) {
  TestProgram p;
  TfrmMain w;
  EXPECT_EQ(w.objectName(), "TfrmMain");
  EXPECT_EQ(w.windowTitle(), QStringLiteral("青禾工资管理系统【V2010】(build20100721)"));
  // The window starts out maximized.
  EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);

  QStringList tops;
  for (QMenu* m : w.topMenus()) tops << m->title();
  EXPECT_EQ(tops, (QStringList{"【日常处理】", "【工资报表】", "【初始设置】", "【操作员】", "【系统维护】", "【系统帮助】"}));
  // topMenus()[2] is 【初始设置】. Its three groups are split by separators, which captions renders as
  // "-".
  EXPECT_EQ(captions(w.topMenus()[2]->actions()),
            (QStringList{"计件工种设置", "计件工序设置", "计件系数设置", "-", "工资项目定义", "计算公式定义", "-",
                         "部门设置", "职位设置", "员工名册管理", "-", "系统参数"}));
  EXPECT_EQ(TfrmMain::tagOf(w.topMenus()[2]->menuAction()), 1);
  EXPECT_EQ(captions(w.toolBar()->actions()),
            (QStringList{"计件录入", "工资录入", "-", "工资条", "发放表", "汇总表", "-", "计件工种", "计件工序",
                         "职工名册", "-", "重新登陆", "退出系统"}));
  EXPECT_EQ(w.toolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  // Every toolbar action that is not a separator must have an icon.
  for (QAction* a : w.toolBar()->actions())
    if (!a->isSeparator()) {
      EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    }

  // each menu item has its permission id; the toolbar buttons share their menu item's
  const struct {
    int tag;
    const char* menu;
    const char* button;
  } same[] = {
      {Permission::PieceworkEntry, "计件数据录入", "计件录入"}, {Permission::SalaryEntry, "工资数据录入", "工资录入"},
      {Permission::Payslips, "打印工资条", "工资条"},           {Permission::PaymentSheet, "工资发放表", "发放表"},
      {Permission::SalarySummary, "工资汇总表", "汇总表"},      {Permission::Trades, "计件工种设置", "计件工种"},
      {Permission::Processes, "计件工序设置", "计件工序"},      {Permission::Roster, "员工名册管理", "职工名册"}};
  // A menu item and the toolbar button of the same command are both found by one tag, and each
  // keeps its own caption.
  for (const auto& s : same) {
    ASSERT_TRUE(w.menuItem(s.tag));
    ASSERT_TRUE(w.toolButton(s.tag));
    EXPECT_EQ(w.menuItem(s.tag)->text(), QString::fromUtf8(s.menu));
    EXPECT_EQ(w.toolButton(s.tag)->text(), QString::fromUtf8(s.button));
  }
  // These tags have a menu item only, with no toolbar button.
  for (int tag : {Permission::CarryOver, Permission::Coefficients, Permission::SalaryItems, Permission::Formulas,
                  Permission::Departments, Permission::Positions, Permission::Operators, Permission::OperatorRoles,
                  Permission::OwnPassword, Permission::DataInit, Permission::Backup, Permission::Restore,
                  Permission::Help, Permission::About})
    EXPECT_TRUE(w.menuItem(tag)) << tag;
  // Relogin and exit carry tag 0, so no permission can switch them off.
  EXPECT_EQ(TfrmMain::tagOf(byName(w, "tbRelogin")), 0);
  EXPECT_EQ(TfrmMain::tagOf(byName(w, "tbExit")), 0);
  // MyFun::mdiArea must point at this window's area, because showChild puts children into it.
  EXPECT_EQ(MyFun::mdiArea(), w.mdiArea());
}

TEST(MainFrm, StatusBarShowsOperatorDateAndOrganisation) {
  TestProgram p;
  // The value of params row 8 appears in the third status field. Using "insert or replace"
  // overwrites a row that is already there.
  p.exec("insert or replace into params(pid,pvalue,pdesc) values(8,'青禾服装厂','使用单位')");
  p.login("admin", "01", "2010-04-05");
  TfrmMain w;
  EXPECT_EQ(w.statusText(0), QStringLiteral("操作员：admin"));
  EXPECT_EQ(w.statusText(1), QStringLiteral("业务日期：2010-04-05"));
  EXPECT_EQ(w.statusText(2), QStringLiteral("使用单位：青禾服装厂"));
}

// Emptying rolelist means admin's commands cannot come from grants. Both spellings of the name
// must still get every gated command and the setup menu.
TEST(MainFrm, AdministratorInAnyLetterCaseHasEveryCommand) {
  TestProgram p;
  p.exec("delete from rolelist");
  for (const char* name : {"admin", "ADMIN"}) {
    p.login(QString::fromLatin1(name));
    TfrmMain w;
    for (QAction* a : gated(w)) EXPECT_TRUE(a->isEnabled()) << name << " " << a->text().toStdString();
    EXPECT_TRUE(w.topMenus()[2]->menuAction()->isEnabled());
  }
}

// 张三 is granted only Processes, and 李四 is granted nothing.
TEST(MainFrm, OperatorGetsOnlyWhatTheRoleListGrants) {
  TestProgram p;
  addOperator(p, "02", QStringLiteral("张三"), "", {Permission::Processes});
  addOperator(p, "03", QStringLiteral("李四"), "", {});
  {
    p.login(QStringLiteral("张三"), "02");
    TfrmMain w;
    for (QAction* a : gated(w)) {
      // Each gated action is expected enabled exactly when its tag is Processes. Both miJjgx and
      // tbJjgx carry that tag.
      const bool granted = TfrmMain::tagOf(a) == Permission::Processes;
      EXPECT_EQ(a->isEnabled(), granted) << a->text().toStdString();
    }
    EXPECT_TRUE(byName(w, "miJjgx")->isEnabled());
    EXPECT_TRUE(byName(w, "tbJjgx")->isEnabled());
    EXPECT_FALSE(w.topMenus()[2]->menuAction()->isEnabled());  // no roleid 1
    // Ungated actions, such as relogin, exit and the first top menu, stay enabled and visible.
    EXPECT_TRUE(byName(w, "tbRelogin")->isEnabled());
    EXPECT_TRUE(byName(w, "tbExit")->isEnabled());
    EXPECT_TRUE(w.topMenus()[0]->menuAction()->isEnabled());
    EXPECT_TRUE(w.topMenus()[0]->menuAction()->isVisible());
  }
  {
    p.login(QStringLiteral("李四"), "03");
    TfrmMain w;
    for (QAction* a : gated(w)) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  }
  {
    // Role 1 is added afterwards and a new window reads it. This enables the setup menu but not
    // miJjgz, so the menu's tag does not grant the items inside it.
    p.exec("insert into rolelist values(:p1,1)", {QStringLiteral("张三")});
    p.login(QStringLiteral("张三"), "02");
    TfrmMain w;
    EXPECT_TRUE(w.topMenus()[2]->menuAction()->isEnabled());
    EXPECT_FALSE(byName(w, "miJjgz")->isEnabled());
  }
}

TEST(MainFrm, SwitchedOffCommandsAreHiddenForEverybodyAndMenusTidied) {
  TestProgram p;
  // Setting flag=1 switches these four roles off for every operator, admin included.
  p.exec("update roles set flag=1 where roleid in (1301,1303,1305,1701)");
  addOperator(p, "02", QStringLiteral("张三"), "", {Permission::Payslips, Permission::OperatorRoles});
  for (const QString& who : {QStringLiteral("admin"), QStringLiteral("张三")}) {
    p.login(who);
    TfrmMain w;
    // 【工资报表】 is hidden because none of its items stays visible, while 【操作员】 keeps at least one and
    // stays shown.
    EXPECT_FALSE(w.topMenus()[1]->menuAction()->isVisible()) << who.toStdString();
    for (int tag : {Permission::Payslips, Permission::PaymentSheet, Permission::SalarySummary}) {
      // A grant does not override the switch: 张三 holds Payslips, yet both its menu item and its
      // button stay hidden.
      EXPECT_FALSE(w.menuItem(tag)->isVisible());
      EXPECT_FALSE(w.toolButton(tag)->isVisible());
    }
    EXPECT_FALSE(w.menuItem(Permission::Operators)->isVisible());
    EXPECT_TRUE(w.topMenus()[3]->menuAction()->isVisible());
    EXPECT_TRUE(w.menuItem(Permission::CarryOver)->isVisible());
  }
}

TEST(MainFrm, TidyingHidesStraySeparatorsAndEmptyMenus) {
  // captions; a leading "!" marks a hidden command
  const struct { QStringList items; QStringList visibleAfter; bool menuShown; } cases[] = {
      {{"-", "a", "-", "-", "b", "-"}, {"a", "-", "b"}, true},
      {{"!x", "-", "a", "-", "!y"}, {"a"}, true},
      {{"a", "-", "!b", "-", "c"}, {"a", "-", "c"}, true},
      {{"!a", "-", "!b"}, {}, false},
  };
  // Worked case: "- a - - b -" loses the leading separator, one of the doubled pair and the
  // trailing one, which leaves "a - b". When every command is hidden, the menu's own action is
  // hidden too.
  for (const auto& c : cases) {
    QMenu m;
    for (const QString& item : c.items) {
      // remove() runs on a copy, because item is const.
      QAction* a = item == "-" ? m.addSeparator() : m.addAction(QString(item).remove('!'));
      if (item.startsWith('!')) a->setVisible(false);
    }
    TfrmMain::tidyMenu(&m);
    QStringList shown;
    for (QAction* a : m.actions())
      if (a->isVisible()) shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(shown, c.visibleAfter) << c.items.join(' ').toStdString();
    EXPECT_EQ(m.menuAction()->isVisible(), c.menuShown);
  }
  // Once the menu action carries a Tag property of 1, tidyMenu leaves even a lone separator
  // visible.
  QMenu gatedWhole;
  gatedWhole.menuAction()->setProperty("Tag", 1);
  gatedWhole.addSeparator();
  TfrmMain::tidyMenu(&gatedWhole);
  EXPECT_TRUE(gatedWhole.actions()[0]->isVisible());
}

// Dropping rolelist makes the gating query fail. Exactly one message must appear, it must name the
// table, and the gated commands stay disabled.
TEST(MainFrm, StoreErrorDuringGatingIsShown) {
  TestProgram p;
  addOperator(p, "02", QStringLiteral("张三"), "", {});
  p.exec("drop table rolelist");
  p.login(QStringLiteral("张三"), "02");
  MsgBox::Recorder rec;
  TfrmMain w;
  ASSERT_EQ(rec.shown.size(), 1);
  EXPECT_TRUE(rec.lastText().contains("rolelist")) << rec.lastText().toStdString();
  EXPECT_FALSE(w.menuItem(Permission::PieceworkEntry)->isEnabled());
}

TEST(MainFrm, CommandsRunTheirRegisteredHandlers) {
  TestProgram p;
  TfrmMain w;
  QList<int> ran;
  // the real commands come back afterwards: the handlers below die with this test
  struct RealCommands {
    ~RealCommands() {
      registerReferenceCommands();
      registerPayrollCommands();
    }
  } realCommands;
  Commands::add(Permission::Trades, [&] { ran << Permission::Trades; });
  Commands::add(Permission::SalaryEntry, [&] { ran << Permission::SalaryEntry; });
  // A menu item and a button with the same tag run the same handler. ran records the triggers in
  // order: two Trades, then two SalaryEntry.
  byName(w, "miJjgz")->trigger();
  byName(w, "tbJjgz")->trigger();
  byName(w, "miGzData")->trigger();
  byName(w, "tbGzData")->trigger();
  EXPECT_EQ(ran,
            (QList<int>{Permission::Trades, Permission::Trades, Permission::SalaryEntry, Permission::SalaryEntry}));

  MsgBox::Recorder rec;
  byName(w, "miHelp")->trigger();  // no manual beside the program: nothing at all
  EXPECT_TRUE(rec.shown.isEmpty());
  // Help also opens no child window.
  EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
}

TEST(MainFrm, ActiveChildBringsItsToolbarIntoTheToolArea) {
  TestProgram p;
  TfrmMain w;
  w.show();
  auto* a = new ListWindow("A");
  auto* b = new ListWindow("B");
  auto* plain = new TChildWindow;
  plain->setWindowTitle("plain");
  QMdiSubWindow* sa = MyFun::showChild(a);
  QMdiSubWindow* sb = MyFun::showChild(b);
  QMdiSubWindow* sp = MyFun::showChild(plain);
  QPointer<QToolBar> barA = a->ownToolBar(), barB = b->ownToolBar();

  w.mdiArea()->setActiveSubWindow(sa);
  // processEvents lets the window handle the activation before its toolbars are inspected.
  QApplication::processEvents();
  EXPECT_EQ(barA->parentWidget(), &w);
  EXPECT_TRUE(barA->isVisible());
  EXPECT_FALSE(barB->isVisible());
  EXPECT_TRUE(sa->isMaximized());
  EXPECT_EQ(w.toolBarArea(barA), Qt::TopToolBarArea);
  EXPECT_GE(barA->geometry().top(), w.toolBar()->geometry().bottom());  // under the main toolbar

  w.mdiArea()->setActiveSubWindow(sb);
  QApplication::processEvents();
  EXPECT_FALSE(barA->isVisible());
  EXPECT_TRUE(barB->isVisible());
  EXPECT_EQ(barB->geometry().top(), barA->geometry().top());  // in the same place: no empty rows between

  // A plain child has no toolbar of its own, so both list toolbars hide and only the main toolbar
  // stays.
  w.mdiArea()->setActiveSubWindow(sp);
  QApplication::processEvents();
  EXPECT_FALSE(barA->isVisible());
  EXPECT_FALSE(barB->isVisible());
  EXPECT_TRUE(w.toolBar()->isVisible());

  // the window list at the end of the help menu names every open child
  emit w.topMenus()[5]->aboutToShow();
  QStringList list = captions(w.topMenus()[5]->actions());
  EXPECT_EQ(list.mid(0, 2), (QStringList{"帮助主题", "关于..."}));
  EXPECT_EQ(list.mid(3), (QStringList{"&1 A", "&2 B", "&3 plain"}));

  sb->close();
  QApplication::processEvents();
  // Flushes deferred deletions so that the closed window, and the toolbar it owns, are actually
  // destroyed before the QPointer checks.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(barB.isNull());  // the toolbar went with its window
  EXPECT_FALSE(barA.isNull());
}

// On a screen 1280 pixels wide the main toolbar and the longest child
// toolbar, the salary sheet's, show every button without an overflow arrow.
TEST(MainFrm, ToolbarsFitAScreen1280PixelsWide) {
  TestProgram p;
  TfrmMain w;
  w.show();
  // The window is taken out of the maximized state so that the resize to 1280 takes effect.
  w.setWindowState(Qt::WindowNoState);
  w.resize(1280, 800);
  auto* sheet = new TfrmGzData;
  w.mdiArea()->setActiveSubWindow(MyFun::showChild(sheet));
  QApplication::processEvents();
  ASSERT_EQ(w.width(), 1280);
  for (QToolBar* bar : {w.toolBar(), sheet->ownToolBar()}) {
    ASSERT_TRUE(bar->isVisible());
    // Qt gives the overflow arrow this object name. When it is absent or hidden, every button
    // fits.
    const auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
    EXPECT_TRUE(more == nullptr || !more->isVisible()) << bar->objectName().toStdString();
    // every picture comes in the toolbar's size, so the captions line up
    for (QAction* a : bar->actions()) {
      if (a->isSeparator() || a->icon().isNull()) continue;
      EXPECT_EQ(a->icon().actualSize(bar->iconSize()).height(), bar->iconSize().height()) << a->text().toStdString();
    }
  }
}

TEST(MainFrm, BackgroundPictureFromConfigOrBuiltIn) {
  TestProgram p;
  const QString own = p.dir() + "bk.png";
  QImage red(16, 16, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(own));

  // Shows the window, checks that the background texture matches the viewport's size, and returns
  // the top-left pixel.
  auto topLeft = [](TfrmMain& w) {
    w.show();
    QApplication::processEvents();
    const QBrush b = w.mdiArea()->background();
    EXPECT_EQ(b.texture().size(), w.mdiArea()->viewport()->size());
    return b.texture().toImage().pixelColor(0, 0);
  };
  const QColor sky(0xe6, 0xf3, 0xef);  // the built-in drawing's top edge
  // Allows a summed channel difference of up to 6 to absorb scaling. For example, (0xe5,0xf2,0xee)
  // against sky differs by 3 and passes.
  auto near = [](const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <= 6;
  };
  {
    TfrmMain w;
    EXPECT_TRUE(near(topLeft(w), sky)) << topLeft(w).name().toStdString();
  }
  // A configured picture that does not exist falls back to the built-in drawing.
  MyFun::writeIni("System", "Picture", p.dir() + "missing.png");
  {
    TfrmMain w;
    EXPECT_TRUE(near(topLeft(w), sky)) << topLeft(w).name().toStdString();
  }
  MyFun::writeIni("System", "Picture", own);
  {
    TfrmMain w;
    // Once the configured file exists, its solid red shows at the corner exactly.
    EXPECT_EQ(topLeft(w), QColor(Qt::red));
    w.resize(700, 500);  // redone on resize, stretched to the new size
    QApplication::processEvents();
    EXPECT_EQ(w.mdiArea()->background().texture().size(), w.mdiArea()->viewport()->size());
  }
}

// The toolbar pictures and the program's icon are SVG drawings: without
// Qt's SVG plugins they would come out blank, so each must draw at every
// toolbar size, on plain and double-density screens.
TEST(MainFrm, EveryIconDrawsAtToolbarSizes) {
  TestProgram p;
  TfrmMain w;
  QStringList icons;
  // Collects every file in the :/icons resource directory.
  for (QDirIterator it(QStringLiteral(":/icons")); it.hasNext();) icons << it.next();
  int buttons = 0;
  for (QAction* a : w.toolBar()->actions()) buttons += a->isSeparator() ? 0 : 1;
  // Expects one icon per non-separator button plus the program's own icon.
  EXPECT_EQ(icons.size(), buttons + 1) << "one for each button and the program's own";

  for (const QString& path : icons) {
    const QIcon icon(path);
    ASSERT_FALSE(icon.isNull()) << path.toStdString();
    for (int size : {16, 24, 32})
      for (qreal ratio : {1.0, 2.0}) {
        const QImage image = icon.pixmap(QSize(size, size), ratio).toImage();
        // At size 24 and ratio 2.0, the image must be 48x48 device pixels.
        ASSERT_EQ(image.size(), QSize(size, size) * ratio) << path.toStdString();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
          for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        // More than a fifth of the pixels must have some alpha. At 16x16 that means more than
        // 256/5 = 51, so at least 52 pixels.
        EXPECT_GT(inked, image.width() * image.height() / 5) << path.toStdString() << " at " << size << "x" << ratio;
      }
  }
  EXPECT_FALSE(QApplication::windowIcon().pixmap(32, 32).isNull());
}

TEST(MainFrm, ReloginReplacesTheSessionAndRegatesAfterAPause) {
  TestProgram p;
  addOperator(p, "02", QStringLiteral("张三"), "abc", {Permission::Processes});
  TfrmMain w;
  w.show();
  auto* child = new TChildWindow;
  MyFun::showChild(child);
  QPointer<TChildWindow> stays(child);

  // cancelled: nothing changes
  whenModal([](QWidget* dlg) { dlg->findChild<QPushButton*>("btnCancel")->click(); });
  byName(w, "tbRelogin")->trigger();
  EXPECT_EQ(Session::operName(), "admin");
  EXPECT_EQ(Session::bizDate(), "2010-04-15");

  whenModal([](QWidget* dlg) {
    auto* names = dlg->findChild<QComboBox*>("cboName");
    // Picks the operator's entry by its "[02]张三" text in the name combo box.
    names->setCurrentIndex(names->findText(QStringLiteral("[02]张三")));
    dlg->findChild<QLineEdit*>("edtPwd")->setText("abc");
    dlg->findChild<QPushButton*>("btnLogin")->click();
  });
  byName(w, "tbRelogin")->trigger();
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  EXPECT_EQ(Session::operName(), QStringLiteral("张三"));
  EXPECT_EQ(Session::bizDate(), today);  // the dialog proposed today
  // the window stays responsive during the pause, but none of admin's
  // commands is left to the new operator
  QApplication::processEvents();
  // During the pause the status bar still names admin, but every gated command is already
  // disabled. Only relogin and exit remain usable.
  EXPECT_EQ(w.statusText(0), QStringLiteral("操作员：admin"));
  for (QAction* a : w.actionsWithTag(-1))
    if (TfrmMain::tagOf(a) > 0) {
      EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
  EXPECT_TRUE(byName(w, "tbRelogin")->isEnabled());
  EXPECT_TRUE(byName(w, "tbExit")->isEnabled());

  // Waits up to 4000 ms for the delayed regating to switch the status bar over.
  ASSERT_TRUE(waitFor([&] { return w.statusText(0) == QStringLiteral("操作员：张三"); }, 4000));
  EXPECT_EQ(w.statusText(1), QStringLiteral("业务日期：") + today);
  EXPECT_FALSE(w.menuItem(Permission::PieceworkEntry)->isEnabled());
  EXPECT_TRUE(w.menuItem(Permission::Processes)->isEnabled());
  EXPECT_TRUE(w.toolButton(Permission::Processes)->isEnabled());
  // Relogin leaves the open child window in place.
  EXPECT_FALSE(stays.isNull());
  EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
}

TEST(MainFrm, ExitAsksFirst) {
  TestProgram p;
  TfrmMain w;
  w.show();
  MsgBox::Recorder rec;
  // With No as the answer, the exit question is shown and the window stays open.
  rec.answerNo();
  byName(w, "tbExit")->trigger();
  EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("确认要退出吗？")});
  EXPECT_EQ(rec.shown[0].caption, QStringLiteral("询问"));
  EXPECT_TRUE(w.isVisible());
  rec.answerYes();
  // With Yes, close() succeeds and hides the window. Each attempt asked once, which makes two
  // questions in total.
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(rec.shown.size(), 2);
}
