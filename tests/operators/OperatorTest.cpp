// Operators, permissions and passwords, driven through their dialogs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "TestEnv.h"
#include "app/Commands.h"
#include "app/Login.h"
#include "common/ErrorText.h"
#include "operators/Operator.h"
#include "operators/OperatorAdd.h"
#include "operators/OperatorPwd.h"
#include "operators/OperatorRole.h"
#include "store/Password.h"
#include "toolkit/DataGrid.h"
#include "toolkit/MsgBox.h"
#include "store/Permission.h"

namespace {

// Types text key by key, Chinese characters included.
void type(QLineEdit* e, const QString& text) {
  // Clearing first makes each call replace the box's text rather than append to it; the password
  // test relies on this when it retypes the old password into the same box.
  e->clear();
  // Each character goes as a key event that carries only its text, with no key code. This way
  // characters that have no Qt key, such as Chinese ones, still reach the line edit.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
// Space on a check box toggles it the way a user does, so the same toggle signals fire as for a
// click.
void toggle(QCheckBox* b) { QTest::keyClick(b, Qt::Key_Space); }

// Each test gets a fresh TestProgram and a recorder that collects every message box shown; tests
// clear the recorder just before the step they check.
class OperatorTest : public ::testing::Test {
 protected:
  void addOperator(const QString& no, const QString& name, const QString& pwd = {}) {
    // The password is always stored through Password::hash, so even the default empty password
    // becomes a hash; the department is left empty.
    prog.exec("insert into operator(operno,opername,pwd,dept) values(:p1,:p2,:p3,'')", {no, name, Password::hash(pwd)});
  }
  QString hashOf(const QString& name) {
    return prog.scalar("select pwd from operator where opername=:p1", {name}).toString();
  }

  // prog is declared before msgs, so it is built first and destroyed last.
  TestProgram prog;
  MsgBox::Recorder msgs;
};

// ---- creating

struct Refusal {
  // pwd2 is the confirmation box, and message is the text of the one box the save must raise.
  const char *no, *name, *pwd, *pwd2, *message;
};

TEST_F(OperatorTest, CreateRefusalsKeepTheBoxesFilled) {
  // This row makes the duplicate-code and duplicate-name cases possible. Together with the admin
  // row the program starts with, it gives the 2 rows that must still be there after every refusal.
  addOperator("02", "张三");
  // "Admin" is refused although the stored name is "admin", so the name check ignores case. The
  // "abc"/"ABC" pair is refused, so the password comparison does not.
  const Refusal cases[] = {
      {"03", "", "a", "a", "请输入操作员名称"},
      {"03", "李四", "a", "b", "两次输入的密码不一致"},
      {"03", "李四", "abc", "ABC", "两次输入的密码不一致"},
      {"02", "李四", "", "", "编码已存在！"},
      {"0]3", "李四", "", "", "编码不能包含“]”"},  // the login list could never give it back
      {"03", "Admin", "", "", "操作员名称已存在！"},
      {"03", "张三", "", "", "操作员名称已存在！"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.message);
    // A new dialog for each case keeps typed text and focus from carrying over between cases.
    TfrmOperatorAdd dlg;
    dlg.show();
    type(dlg.edtOperNo, c.no);
    type(dlg.edtOperName, c.name);
    type(dlg.edtPwd, c.pwd);
    type(dlg.edtPwd2, c.pwd2);
    // The department is filled in every case to prove that a refusal leaves even the untouched
    // boxes as typed.
    type(dlg.edtDept, "车间");
    // The recorder is cleared after typing, so only the box raised by the save is counted.
    msgs.clear();
    click(dlg.btnSave);
    // ASSERT returns from the whole test body, so a wrong count here ends all remaining cases, not
    // just this one.
    ASSERT_EQ(msgs.shown.size(), 1);
    EXPECT_EQ(msgs.shown[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(msgs.shown[0].caption, "提示");
    EXPECT_EQ(msgs.shown[0].icon, MsgBox::Icon::Error);
    EXPECT_EQ(dlg.edtOperNo->text(), c.no);
    EXPECT_EQ(dlg.edtOperName->text(), c.name);
    EXPECT_EQ(dlg.edtPwd->text(), c.pwd);
    EXPECT_EQ(dlg.edtDept->text(), "车间");
    EXPECT_EQ(prog.scalar("select count(*) from operator").toInt(), 2);
  }
}

TEST_F(OperatorTest, CreateStoresAHashAndEmptiesTheBoxesForTheNext) {
  TfrmOperatorAdd dlg;
  dlg.show();
  type(dlg.edtOperNo, "05");
  type(dlg.edtOperName, "王五");
  type(dlg.edtPwd, "Secret 1");
  type(dlg.edtPwd2, "Secret 1");
  type(dlg.edtDept, "财务");
  click(dlg.btnSave);
  // On failure the unexpected message text is printed.
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.lastText().toStdString();
  EXPECT_EQ(prog.rows("select operno,opername,dept from operator where operno='05'"), QStringList{"05|王五|财务"});
  const QString stored = hashOf("王五");
  EXPECT_NE(stored, "Secret 1");
  // Verifying the exact text succeeds and a case-changed text fails, so the hash is
  // case-sensitive.
  EXPECT_TRUE(Password::verify("Secret 1", stored));
  EXPECT_FALSE(Password::verify("secret 1", stored));
  // After a successful save all five boxes are emptied and the dialog stays open for the next
  // operator.
  for (QLineEdit* e : {dlg.edtOperNo, dlg.edtOperName, dlg.edtPwd, dlg.edtPwd2, dlg.edtDept}) EXPECT_TRUE(e->text().isEmpty());
  EXPECT_TRUE(dlg.isVisible());

  // Both password boxes empty: allowed, and the empty password logs in.
  type(dlg.edtOperNo, "06");
  // The password boxes are still empty from the previous save, so this saves with no password at
  // all.
  type(dlg.edtOperName, "赵六");
  click(dlg.btnSave);
  EXPECT_TRUE(msgs.shown.isEmpty());
  EXPECT_TRUE(Password::verify("", hashOf("赵六")));
}

TEST_F(OperatorTest, EnterInTheCreateDialogMovesOnAndNeverSaves) {
  TfrmOperatorAdd dlg;
  dlg.show();
  // Activating the window and processing events gives the dialog real focus before focusWidget is
  // read.
  dlg.activateWindow();
  dlg.edtOperNo->setFocus();
  QApplication::processEvents();
  const QWidget* order[] = {dlg.edtOperName, dlg.edtPwd, dlg.edtPwd2, dlg.edtDept};
  for (const QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
  // Return in the last box, the department, must not save; the count stays at 1, the admin row
  // alone.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(msgs.shown.isEmpty());
  EXPECT_EQ(prog.scalar("select count(*) from operator").toInt(), 1);
}

// ---- the list and deleting

TEST_F(OperatorTest, ListShowsNoPasswordsAndCreateReloadsIt) {
  addOperator("02", "张三", "pw");
  TfrmOperator dlg;
  dlg.show();
  // Exactly three columns means no password column is shown.
  ASSERT_EQ(dlg.grid->columnCount(), 3);
  EXPECT_EQ(dlg.grid->model()->headerData(0, Qt::Horizontal).toString(), "编码");
  EXPECT_EQ(dlg.grid->model()->headerData(1, Qt::Horizontal).toString(), "名称");
  EXPECT_EQ(dlg.grid->model()->headerData(2, Qt::Horizontal).toString(), "所属部门");
  // Row 1 because the admin row occupies row 0.
  EXPECT_EQ(dlg.grid->cellText(1, 1), "张三");

  // The callback must be registered before the click, because the add dialog runs modally and the
  // click does not return until the dialog closes.
  whenModal("TfrmOperatorAdd", [](QWidget* w) {
    auto* add = static_cast<TfrmOperatorAdd*>(w);
    type(add->edtOperNo, "03");
    type(add->edtOperName, "李四");
    click(add->btnSave);
    click(add->btnCancel);
  });
  click(dlg.btnAppend);
  // Closing the add dialog reloads the list: admin, 张三 and the new 李四.
  EXPECT_EQ(dlg.qryOperator->recordCount(), 3);
  EXPECT_EQ(dlg.grid->cellText(2, 1), "李四");
}

TEST_F(OperatorTest, DeleteRules) {
  addOperator("02", "张三");
  addOperator("03", "李四");
  prog.exec("insert into rolelist(opername,roleid) values('李四',1001)");
  TfrmOperator dlg;
  dlg.show();

  // admin: refused, nothing asked
  dlg.grid->setCurrentCell(0, 0);
  click(dlg.btnDel);
  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_EQ(msgs.shown[0].text, "此操作员不能被删除！");
  EXPECT_EQ(msgs.shown[0].icon, MsgBox::Icon::Information);

  // No keeps the operator
  msgs.clear();
  msgs.answerNo();
  // Row 1 is 张三, who holds no permission, so only the confirmation appears and the No answer
  // leaves all 3 rows.
  dlg.grid->setCurrentCell(1, 0);
  click(dlg.btnDel);
  EXPECT_EQ(msgs.texts(), QStringList{"确认要删除该操作员吗？"});
  EXPECT_EQ(prog.scalar("select count(*) from operator").toInt(), 3);

  // one holding a permission is in use
  msgs.clear();
  // Row 2 is 李四, who holds a rolelist row. The confirmation is accepted this time, so the delete
  // reaches the in-use check and is refused with an error box.
  dlg.grid->setCurrentCell(2, 0);
  click(dlg.btnDel);
  EXPECT_EQ(msgs.texts(), (QStringList{"确认要删除该操作员吗？", "操作员正在使用！"}));
  EXPECT_EQ(msgs.shown[1].icon, MsgBox::Icon::Error);
  EXPECT_EQ(prog.scalar("select count(*) from operator where opername='李四'").toInt(), 1);

  msgs.clear();
  dlg.grid->setCurrentCell(1, 0);
  click(dlg.btnDel);
  // With 张三 deleted, admin and 李四 remain, and the grid reloads to 2 records.
  EXPECT_EQ(prog.rows("select opername from operator order by operno"), (QStringList{"admin", "李四"}));
  EXPECT_EQ(dlg.qryOperator->recordCount(), 2);
}

// ---- permissions

TEST_F(OperatorTest, PermissionDialogListsEveryoneButAdminInNumberOrder) {
  addOperator("09", "最后");
  addOperator("02", "张三");
  // Setting flag=1 removes that role from the dialog; the offered count below is taken over flag=0
  // roles only.
  prog.exec("update roles set flag=1 where roleid=2105");
  // The combo and boxes are filled on construction, so the dialog is not shown here.
  TfrmOperatorRole dlg;
  QStringList names;
  for (int i = 0; i < dlg.cboName->count(); ++i) names << dlg.cboName->itemText(i);
  // 张三 (code 02) comes before 最后 (code 09) although inserted after it, and admin is left out.
  EXPECT_EQ(names, (QStringList{"张三", "最后"}));
  EXPECT_EQ(dlg.cboName->currentText(), "张三");
  const int offered = prog.scalar("select count(*) from roles where flag=0").toInt();
  ASSERT_EQ(dlg.roleBoxes.size(), offered);
  EXPECT_EQ(dlg.roleBoxes.first()->text(), "【初始设置】");
  for (QCheckBox* b : dlg.roleBoxes) EXPECT_NE(b->property("roleid").toInt(), Permission::About);
}

TEST_F(OperatorTest, SavingWritesOnlyTheChangedBoxes) {
  addOperator("02", "张三");
  prog.exec("insert into rolelist(opername,roleid) values('张三',1001)");
  prog.exec("insert into rolelist(opername,roleid) values('张三',1003)");
  // Returns null when no box carries that role id.
  auto boxOf = [](TfrmOperatorRole& d, int id) {
    for (QCheckBox* b : d.roleBoxes)
      if (b->property("roleid").toInt() == id) return b;
    return static_cast<QCheckBox*>(nullptr);
  };
  {
    TfrmOperatorRole dlg;
    dlg.show();
    EXPECT_TRUE(boxOf(dlg, Permission::PieceworkEntry)->isChecked());
    EXPECT_TRUE(boxOf(dlg, Permission::SalaryEntry)->isChecked());
    EXPECT_FALSE(boxOf(dlg, Permission::CarryOver)->isChecked());
    // Unchanged: nothing written, the notice still shown. The rowid shows
    // whether rows were rewritten.
    const QStringList before = prog.rows("select rowid,opername,roleid from rolelist order by rowid");
    click(dlg.btnSave);
    EXPECT_EQ(msgs.texts(), QStringList{"权限保存成功"});
    EXPECT_EQ(msgs.shown[0].icon, MsgBox::Icon::Information);
    EXPECT_EQ(prog.rows("select rowid,opername,roleid from rolelist order by rowid"), before);
    // A save closes the dialog even when nothing changed.
    EXPECT_FALSE(dlg.isVisible());
  }
  {
    TfrmOperatorRole dlg;
    dlg.show();
    toggle(boxOf(dlg, Permission::CarryOver));
    toggle(boxOf(dlg, Permission::SalaryEntry));
    click(dlg.btnSave);
    EXPECT_EQ(prog.rows("select roleid from rolelist where opername='张三' order by roleid"),
              (QStringList{"1001", "1005"}));
    // Only the two toggled boxes changed the store, leaving 2 rows in total.
    EXPECT_EQ(prog.scalar("select count(*) from rolelist").toInt(), 2);
  }
}

TEST_F(OperatorTest, SwitchingOperatorDiscardsTicksAndTickAllClearAll) {
  addOperator("02", "张三");
  addOperator("03", "李四");
  prog.exec("insert into rolelist(opername,roleid) values('李四',1901)");
  TfrmOperatorRole dlg;
  dlg.show();
  // Tick-all applies to 张三, the first entry, without saving.
  click(dlg.btnAll);
  for (QCheckBox* b : dlg.roleBoxes) EXPECT_TRUE(b->isChecked());
  // Switching to 李四 reloads the ticks from the store, discarding 张三's unsaved ticks; 李四 holds just
  // one row.
  dlg.cboName->setCurrentIndex(1);
  int ticked = 0;
  for (QCheckBox* b : dlg.roleBoxes) ticked += b->isChecked();
  EXPECT_EQ(ticked, 1);
  // Back on 张三, who has no stored rows, every box is clear again.
  dlg.cboName->setCurrentIndex(0);
  for (QCheckBox* b : dlg.roleBoxes) EXPECT_FALSE(b->isChecked());
  dlg.cboName->setCurrentIndex(1);
  // Clearing 李四's boxes and saving deletes his only row, leaving the table empty.
  click(dlg.btnClear);
  click(dlg.btnSave);
  EXPECT_EQ(prog.scalar("select count(*) from rolelist").toInt(), 0);
}

// ---- password

bool logsIn(const QString& entry, const QString& pwd) {
  TfrmLogin login;
  // The entry is the list text such as "[02]张三"; an entry missing from the list gives index -1 and
  // so no selection.
  login.cboName->setCurrentIndex(login.cboName->findText(entry));
  type(login.edtPwd, pwd);
  // Calling click() directly works without showing the dialog; the result is Accepted only when
  // the login succeeds.
  login.btnLogin->click();
  return login.result() == QDialog::Accepted;
}

TEST_F(OperatorTest, PasswordChangeChecksTheOldOneByVerification) {
  addOperator("02", "张三", "old");
  // Logging in makes 张三 the current operator, whom the password dialog shows read-only.
  prog.login("张三", "02");
  const QString before = hashOf("张三");
  TfrmOperatorPwd dlg;
  dlg.show();
  EXPECT_EQ(dlg.edtOperName->text(), "张三");
  EXPECT_TRUE(dlg.edtOperName->isReadOnly());

  type(dlg.edtOldPwd, "old");
  type(dlg.edtNewPwd, "new");
  // The confirmation mismatch is reported first, even though the old password typed is correct.
  type(dlg.edtNewPwd2, "neW");
  click(dlg.btnSave);
  EXPECT_EQ(msgs.lastText(), "两次输入的密码不一致");

  // edtNewPwd still holds "new". A case-changed old password is refused, the hash stays unchanged
  // and the dialog stays open.
  type(dlg.edtOldPwd, "OLD");
  type(dlg.edtNewPwd2, "new");
  click(dlg.btnSave);
  EXPECT_EQ(msgs.lastText(), "输入的旧密码不正确");
  EXPECT_EQ(msgs.shown.last().icon, MsgBox::Icon::Error);
  EXPECT_EQ(hashOf("张三"), before);
  EXPECT_TRUE(dlg.isVisible());

  type(dlg.edtOldPwd, "old");
  click(dlg.btnSave);
  EXPECT_EQ(msgs.lastText(), "密码修改成功");
  EXPECT_EQ(msgs.shown.last().icon, MsgBox::Icon::Information);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The new password is stored as a hash, not as plain text.
  EXPECT_NE(hashOf("张三"), "new");

  msgs.clear();
  EXPECT_FALSE(logsIn("[02]张三", "old"));
  EXPECT_TRUE(logsIn("[02]张三", "new"));
  EXPECT_TRUE(logsIn("[01]admin", ""));  // nobody else's password moved
}

// ---- commands

TEST_F(OperatorTest, CommandsOpenTheirDialogsModally) {
  registerOperatorCommands();
  const std::pair<int, const char*> commands[] = {{Permission::Operators, "TfrmOperator"},
                                                  {Permission::OperatorRoles, "TfrmOperatorRole"},
                                                  {Permission::OwnPassword, "TfrmOperatorPwd"}};
  for (const auto& [tag, name] : commands) {
    QString seen;
    // The callback records the dialog's object name and title, then rejects it so that
    // Commands::run can return.
    whenModal([&seen](QWidget* w) {
      seen = w->objectName() + "|" + w->windowTitle();
      static_cast<QDialog*>(w)->reject();
    });
    ASSERT_TRUE(Commands::run(tag));
    // The object name must equal the expected class name, followed by the separator.
    EXPECT_TRUE(seen.startsWith(QString(name) + "|")) << seen.toStdString();
  }
  EXPECT_TRUE(msgs.shown.isEmpty());
}

// A store error met by a slot or by opening a window is shown where it
// happens, in Chinese; nothing is thrown into Qt.
TEST_F(OperatorTest, StoreErrorsEndAtTheSlotAndTheCommand) {
  addOperator("02", "张三");
  addOperator("03", "李四");
  TfrmOperatorRole dlg;
  // The table is dropped after construction, so the dialog has already loaded; the next reload of
  // ticks fails.
  prog.exec("drop table rolelist");
  auto* names = dlg.findChild<QComboBox*>("cboName");
  // Changing the operator reloads the ticks. The store error is caught inside the slot and shown
  // as one box with an error caption.
  EXPECT_NO_THROW(names->setCurrentIndex(1));
  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_EQ(msgs.shown[0].caption, "错误");
  EXPECT_EQ(msgs.lastText(), ErrorText::ofStore("no such table: rolelist"));

  msgs.clear();
  // Clearing the registry before registering again avoids duplicate entries; clearing it again at
  // the end leaves later tests with an empty registry.
  Commands::clear();
  registerOperatorCommands();
  // Commands::run still reports the command as run, although its dialog failed to open and showed
  // the store error instead.
  EXPECT_TRUE(Commands::run(1703));  // the permission dialog cannot read its ticks
  EXPECT_EQ(msgs.lastText(), ErrorText::ofStore("no such table: rolelist"));
  Commands::clear();
}

}  // namespace
