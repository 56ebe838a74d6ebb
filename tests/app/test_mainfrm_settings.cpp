// The main window's way to 系统参数, 关于... and 帮助主题.
#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "TestEnv.h"
#include "app/About.h"
#include "app/MainFrm.h"
#include "app/SysParam.h"
#include "common/MyFun.h"
#include "toolkit/MsgBox.h"

namespace {
// Returns null when the main window has no action with that name.
QAction* item(const TfrmMain& w, const char* name) { return w.findChild<QAction*>(QString::fromLatin1(name)); }

// Creates the missing parent directories and then writes a single byte. The ASSERT returns early
// if the file cannot be opened.
void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}
}  // namespace

// Last in 【初始设置】, after a separator, gated by the menu's own id 1.
TEST(MainFrmSettings, SysParamIsUnderTheSetupMenuAndGatedLikeIt) {
  TestProgram p;
  p.exec("insert into operator(operno,opername,pwd,dept) values('02','张三','','')");
  // Role 1503 is granted on its own.
  p.exec("insert into rolelist(opername,roleid) values('张三',1503)");
  {
    TfrmMain w;
    QMenu* setup = w.topMenus()[2];
    const QList<QAction*> actions = setup->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions.last(), item(w, "miSysParam"));
    EXPECT_EQ(actions.last()->text(), QStringLiteral("系统参数"));
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    EXPECT_EQ(TfrmMain::tagOf(actions.last()), 1);
    EXPECT_TRUE(actions.last()->isEnabled());
  }
  p.login(QStringLiteral("张三"), "02");
  {
    TfrmMain w;
    // Role 1503 alone leaves miSysParam disabled for 张三. It is enabled only after role 1 is added
    // below.
    EXPECT_FALSE(item(w, "miSysParam")->isEnabled());
  }
  p.exec("insert into rolelist(opername,roleid) values('张三',1)");
  TfrmMain w;
  EXPECT_TRUE(item(w, "miSysParam")->isEnabled());
}

TEST(MainFrmSettings, ASavedOrganisationNameShowsInTheStatusBarAtOnce) {
  TestProgram p;
  TfrmMain w;
  // With no organisation saved, the third status field shows only its label.
  EXPECT_EQ(w.statusText(2), QStringLiteral("使用单位："));
  MsgBox::Recorder rec;
  // The handler fires only for a modal dialog of class TfrmSysParam.
  whenModal("TfrmSysParam", [](QWidget* d) {
    auto* dlg = static_cast<TfrmSysParam*>(d);
    dlg->edtOrg->setFocus();
    dlg->edtOrg->insert(QStringLiteral("青禾制衣厂"));
    QTest::mouseClick(dlg->btnSave, Qt::LeftButton);
  });
  item(w, "miSysParam")->trigger();
  // The status bar updates without a new main window being built.
  EXPECT_EQ(w.statusText(2), QStringLiteral("使用单位：青禾制衣厂"));

  // cancelled: nothing changes
  whenModal("TfrmSysParam", [](QWidget* d) {
    auto* dlg = static_cast<TfrmSysParam*>(d);
    dlg->edtOrg->setFocus();
    dlg->edtOrg->selectAll();
    dlg->edtOrg->insert(QStringLiteral("别的名字"));
    QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
  });
  item(w, "miSysParam")->trigger();
  EXPECT_EQ(w.statusText(2), QStringLiteral("使用单位：青禾制衣厂"));
  EXPECT_EQ(p.scalar("select pvalue from params where pid=8").toString(), QStringLiteral("青禾制衣厂"));
}

TEST(MainFrmSettings, AboutOpensTheAboutDialog) {
  TestProgram p;
  TfrmMain w;
  QString shown;
  whenModal("TfrmAbout", [&](QWidget* d) {
    // Records the database label before the dialog is closed through its own button.
    shown = static_cast<TfrmAbout*>(d)->lblDatabase->text();
    QTest::mouseClick(static_cast<TfrmAbout*>(d)->btnClose, Qt::LeftButton);
  });
  item(w, "miAbout")->trigger();
  EXPECT_EQ(shown, QStringLiteral("数据库：") + p.databasePath());
}

// A packaged program finds its manual in what the package ships; when the
// desktop cannot open it, the clerk is told where the file is.
TEST(MainFrmSettings, HelpSaysWhereTheManualIsWhenNothingCanOpenIt) {
  TestProgram p;
  QTemporaryDir prefix;
  // The executable is placed in prefix/bin, and the manual is placed under prefix/share/qinghe.
  MyFun::setExecutableDir(prefix.path() + "/bin");
  const QString manual = prefix.path() + QStringLiteral("/share/qinghe/青禾工资管理系统说明书.html");
  touch(manual);
  TfrmMain w;
  MsgBox::Recorder rec;
  item(w, "miHelp")->trigger();  // the offscreen platform opens nothing
  // Resets the directory before the ASSERTs, so that a failed assertion does not leave it set for
  // later tests.
  MyFun::setExecutableDir(QString());
  ASSERT_EQ(rec.shown.size(), 1);
  // The path is reported with native separators.
  EXPECT_EQ(rec.shown[0].text, QStringLiteral("无法打开说明书，文件位于：") + QDir::toNativeSeparators(manual));
  EXPECT_EQ(rec.shown[0].caption, QStringLiteral("提示"));
}
