/*
 * Tests the formula editor TfrmGzgsMdy and the formula list TfrmGzgs over the gzgs table. The
 * Formulas fixture seeds items f1..f12, and expectSave runs a fill callback twice, answering No
 * and then Yes, checking both the messages and the stored row. The editor cases cover descriptions
 * that replace names, the formula and condition options, the Enter key order, the parse and name
 * checks, and warnings about reading later items. The list cases cover filtering, adding, editing,
 * deleting, the reuse of numbers and opening windows through the registered commands.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "TestEnv.h"
#include "app/Commands.h"
#include "payroll/Gzgs.h"
#include "payroll/GzgsMdy.h"
#include "toolkit/DataGrid.h"
#include "toolkit/MsgBox.h"
#include "store/Permission.h"

// The test calls this to register the item and formula commands before running them.
void registerItemCommands();

namespace {

// Items f1 to f12; f2 is 基本工资, f3 补贴, f12 全勤奖.
struct Formulas {
  TestProgram p;
  MsgBox::Recorder msg;
  Formulas() {
    for (int i = 1; i <= 12; ++i) {
      // Items 2, 3 and 12 get real names and the rest get 项目n, so the descriptions and questions
      // below can tell them apart.
      QString name = i == 2 ? "基本工资" : i == 3 ? "补贴" : i == 12 ? "全勤奖" : QString("项目%1").arg(i);
      p.exec("insert into gzxm(xh,fname,xmname,ftype,fsize) values(:p1,:p2,:p3,0,0)",
             {i, "f" + QString::number(i), name});
    }
  }
  // Returns nullptr when no operator button has that caption.
  QPushButton* op(TfrmGzgsMdy& d, const QString& caption) {
    for (QPushButton* b : d.operatorButtons)
      if (b->text() == caption) return b;
    return nullptr;
  }
  // Selects the list entry matching the text exactly, then presses the add button to insert it
  // into the enabled box.
  void addItem(TfrmGzgsMdy& d, const QString& entry) {
    d.lstSrc->setCurrentItem(d.lstSrc->findItems(entry, Qt::MatchExactly).value(0));
    d.btnAddItem->click();
  }
  // Saves a formula filled in by fill, answering the question (if any) No
  // and then Yes; checks what is asked and that the row is stored on Yes only.
  void expectSave(const std::function<void(TfrmGzgsMdy&)>& fill, const QString& question, const QString& row) {
    for (MsgBox::Answer answer : {MsgBox::Answer::No, MsgBox::Answer::Yes}) {
      // Each pass starts with an empty table and an empty message log, so the No pass cannot leave
      // a row or text that the Yes pass would then count.
      p.exec("delete from gzgs");
      msg.clear();
      msg.answer(answer);
      TfrmGzgsMdy d;
      d.show();
      fill(d);
      d.btnYes->click();
      // With no question, both passes save and the answer is never used. With a question, only Yes
      // saves: the No pass expects just the question and no rows, while the Yes pass expects the
      // question, 保存成功 and the row.
      const bool saved = question.isEmpty() || answer == MsgBox::Answer::Yes;
      QStringList expected;
      if (!question.isEmpty()) expected << question;
      if (saved) expected << "保存成功";
      EXPECT_EQ(msg.texts(), expected);
      EXPECT_EQ(p.rows("select fname,gs,con from gzgs"), saved ? QStringList{row} : QStringList());
      if (!question.isEmpty()) {
        EXPECT_EQ(msg.shown.first().caption, "询问");
      }
    }
  }
};

// Each case is saved as a new formula for the default target f1. Only the first occurrence of each
// name is described, f12 is not read as f1 followed by 2, and JJe, JSl and GZTP have their own
// descriptions.
TEST(GzgsMdy, DescriptionsReplaceTheFirstOccurrenceOfEachName) {
  struct {
    const char* gs;
    const char* desc;
  } cases[] = {
      {"f2+f3+JJe", "基本工资+补贴+计件金额"},
      {"f2*f2", "基本工资*f2"},
      {"f1+f12", "项目1+全勤奖"},
      {"JSl*0.5+JSl", "计件数量*0.5+JSl"},
      {"jje+F2", "jje+F2"},  // exact case only
      {"GZTP*YTD(f2)", "工资类型*YTD(基本工资)"},
  };
  Formulas t;
  int xh = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gs);
    TfrmGzgsMdy d;
    d.setMode(TfrmGzgsMdy::Add);
    d.edtGs->setText(QString::fromUtf8(c.gs));
    d.btnYes->click();
    // Each save adds a row, so the numbers follow 1, 2, 3 in case order.
    ++xh;
    EXPECT_EQ(t.p.rows("select fname,gs,gsdesc,con,condesc from gzgs where xh=:p1", {xh}),
              QStringList{QString("f1|%1|%2||").arg(QString::fromUtf8(c.gs), QString::fromUtf8(c.desc))});
  }
  // None of the six cases has a condition, so both condition columns stay empty.
  EXPECT_EQ(t.p.scalar("select count(*) from gzgs where con='' and condesc=''").toInt(), 6);
}

TEST(GzgsMdy, ConditionOptionEditsTheConditionBoxOnly) {
  Formulas t;
  TfrmGzgsMdy d;
  // The target list holds the twelve items, and the source list holds the same twelve plus three
  // other names, the last two being JSl and GZTP.
  EXPECT_EQ(d.cboDest->count(), 12);
  EXPECT_EQ(d.cboDest->currentText(), "[f1]项目1");
  EXPECT_EQ(d.lstSrc->count(), 15);
  EXPECT_EQ(d.lstSrc->currentItem()->text(), "[f1]项目1");
  EXPECT_EQ(d.lstSrc->item(13)->text(), "[JSl]计件数量");
  EXPECT_EQ(d.lstSrc->item(14)->text(), "[GZTP]工资类型");
  EXPECT_TRUE(d.edtGs->isEnabled());
  EXPECT_FALSE(d.edtCon->isEnabled());

  t.addItem(d, "[f2]基本工资");
  t.op(d, "+")->click();
  t.addItem(d, "[JJe]计件金额");
  t.op(d, "*")->click();
  QTest::keyClicks(d.edtGs, "0.1");
  // Buttons and typed text all go into the enabled formula box in the order they are used.
  EXPECT_EQ(d.edtGs->text(), "f2+JJe*0.1");

  // Switching to the condition disables the formula box and enables the condition box; the labels
  // follow their buddies.
  d.rbCon->click();
  EXPECT_FALSE(d.edtGs->isEnabled());
  EXPECT_TRUE(d.edtCon->isEnabled());
  for (QLabel* l : d.findChildren<QLabel*>())
    if (l->buddy() == d.edtGs || l->buddy() == d.edtCon) {
      EXPECT_EQ(l->isEnabled(), l->buddy() == d.edtCon);
    }
  QStringList captions;
  for (QPushButton* b : d.operatorButtons) {
    captions << b->text();
    b->click();
  }
  EXPECT_EQ(captions.join(' '), "+ - * / ( ) > < = >= <= <>");
  // Each operator click appends its caption to the condition box, so the twelve captions arrive
  // concatenated.
  EXPECT_EQ(d.edtCon->text(), "+-*/()><=>=<=<>");
  d.btnClear->click();
  EXPECT_EQ(d.edtCon->text(), "");
  t.addItem(d, "[JJe]计件金额");
  t.op(d, ">=")->click();
  QTest::keyClicks(d.edtCon, "1000");
  EXPECT_EQ(d.edtCon->text(), "JJe>=1000");
  // The cursor sits after the last character: "JJe>=1000" is 9 characters long.
  EXPECT_EQ(d.edtCon->cursorPosition(), 9);
  EXPECT_EQ(d.edtGs->text(), "f2+JJe*0.1");

  // Index 11 selects f12 as the target.
  d.cboDest->setCurrentIndex(11);
  d.btnYes->click();
  EXPECT_EQ(t.msg.texts(), QStringList{"保存成功"});
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(t.p.rows("select xh,fname,gs,gsdesc,con,condesc from gzgs"),
            QStringList{"1|f12|f2+JJe*0.1|基本工资+计件金额*0.1|JJe>=1000|计件金额>=1000"});
}

