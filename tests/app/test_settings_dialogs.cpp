// 系统参数 and 关于...: what the clerk can set and what the program tells
// about itself.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "TestEnv.h"
#include "app/About.h"
#include "app/SysParam.h"
#include "toolkit/MsgBox.h"

namespace {
// Replaces an edit's text as a clerk does: select all, type. Chinese text
// arrives whole, as from an input method.
void retype(QLineEdit* edit, const QString& text) {
  // Focus first, so the key clicks below reach this edit.
  edit->setFocus();
  // Ctrl+A selects the whole old text, so the Delete that follows clears all of it and not just
  // one character.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  for (QChar c : text) {
    // Only ASCII goes through key events; anything else, such as the full-width digit in the
    // refusal test, is inserted as committed text.
    if (c.unicode() < 128)
      QTest::keyClicks(edit, QString(c));
    else
      edit->insert(QString(c));
  }
}

// Gives one "pid|pvalue" string for each of rows 1 to 8, in pid order, so a whole table state
// compares in one expectation.
QStringList params(TestProgram& p) { return p.rows("select pid,pvalue from params where pid<=8 order by pid"); }
}  // namespace

TEST(SysParam, ShowsTheStoredValuesAndSavesWhatIsTyped) {
  TestProgram p;
  p.exec("update params set pvalue='青禾服装厂' where pid=8");
  // The stored value has spaces around it, yet the dialog shows "4", so values are trimmed when
  // loaded.
  p.exec("update params set pvalue=' 4 ' where pid=6");
  TfrmSysParam dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("系统参数"));
  EXPECT_EQ(dlg.edtOrg->text(), QStringLiteral("青禾服装厂"));
  // edtWidth is zero-based: edtWidth[5] shows pid 6 and edtWidth[3] saves to pid 4.
  EXPECT_EQ(dlg.edtWidth[5]->text(), "4");
  EXPECT_EQ(dlg.edtWidth[0]->text(), "2");
  // Row 7 starts as checked; the Space below unchecks it, so it is saved as 0.
  EXPECT_TRUE(dlg.chkAutoCode->isChecked());

  MsgBox::Recorder rec;
  retype(dlg.edtOrg, QStringLiteral("  青禾制衣有限公司 "));  // as from an input method
  retype(dlg.edtWidth[5], " 6 ");
  // An empty width is accepted and stored as an empty value, unlike the refused values in the next
  // test.
  retype(dlg.edtWidth[3], "");
  dlg.chkAutoCode->setFocus();
  QTest::keyClick(dlg.chkAutoCode, Qt::Key_Space);
  QTest::mouseClick(dlg.btnSave, Qt::LeftButton);

  EXPECT_EQ(rec.texts(), QStringList{"保存成功"});
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Both the name and the width are saved trimmed: " 6 " becomes 6.
  EXPECT_EQ(params(p), (QStringList{"1|2", "2|2", "3|2", "4|", "5|2", "6|6", "7|0", "8|青禾制衣有限公司"}));
}

// Every width is checked before anything is saved; the refused one gets the focus.
TEST(SysParam, AWidthThatIsNotAWholeNumberUpToTwentyIsRefused) {
  TestProgram p;
  const QStringList before = params(p);
  // The values cover letters, a negative, 21, a fraction, trailing text and a full-width digit.
  for (const char* typed : {"abc", "-1", "21", "1.5", "3 x", "１"}) {
    TfrmSysParam dlg;
    dlg.show();
    // The dialog is shown and active so that focusWidget reports the edit that was refused.
    QApplication::setActiveWindow(&dlg);
    MsgBox::Recorder rec;
    // The name is changed as well, so an unchanged table proves that no field was saved.
    retype(dlg.edtOrg, QStringLiteral("改过的名称"));
    retype(dlg.edtWidth[2], QString::fromUtf8(typed));
    QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
    ASSERT_EQ(rec.shown.size(), 1) << typed;
    EXPECT_EQ(rec.shown[0].caption, QStringLiteral("提示"));
    // The message quotes the raw text as typed.
    EXPECT_EQ(rec.shown[0].text, QStringLiteral("“职位编码宽度”应为 0 到 20 的整数：") + QString::fromUtf8(typed));
    EXPECT_EQ(QApplication::focusWidget(), dlg.edtWidth[2]) << typed;
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(params(p), before) << typed;
  }
}

// A database from before the dialog may lack rows; they are added.
TEST(SysParam, AddsARowTheDatabaseLacks) {
  TestProgram p;
  p.exec("delete from params where pid in (7,8)");
  TfrmSysParam dlg;
  EXPECT_EQ(dlg.edtOrg->text(), QString());
  // A missing row 7 shows as unchecked, and saving inserts it as 0 with its description.
  EXPECT_FALSE(dlg.chkAutoCode->isChecked());
  MsgBox::Recorder rec;
  retype(dlg.edtOrg, QStringLiteral("一车间"));
  QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
  EXPECT_EQ(p.rows("select pid,pvalue,pdesc from params where pid in (7,8) order by pid"),
            (QStringList{QStringLiteral("7|0|新增员工时自动生成员工代码"), QStringLiteral("8|一车间|使用单位")}));
}

TEST(About, NamesTheProgramItsVersionBuildDateDatabaseAndLicences) {
  TestProgram p;
  TfrmAbout dlg;
  EXPECT_EQ(dlg.lblName->text(), QStringLiteral("青禾工资管理系统"));
  EXPECT_TRUE(dlg.lblVersion->text().contains(QStringLiteral("版本：V2010（2010.0721）")));
  const QString date = TfrmAbout::buildDate();
  EXPECT_TRUE(QRegularExpression("^20\\d\\d-\\d\\d-\\d\\d$").match(date).hasMatch()) << date.toStdString();
  // The build date must also not lie in the future.
  EXPECT_LE(QDate::fromString(date, "yyyy-MM-dd"), QDate::currentDate());
  EXPECT_TRUE(dlg.lblVersion->text().contains(QStringLiteral("编译日期：") + date));
  EXPECT_EQ(dlg.lblDatabase->text(), QStringLiteral("数据库：") + p.databasePath());
  const QString licences = dlg.memLicences->toPlainText();
  for (const char* line : {"Qt 6", "LGPL-3.0", "SQLite", "libzip", "BSD-3-Clause", "libxlsxwriter", "BSD-2-Clause",
                           "libsodium", "ISC", "AR PL UMing", "Arphic Public License"})
    EXPECT_TRUE(licences.contains(QString::fromUtf8(line))) << line;
}
