/*
 * Drives the process window and its add/modify dialog against a test database seeded with two
 * trades, three positions and two processes of trade 01, one of which carries a two-row split.
 * Each test opens the window, runs its dialog checks from inside the modal dialog through
 * withDialog, and then reads jjgx and jjgx_d back to confirm what was written. The cases cover
 * listing, code suggestion, split price calculation, position lookup, and that a failed save or
 * delete leaves both tables as they were.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>

#include "Drive.h"
#include "reference/Jjgx.h"
#include "reference/JjgxMdy.h"
#include "support/TestEnv.h"
#include "toolkit/DataSet.h"
#include "toolkit/MsgBox.h"

using drive::click;
using drive::CloseAtEnd;
using drive::trigger;
using drive::typeCell;

namespace {

class Processes : public ::testing::Test {
 protected:
  // The test database: exec seeds it, and rows and scalar read it back, each row as its columns
  // joined by '|' with NULL as an empty field.
  TestProgram prog;
  // Records every message box raised while the test runs, so texts(), lastText() and shown can be
  // checked and a reply such as answerNo() scripted.
  MsgBox::Recorder msgs;
  // QPointer becomes null if the window is destroyed elsewhere, so TearDown's delete of win.data()
  // then deletes nothing.
  QPointer<TfrmJjgx> win;

  void SetUp() override {
    prog.exec("update params set pvalue='2' where pid=4");
    prog.exec("insert into jjgz(gzcode,gzname) values('01','车工'),('02','钳工')");
    prog.exec("insert into worker_tp(tpcode,tpname) values('01','组长'),('02','工人'),('03','学徒')");
    prog.exec(
        "insert into jjgx(gzcode,gxcode,gxname,unit,price,rs) values('01','01','粗车','件',2,2),"
        "('01','02','精车','件',1.5,1)");
    // The stored 9.9 differs from 0.5 × 2 = 1, which lets the modify test tell a loaded split
    // price from a recomputed one.
    prog.exec(
        "insert into jjgx_d(gzcode,gxcode,tpcode,bl,price) values('01','01','01',0.5,9.9),"
        "('01','01','02',0.25,0.5)");
  }
  void TearDown() override { delete win.data(); }

  TfrmJjgx* open() {
    win = new TfrmJjgx;
    drive::show(win);
    return win;
  }
  // The handler is registered before the action fires because the dialog is modal: its checks have
  // to run from inside the handler while it is up. seen catches an action that opens no dialog,
  // which would otherwise pass with no check run.
  void withDialog(const char* action, const std::function<void(TfrmJjgxMdy*)>& fn) {
    bool seen = false;
    whenModal("TfrmJjgxMdy", [&](QWidget* w) {
      seen = true;
      CloseAtEnd guard{w};
      drive::show(w);
      fn(static_cast<TfrmJjgxMdy*>(w));
    });
    trigger(win, action);
    EXPECT_TRUE(seen) << "no process dialog for " << action;
  }
  // Selecting first makes the typed keys replace the old price instead of appending to it, and
  // going through the keyboard lets the dialog recompute the split prices, as the add test shows.
  static void typePrice(TfrmJjgxMdy* d, const QString& price) {
    d->edtPrice->setFocus();
    d->edtPrice->selectAll();
    QTest::keyClicks(d->edtPrice, price);
  }
  // Adds a split row through the navigator and the grid.
  static void addSplit(TfrmJjgxMdy* d, const QString& position, const QString& ratio) {
    click(d, "nbInsert");
    // The freshly inserted row is the current record, so its record number is the grid row to type
    // into.
    int row = d->tmpSplit->recNo();
    typeCell(d->grid, row, 0, position);
    typeCell(d->grid, row, 1, ratio);
  }
  // Split rows of one trade-01 process as tpcode|bl|price, ordered by position code.
  QStringList split(const QString& process) {
    return prog.rows("select tpcode,bl,price from jjgx_d where gzcode='01' and gxcode=:p1 order by tpcode", {process});
  }
};

TEST_F(Processes, WindowShowsTradesAndTheChosenTradesProcesses) {
  auto* w = open();
  EXPECT_EQ(w->tvGz->topLevelItemCount(), 2);
  EXPECT_EQ(w->tvGz->topLevelItem(0)->text(0), "01-车工");
  EXPECT_EQ(w->tvGz->topLevelItem(1)->text(0), "02-钳工");
  QStringList titles;
  for (int i = 0; i < w->grid->columnCount(); ++i) titles << w->grid->column(i).title;
  EXPECT_EQ(titles, QStringList({"工序代码", "工序名称", "计价单位", "计件单价", "工序人数"}));
  ASSERT_EQ(w->qryJjgx->recordCount(), 2);
  EXPECT_EQ(w->grid->cellText(1, 1), "精车");
  QStringList buttons, menu;
  for (QAction* a : w->ownToolBar()->actions())
    if (!a->isSeparator()) buttons << a->text();
  EXPECT_EQ(buttons, QStringList({"增加", "修改", "删除", "打印", "定位", "设置", "导出", "退出"}));
  for (QAction* a : w->pmJjgx->actions()) menu << a->text();
  EXPECT_EQ(menu, QStringList({"增加工序", "修改工序", "删除工序"}));
  EXPECT_EQ(w->findChild<QLabel*>("lblTitle")->text(), "工序设置");

  // Trade 02 has no processes, so choosing it leaves the query empty.
  w->tvGz->setCurrentItem(w->tvGz->topLevelItem(1));
  EXPECT_EQ(w->qryJjgx->recordCount(), 0);

  // The reply is scripted before the prompt appears. Going back to trade 01 reloads its two
  // processes; "02" puts the cursor on 精车 at row 1, and the second locate, answered "2", leaves it
  // on row 1.
  drive::answerInput("02");
  w->tvGz->setCurrentItem(w->tvGz->topLevelItem(0));
  trigger(w, "btnLocate");
  EXPECT_EQ(w->qryJjgx->recNo(), 1);
  drive::answerInput("2");
  trigger(w, "btnLocate");
  EXPECT_EQ(w->qryJjgx->recNo(), 1);
}

TEST_F(Processes, AddingComputesSplitPricesAndOffersTheNextCode) {
  auto* w = open();
  withDialog("btnAppend", [&](TfrmJjgxMdy* d) {
    EXPECT_EQ(d->windowTitle(), "增加工序");
    EXPECT_EQ(d->lblGz->text(), "所属工种：01-车工");
    // The suggested code follows the highest one in trade 01: 01 and 02 exist, so 03.
    EXPECT_EQ(d->edtCode->text(), "03");
    EXPECT_EQ(d->tmpSplit->recordCount(), 0);

    // the code box takes digits only; Enter moves on and is dropped
    d->edtCode->setFocus();
    d->edtCode->clear();
    QTest::keyClicks(d->edtCode, "0a3.");
    EXPECT_EQ(d->edtCode->text(), "03");
    QTest::keyClick(d->edtCode, Qt::Key_Return);
    EXPECT_EQ(d->edtCode->text(), "03");
    EXPECT_EQ(QApplication::focusWidget(), d->edtName);

    d->edtName->insert("切断");
    d->edtUnit->setText("件");
    typePrice(d, "2");
    d->edtRs->setText("3");
    // Each split price is ratio × process price shown to four places: 2 × 0.33333 = 0.66666 gives
    // 0.6667, and 2 × 0.4 gives 0.8000.
    addSplit(d, "[01]组长", "0.33333");
    EXPECT_EQ(d->grid->cellText(0, 2), "0.6667");
    addSplit(d, "[02]工人", "0.4");
    EXPECT_EQ(d->grid->cellText(1, 2), "0.8000");
    // A new price recomputes every row: 3 × 0.33333 = 0.99999 gives 1.0000, and 3 × 0.4 gives
    // 1.2000.
    typePrice(d, "3");
    EXPECT_EQ(d->grid->cellText(0, 2), "1.0000");
    EXPECT_EQ(d->grid->cellText(1, 2), "1.2000");

    // In add mode a successful save keeps the dialog open for the next process: the code moves on
    // to 04, the split and price are reset, and the name and rs stay.
    click(d, "btnSave");
    EXPECT_EQ(msgs.texts(), QStringList{"保存成功"});
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->edtCode->text(), "04");
    EXPECT_EQ(d->tmpSplit->recordCount(), 0);
    EXPECT_EQ(d->edtPrice->text(), "0.000000");
    EXPECT_EQ(d->edtName->text(), "切断");
    EXPECT_EQ(d->edtRs->text(), "3");
    click(d, "btnCancel");
  });
  EXPECT_EQ(prog.rows("select gxname,unit,price,rs from jjgx where gzcode='01' and gxcode='03'"),
            QStringList{"切断|件|3|3"});
  // The ratio is stored as typed while the price is stored as shown, 1 rather than 0.99999.
  EXPECT_EQ(split("03"), QStringList({"01|0.33333|1", "02|0.4|1.2"}));
  EXPECT_EQ(w->qryJjgx->str("gxcode"), "03") << "the grid moves to its last row";

  // codes are counted per trade
  w->tvGz->setCurrentItem(w->tvGz->topLevelItem(1));
  withDialog("btnAppend", [&](TfrmJjgxMdy* d) {
    // Trade 02 has no processes yet, so its first suggested code is 01.
    EXPECT_EQ(d->edtCode->text(), "01");
    click(d, "btnSave");
    EXPECT_EQ(msgs.lastText(), "请填写工序代码和名称");
    d->edtName->setText("划线");
    d->edtCode->setText("01");
    click(d, "nbInsert");
    click(d, "btnSave");  // an added split row with nothing typed is dropped
    EXPECT_EQ(msgs.lastText(), "保存成功");
    d->edtCode->setText("01");
    // The dialog is still adding after the earlier save, so typing 01 again repeats a code just
    // stored and is refused.
    click(d, "btnSave");
    EXPECT_EQ(msgs.lastText(), "工序代码已存在");
    click(d, "btnCancel");
  });
  // The price box was left empty, so the price is stored as NULL, the empty last field.
  EXPECT_EQ(prog.rows("select gxcode,gxname,price from jjgx where gzcode='02'"), QStringList{"01|划线|"});
  EXPECT_EQ(prog.scalar("select count(*) from jjgx_d where gzcode='02'").toInt(), 0);
}

TEST_F(Processes, ModifyingLoadsTheStoredSplitUnchanged) {
  auto* w = open();
  withDialog("btnMdy", [&](TfrmJjgxMdy* d) {
    EXPECT_EQ(d->windowTitle(), "修改工序");
    EXPECT_FALSE(d->edtCode->isEnabled());
    EXPECT_EQ(d->edtCode->text(), "01");
    EXPECT_EQ(d->edtName->text(), "粗车");
    EXPECT_EQ(d->edtPrice->text(), "2.000000");
    EXPECT_EQ(d->edtRs->text(), "2");
    ASSERT_EQ(d->tmpSplit->recordCount(), 2);
    EXPECT_EQ(d->grid->cellText(0, 0), "[01]组长");
    EXPECT_EQ(d->grid->cellText(0, 2), "9.9000") << "the stored price is shown as stored";
    EXPECT_EQ(d->grid->cellText(1, 2), "0.5000");
    // without split rows the process loses its earlier ones
    click(d, "nbDelete");
    click(d, "nbDelete");
    EXPECT_EQ(d->tmpSplit->recordCount(), 0);
    d->edtName->setText("粗车一");
    // In modify mode a successful save closes the dialog as Accepted, unlike add mode.
    click(d, "btnSave");
    EXPECT_EQ(msgs.texts(), QStringList{"保存成功"});
    EXPECT_EQ(d->result(), QDialog::Accepted);
  });
  EXPECT_EQ(prog.rows("select gxname,price from jjgx where gzcode='01' and gxcode='01'"), QStringList{"粗车一|2"});
  EXPECT_TRUE(split("01").isEmpty());
  EXPECT_EQ(w->qryJjgx->str("gxcode"), "01");
}

// A typed position is taken from the list by its code, bracketed or not, or
// by its name; anything else is refused in the cell and never stored.
TEST_F(Processes, SplitPositionsAreTakenFromTheListOrRefused) {
  open();
  // %1 is replaced by the text that was typed into the cell.
  const QString refused = QStringLiteral("“%1”不在“职位名称”的列表中，请从列表中选择");
  struct Case {
    QString typed, stored;
    bool refused;
  };
  // A bracketed code, a bare code and a name are all accepted; with a bracketed code the name
  // after it is ignored, so "[02]改名" still gives 工人. Empty or reversed brackets and an unknown
  // code are refused even when a known name follows.
  const Case cases[] = {
      {"01", "[01]组长", false},    {"[03]", "[03]学徒", false}, {"工人", "[02]工人", false},
      {"[02]改名", "[02]工人", false}, {"[]组长", "", true},       {"]01[", "", true},
      {"[99]班长", "", true},
  };
  withDialog("btnMdy", [&](TfrmJjgxMdy* d) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed.toStdString());
      msgs.clear();
      click(d, "nbInsert");
      int row = d->tmpSplit->recNo();
      // The ratio goes in first, so that a refused row lacks only its position and the later post
      // reports just that.
      typeCell(d->grid, row, 1, "0.6");
      QWidget* editor = typeCell(d->grid, row, 0, c.typed);
      EXPECT_EQ(d->tmpSplit->str("workertp"), c.stored);
      if (!c.refused) {
        EXPECT_TRUE(msgs.shown.isEmpty());
        click(d, "nbPost");
        EXPECT_EQ(d->tmpSplit->state(), DataSet::Browse);
        continue;
      }
      EXPECT_EQ(msgs.texts(), QStringList{refused.arg(c.typed)});
      EXPECT_EQ(msgs.shown.value(0).caption, "提示");
      // the editor stays open with the text, until it is corrected or dropped
      EXPECT_EQ(d->grid->indexWidget(d->grid->currentIndex()), editor);
      // Escape drops the typed text, leaving the row without a position for the post that follows.
      QTest::keyClick(editor, Qt::Key_Escape);
      msgs.clear();
      click(d, "nbPost");
      EXPECT_EQ(msgs.texts(), QStringList{"请选择职位"});
      EXPECT_EQ(msgs.shown.value(0).caption, "错误");
      // Cancelling discards the refused row, so the next case starts from the same two loaded
      // rows.
      click(d, "nbCancel");
    }
    // a pending row that fails its check fails the save and writes nothing
    msgs.clear();
    click(d, "nbInsert");
    typeCell(d->grid, d->tmpSplit->recNo(), 1, "0.5");
    d->edtName->setText("改名");
    click(d, "btnSave");
    EXPECT_EQ(msgs.texts(), QStringList({"请选择职位", "保存失败(请选择职位)"}));
    EXPECT_TRUE(d->isVisible());
    click(d, "btnCancel");
  });
  // Neither the rename nor any split change reached the store after the failed save.
  EXPECT_EQ(prog.scalar("select gxname from jjgx where gzcode='01' and gxcode='01'").toString(), "粗车");
  EXPECT_EQ(split("01"), QStringList({"01|0.5|9.9", "02|0.25|0.5"}));
}

TEST_F(Processes, AFailedSplitInsertLeavesProcessAndSplitAsTheyWere) {
  // The trigger aborts any insert of position 03, so the save fails while writing the split, and
  // the message carries the trigger's text.
  prog.exec(
      "create trigger refuse before insert on jjgx_d when new.tpcode='03' "
      "begin select raise(abort,'拒绝写入'); end");
  open();
  withDialog("btnMdy", [&](TfrmJjgxMdy* d) {
    d->edtName->setText("改名");
    typePrice(d, "4");
    addSplit(d, "[03]学徒", "0.6");
    addSplit(d, "[03]学徒", "0.6");  // twice, as the dialog allows
    click(d, "btnSave");
    EXPECT_EQ(msgs.texts(), QStringList{"保存失败(拒绝写入)"});
    EXPECT_EQ(msgs.shown.value(0).caption, "错误");
    EXPECT_TRUE(d->isVisible());
    // The two loaded rows and the two added ones stay in the dialog so the entry can be corrected.
    EXPECT_EQ(d->tmpSplit->recordCount(), 4);
    click(d, "btnCancel");
  });
  // Name and price are still the old ones and the old split remains, so the process update and the
  // split writes were undone together.
  EXPECT_EQ(prog.rows("select gxname,price from jjgx where gzcode='01' and gxcode='01'"), QStringList{"粗车|2"});
  EXPECT_EQ(split("01"), QStringList({"01|0.5|9.9", "02|0.25|0.5"}));
}

TEST_F(Processes, DeleteRemovesTheSplitWithTheProcessOrNeither) {
  // A piece-work record naming process 01 is what makes the second attempt fail.
  prog.exec("insert into jjdata(pid,dt,gzcode,gxcode,opername) values(1,'2010-04-01','01','01','admin')");
  auto* w = open();
  // The first confirmation is answered No, so nothing is deleted.
  msgs.answerNo();
  trigger(w, "btnDel");
  EXPECT_EQ(msgs.texts(), QStringList{"确认要删除工序：粗车吗？"});
  EXPECT_EQ(split("01").size(), 2);

  msgs.clear();
  trigger(w, "btnDel");  // a piece-work record still names it
  EXPECT_EQ(msgs.texts(), QStringList({"确认要删除工序：粗车吗？", "工序删除失败！"}));
  EXPECT_EQ(split("01").size(), 2);
  EXPECT_EQ(prog.scalar("select count(*) from jjgx where gzcode='01'").toInt(), 2);

  // With the reference gone, the third attempt goes through the context menu's third entry, 删除工序,
  // and removes the process together with its split.
  prog.exec("delete from jjdata");
  msgs.clear();
  w->pmJjgx->actions()[2]->trigger();
  EXPECT_EQ(msgs.texts(), QStringList{"确认要删除工序：粗车吗？"});
  EXPECT_TRUE(split("01").isEmpty());
  EXPECT_EQ(prog.rows("select gxcode from jjgx where gzcode='01'"), QStringList{"02"});
  // The window's list is reloaded with the one remaining process.
  EXPECT_EQ(w->qryJjgx->recordCount(), 1);
}

}  // namespace