// On 确定 the texts are parsed and their names checked; the user may still save.
TEST(GzgsMdy, EnterWalksTheFieldsInTheirOrder) {
  // Return moves focus from the target to the formula box, skips the disabled condition box to
  // reach the source list, then goes to the formula option. Pressing Return on the list does not
  // insert the selected item.
  Formulas t;
  TfrmGzgsMdy d;
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  d.cboDest->setFocus();
  QTest::keyClick(d.cboDest, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), d.edtGs);
  QTest::keyClick(d.edtGs, Qt::Key_Return);  // the condition box is disabled
  EXPECT_EQ(QApplication::focusWidget(), d.lstSrc);
  QTest::keyClick(d.lstSrc, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), d.rbGs);
  EXPECT_EQ(d.edtGs->text(), "");

  d.rbCon->click();
  d.cboDest->setFocus();
  QTest::keyClick(d.cboDest, Qt::Key_Return);
  // With the condition option on, Return from the target goes to the condition box.
  EXPECT_EQ(QApplication::focusWidget(), d.edtCon);
}

TEST(GzgsMdy, SaveChecksTheTexts) {
  struct {
    const char* gs;
    const char* con;
    const char* question;  // empty: saved without a question
  } cases[] = {
      {"f2+JJe*0.1", "(JJe>=1000) and (JSl>0)", ""},
      {"F2+1", "", "公式有误：“F2”不是工资项目，也不是JJe、JSl或GZTP，仍要保存吗？"},
      {"f99+1", "", "公式有误：“f99”不是工资项目，也不是JJe、JSl或GZTP，仍要保存吗？"},
      {"jje*2", "", "公式有误：“jje”不是工资项目，也不是JJe、JSl或GZTP，仍要保存吗？"},
      {"(f1+2", "", "公式有误：括号不配对：第1个字符处的“(”缺少对应的“)”，仍要保存吗？"},
      {"f1", "JJe>", "公式有误：采用条件中表达式在结尾处不完整，缺少运算对象，仍要保存吗？"},
      {"GZTP*100+gztp", "", ""},
      {"MAX(TAX(YTD(f2)+f2-5000*MONTHS())-YTD(f12),0)+PREV(f3)*YEAR()/MONTH()", "", ""},
      {"YTD(f99)", "", "公式有误：“f99”不是工资项目，仍要保存吗？"},
      {"PREV(f1+1)", "", "公式有误：第1个字符处的函数 PREV 的参数应为一个工资项目，如 PREV(f4)，仍要保存吗？"},
      // nested deeper than any formula needs: refused before it can exhaust the stack
      {"((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "((((((((((((((((((((1",
       "", "公式有误：公式嵌套过深，仍要保存吗？"},
  };
  Formulas t;
  // Every case targets f12, the last item, so none of them can also trigger the later-item
  // question.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gs);
    const QString gs = QString::fromUtf8(c.gs), con = QString::fromUtf8(c.con);
    t.expectSave(
        [&](TfrmGzgsMdy& d) {
          d.cboDest->setCurrentIndex(d.cboDest->count() - 1);  // the last item: no later items to read
          d.edtGs->setText(gs);
          d.edtCon->setText(con);
        },
        QString::fromUtf8(c.question), "f12|" + gs + "|" + con);
  }
}

// Items are calculated in item order; reading the target itself or a later
// item is asked about, reading stored months is not.
TEST(GzgsMdy, FormulaReadingALaterItemIsAskedAbout) {
  struct {
    const char* gs;
    const char* con;
    const char* later;  // the names in the question; empty: no question
  } cases[] = {
      {"f2*2+JJe", "", ""},
      {"f3+1", "", "补贴"},
      {"f12*2+f4+f12", "", "全勤奖、项目4"},
      {"f2", "f12>0", "全勤奖"},
      {"f5", "f4>0", "项目5、项目4"},
      {"YTD(f12)+PREV(f3)+f2", "YTD(f4)>0", ""},
      {"MAX(TAX(YTD(f3)+f2-5000*MONTHS())-YTD(f3),0)", "", ""},
  };
  Formulas t;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gs);
    const QString gs = QString::fromUtf8(c.gs), con = QString::fromUtf8(c.con), later = QString::fromUtf8(c.later);
    t.expectSave(
        [&](TfrmGzgsMdy& d) {
          d.cboDest->setFocus();
          QTest::keyClick(d.cboDest, Qt::Key_Down);
          QTest::keyClick(d.cboDest, Qt::Key_Down);
          // Two Down presses move the target from f1 to f3.
          ASSERT_EQ(d.cboDest->currentText(), "[f3]补贴");
          QTest::keyClicks(d.edtGs, gs);
          // The formula is typed while the formula option is on; the condition is typed after
          // switching to the condition option.
          d.rbCon->click();
          QTest::keyClicks(d.edtCon, con);
        },
        later.isEmpty() ? QString() : "公式引用了排在后面的项目“" + later + "”，计算时将使用计算前的值，仍要保存吗？",
        "f3|" + gs + "|" + con);
  }
}

TEST(GzgsMdy, EmptyFormulaAndRefusedSave) {
  Formulas t;
  TfrmGzgsMdy d;
  // A condition without a formula is still refused, with an error icon.
  d.edtCon->setText("JJe>0");
  d.btnYes->click();
  EXPECT_EQ(t.msg.texts(), QStringList{"公式不能为空"});
  EXPECT_EQ(t.msg.shown.last().icon, MsgBox::Icon::Error);
  // The trigger makes the insert fail; the database's message is shown inside the failure text.
  t.p.exec("create trigger no_gzgs before insert on gzgs begin select raise(abort,'磁盘已满'); end");
  d.edtGs->setText("f1");
  d.btnYes->click();
  EXPECT_EQ(t.msg.lastText(), "保存失败(磁盘已满)");
  EXPECT_EQ(t.msg.shown.last().caption, "错误");
  // After the failed save the dialog stays open, keeps the typed formula and is not accepted.
  EXPECT_EQ(d.edtGs->text(), "f1");
  EXPECT_NE(d.result(), QDialog::Accepted);
}

TEST(Gzgs, ListsFormulasWhoseItemExists) {
  Formulas t;
  // The columns are xh, fname, gs, gsdesc, con and condesc.
  t.p.exec("insert into gzgs values(1,'f2','f2*2','基本工资*2','','')");
  t.p.exec("insert into gzgs values(2,'f40','f1','项目1','','')");
  t.p.exec("insert into gzgs values(3,'f3','JJe','计件金额','JJe>0','计件金额>0')");
  TfrmGzgs w;
  w.show();
  EXPECT_EQ(w.windowTitle(), "计算公式定义");
  // f40 has no item in gzxm, so its formula is not listed, leaving two records; row 1 is the
  // formula numbered 3.
  ASSERT_EQ(w.qryGzgs.recordCount(), 2);
  QStringList titles, row;
  for (int c = 0; c < w.grid->columnCount(); ++c) {
    titles << w.grid->column(c).title;
    row << w.grid->cellText(1, c);
  }
  EXPECT_EQ(titles.join(','), "序号,项目编码,项目名称,计算公式,公式描述,采用条件,条件描述");
  // The item name 补贴 comes from gzxm; gzgs does not store it.
  EXPECT_EQ(row.join(','), "3,f3,补贴,JJe,计件金额,JJe>0,计件金额>0");
  ASSERT_TRUE(w.ownToolBar());
  EXPECT_TRUE(w.maximiseWhenActive());
  QStringList menu;
  for (QAction* a : w.pmGrid->actions()) menu << a->text();
  EXPECT_EQ(menu.join(','), "增加公式,修改公式,删除公式");
}

TEST(Gzgs, AddModifyAndDeleteThroughTheList) {
  Formulas t;
  t.p.exec("insert into gzgs values(1,'f2','f2*2','基本工资*2','','')");
  TfrmGzgs w;
  w.show();

  bool seen = false;
  // The callback runs when the dialog opens modally; seen proves it ran before the click returned.
  whenModal([&](QWidget* m) {
    auto* d = qobject_cast<TfrmGzgsMdy*>(m);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "增加公式");
    d->cboDest->setCurrentIndex(2);
    d->edtGs->setText("f2+f1");
    d->btnYes->click();
    seen = true;
  });
  w.btnAppend->click();
  ASSERT_TRUE(seen);
  EXPECT_EQ(w.qryGzgs.recordCount(), 2);
  // After adding, the list moves to the new record, the second one, counted from 0.
  EXPECT_EQ(w.qryGzgs.recNo(), 1);
  // A new formula gets the next number, 2, and its description is built from the item names.
  EXPECT_EQ(t.p.rows("select xh,fname,gsdesc from gzgs where xh=2"), QStringList{"2|f3|基本工资+项目1"});

  w.qryGzgs.first();
  seen = false;
  whenModal([&](QWidget* m) {
    auto* d = qobject_cast<TfrmGzgsMdy*>(m);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "修改公式");
    EXPECT_EQ(d->cboDest->currentText(), "[f2]基本工资");
    EXPECT_EQ(d->edtGs->text(), "f2*2");
    // Changing the target rewrites row 1 to f12 and builds fresh descriptions for both the formula
    // and the condition.
    d->cboDest->setCurrentIndex(11);
    d->edtGs->setText("f1/2");
    d->rbCon->click();
    d->edtCon->setText("f1>0");
    d->btnYes->click();
    seen = true;
  });
  w.pmGrid->actions().at(1)->trigger();
  ASSERT_TRUE(seen);
  EXPECT_EQ(t.p.rows("select * from gzgs order by xh"),
            (QStringList{"1|f12|f1/2|项目1/2|f1>0|项目1>0", "2|f3|f2+f1|基本工资+项目1||"}));
  EXPECT_EQ(w.qryGzgs.recNo(), 0);
  // The list stays on the edited record and shows the new item name.
  EXPECT_EQ(w.grid->cellText(0, 2), "全勤奖");

  w.qryGzgs.last();
  // The No answer covers only the first delete question; the second delete goes through and
  // removes formula 2.
  t.msg.answerNo();
  w.btnDel->click();
  EXPECT_EQ(t.p.scalar("select count(*) from gzgs").toInt(), 2);
  w.btnDel->click();
  EXPECT_EQ(t.p.rows("select xh from gzgs"), QStringList{"1"});
  EXPECT_EQ(w.qryGzgs.recordCount(), 1);
  EXPECT_EQ(t.msg.texts(), (QStringList{"保存成功", "保存成功", "确定要删除吗？", "确定要删除吗？"}));

  // the freed number is given again
  TfrmGzgsMdy d;
  // With only formula 1 left, the new formula gets 2 again, the number just freed.
  d.setMode(TfrmGzgsMdy::Add);
  d.edtGs->setText("1");
  d.btnYes->click();
  EXPECT_EQ(t.p.rows("select xh from gzgs order by xh"), (QStringList{"1", "2"}));
}

TEST(Gzgs, CommandsOpenTheItemDialogAndOneFormulaWindow) {
  Formulas t;
  Commands::clear();
  registerItemCommands();
  QString modal;
  whenModal([&](QWidget* w) {
    modal = w->objectName();
    w->close();
  });
  ASSERT_TRUE(Commands::run(Permission::SalaryItems));
  // The items command opens the item dialog modally, and the callback closes it.
  EXPECT_EQ(modal, "TfrmGzxm");
  ASSERT_TRUE(Commands::run(Permission::Formulas));
  // Running the formulas command twice still leaves exactly one visible formula window.
  ASSERT_TRUE(Commands::run(Permission::Formulas));
  int open = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmGzgs*>(w) && w->isVisible()) ++open;
  EXPECT_EQ(open, 1);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmGzgs*>(w)) w->close();
  QApplication::processEvents();
  // Closes the formula windows and processes deferred deletions before the next test starts.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
