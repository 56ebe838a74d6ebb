// The login and the main window's menus reached by the keyboard alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "TestEnv.h"
#include "app/Login.h"
#include "app/MainFrm.h"
#include "store/Password.h"
#include "toolkit/MsgBox.h"

// Enter on the focused "登陆" logs in; in the list, the password and the date
// it still only moves on.
TEST(LoginKeyboard, EnterOnTheFocusedLoginButtonLogsIn) {
  TestProgram p;
  p.exec("insert into operator(operno,opername,pwd) values('02','张三',:p1)", {Password::hash("")});
  MsgBox::Recorder rec;
  TfrmLogin login;
  login.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
  login.cboName->setFocus();
  login.cboName->setCurrentIndex(login.cboName->findText("[02]张三"));
  for (QWidget* from : {static_cast<QWidget*>(login.cboName), static_cast<QWidget*>(login.edtPwd)}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), from);
    EXPECT_TRUE(login.isVisible());
  }
  ASSERT_TRUE(login.edtDt->isAncestorOf(QApplication::focusWidget()) || login.edtDt->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(QApplication::focusWidget(), login.btnLogin);
  EXPECT_TRUE(login.isVisible());
  QTest::keyClick(login.btnLogin, Qt::Key_Return);
  EXPECT_TRUE(rec.shown.isEmpty());
  EXPECT_EQ(login.result(), QDialog::Accepted);
}

// Alt and a letter open each main menu; the captions stay as they are.
TEST(MainKeyboard, AltLettersOpenTheMainMenus) {
  TestProgram p;
  TfrmMain w;
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const struct {
    Qt::Key letter;
    const char* menu;
  } keys[] = {{Qt::Key_D, "【日常处理】"}, {Qt::Key_R, "【工资报表】"}, {Qt::Key_S, "【初始设置】"},
              {Qt::Key_O, "【操作员】"},   {Qt::Key_M, "【系统维护】"}, {Qt::Key_H, "【系统帮助】"}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.menu);
    QTest::keyClick(&w, k.letter, Qt::AltModifier);
    QAction* active = w.menuBar()->activeAction();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->text(), QString::fromUtf8(k.menu));
    ASSERT_TRUE(waitFor([&] { return active->menu()->isVisible(); }));
    active->menu()->close();
    w.menuBar()->setActiveAction(nullptr);
  }
}
