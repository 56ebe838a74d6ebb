/*
 * Drives the piecework entry dialog TfrmJjDataMdy on the small Workshop database through its combo
 * boxes, number edits and line grid, as a user would. The header amount comes from the process
 * price, the quantity and a chosen coefficient. Each line takes a ratio from the jjgx_d split row
 * for its employee's position and an amount of header amount times ratio. Saving in add mode
 * stores the header in jjdata and the lines in jjdata_d together or not at all, then clears the
 * lines for the next record. Modifying, opened from the TfrmJjData list, shows and keeps the
 * stored values.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "PieceworkFixture.h"
#include "piecework/JjData.h"
#include "piecework/JjDataMdy.h"
#include "toolkit/NumEdit.h"
#include "toolkit/WideCombo.h"
#include "toolkit/DataGrid.h"
#include "toolkit/MsgBox.h"

namespace {

struct Entry : Workshop {
  TfrmJjDataMdy dlg;
  Entry() {
    // prepareAdd puts the dialog in add mode before it is shown; making it the active window lets
    // the simulated keys reach its widgets.
    dlg.prepareAdd();
    dlg.show();
    QApplication::setActiveWindow(&dlg);
  }
  QComboBox* combo(const char* name) { return dlg.findChild<QComboBox*>(name); }
  NumEdit* num(const char* name) { return dlg.findChild<NumEdit*>(name); }
  DataGrid* grid() { return dlg.findChild<DataGrid*>("grid"); }
  DataSet* lines() { return dlg.lines(); }
  QString je() { return num("edtJe")->text(); }

  // Selects all and deletes before keying in, so the whole text is replaced and the edit reacts as
  // it does to typing.
  void typeNumber(const char* name, const QString& text) {
    NumEdit* e = num(name);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  }
  // header of the 01 trade's process 001 (12.5 a piece), quantity 3
  void chooseProcess(const QString& quantity = "3") {
    choose(combo("cboGz"), "[01]车工");
    choose(combo("cboGx"), "[001]车削");
    typeNumber("edtSl", quantity);
  }
  // Types into the current grid cell and presses Enter, as the user does.
  void typeCell(const QString& text) {
    DataGrid* g = grid();
    g->setFocus();
    // ASCII text is typed key by key, the first key opening the cell editor. Other text gets F2 to
    // open the editor and is set directly, since key clicks cannot carry it.
    bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    QTest::keyClicks(g, ascii ? text.left(1) : QString());
    if (!ascii) QTest::keyClick(g, Qt::Key_F2);
    QWidget* editor = g->indexWidget(g->currentIndex());
    ASSERT_NE(editor, nullptr);
    if (ascii)
      QTest::keyClicks(editor, text.mid(1));
    else
      static_cast<QLineEdit*>(editor)->setText(text);  // as an input method would
    QTest::keyClick(editor, Qt::Key_Return);
  }
  // A new line at the bottom of the grid, its employee cell current.
  void newLine() {
    grid()->setFocus();
    // Down on the last row appends a line; the current cell is then moved to the employee column
    // of the new record.
    QTest::keyClick(grid(), Qt::Key_Down);
    grid()->setCurrentCell(lines()->recNo(), 0);
  }
  QStringList lineTexts() { return gridTexts(grid()); }
  void save() { dlg.findChild<QPushButton*>("btnSave")->click(); }
};

}  // namespace

TEST(PieceworkEntry, AmountFollowsPriceQuantityAndOnlyAChosenCoefficient) {
  Entry e;
  // 12.5 a piece × 3 = 37.50.
  e.chooseProcess();
  EXPECT_EQ(e.dlg.findChild<QLineEdit*>("edtUnit")->text(), "件");
  EXPECT_EQ(e.num("edtPrice")->text(), "12.5");
  EXPECT_EQ(e.je(), "37.50");
  // a coefficient typed without a coefficient entry does not count
  e.typeNumber("edtXs", "2");
  // The typed 2 is ignored because no coefficient entry is chosen.
  EXPECT_EQ(e.je(), "37.50");
  choose(e.combo("cboXs"), "[01]一等");
  EXPECT_EQ(e.num("edtXs")->text(), "1.20");
  // Choosing 一等 fills in its 1.2: 12.5 × 3 × 1.2 = 45.00.
  EXPECT_EQ(e.je(), "45.00");
  choose(e.combo("cboXs"), "");
  EXPECT_EQ(e.num("edtXs")->text(), "0.00");
  EXPECT_EQ(e.je(), "37.50");
  // a coefficient whose value was already typed still enters the amount
  e.typeNumber("edtXs", "1.2");
  choose(e.combo("cboXs"), "[01]一等");
  EXPECT_EQ(e.je(), "45.00");
  // the empty process entry clears unit, price and workers
  choose(e.combo("cboGx"), "");
  EXPECT_EQ(e.dlg.findChild<QLineEdit*>("edtUnit")->text(), "");
  EXPECT_EQ(e.num("edtPrice")->text(), "0");
  EXPECT_EQ(e.je(), "0.00");
  // the empty trade empties the process list completely
  choose(e.combo("cboGz"), "");
  EXPECT_EQ(e.combo("cboGx")->count(), 0);
}

TEST(PieceworkEntry, LinesTakeTheirRatioByPositionAndFollowTheAmount) {
  Entry e;
  e.chooseProcess();
  choose(e.combo("cboXs"), "[01]一等");
  ASSERT_EQ(e.je(), "45.00");

  e.newLine();
  e.typeCell("0001");  // 主刀: ratio 0.5 for this process
  e.newLine();
  e.typeCell("0002");  // 助手: 0.3
  EXPECT_TRUE(e.rec.texts().isEmpty()) << e.rec.texts().join(",").toStdString();
  // Ratios come from jjgx_d by position: 45 × 0.5 = 22.50 for 0001 and 45 × 0.3 = 13.50 for 0002.
  EXPECT_EQ(e.lineTexts(), (QStringList{"[0001]张三|[01]主刀|0.50|22.50", "[0002]李四|[02]助手|0.30|13.50"}));

  // the quantity recomputes every line from its own ratio; nothing fills the missing 0.2
  e.typeNumber("edtSl", "4");
  // 12.5 × 4 × 1.2 = 60.00, so the lines become 60 × 0.5 = 30.00 and 60 × 0.3 = 18.00.
  EXPECT_EQ(e.je(), "60.00");
  EXPECT_EQ(e.lineTexts(), (QStringList{"[0001]张三|[01]主刀|0.50|30.00", "[0002]李四|[02]助手|0.30|18.00"}));

  // a ratio typed by hand is used as it stands
  e.grid()->setCurrentCell(1, 2);
  e.typeCell("0.25");
  // 60 × 0.25 = 15.00.
  EXPECT_EQ(e.lineTexts().at(1), "[0002]李四|[02]助手|0.25|15.00");
}

TEST(PieceworkEntry, LineAmountsRoundHalvesAwayFromZero) {
  Entry e;
  // Every price becomes 0.25, so half of it falls on a half cent.
  e.p.exec("update jjgx set price=0.25");
  e.chooseProcess("1");
  ASSERT_EQ(e.je(), "0.25");
  e.newLine();
  e.typeCell("0001");
  // 0.25 × 0.5 = 0.125, rounded away from zero to 0.13.
  EXPECT_EQ(e.lines()->num("je"), 0.13);
}

TEST(PieceworkEntry, EmployeeCodePlusEnterOrThePicker) {
  Entry e;
  e.chooseProcess();
  e.newLine();
  e.typeCell("9999");
  // The unknown code is reported, yet the typed text stays in the line's worker field.
  EXPECT_EQ(e.rec.lastText(), "员工代码不存在");
  EXPECT_EQ(e.lines()->str("worker"), "9999");
  e.rec.clear();

  // an employee without a split row for the process keeps an empty ratio
  e.p.exec("insert into worker(wkcode,wkname,bmcode,sex,tpcode) values('0003','王五','01','男','03')");
  e.grid()->setCurrentCell(0, 0);
  e.typeCell("0003");
  // Position 03 has no jjgx_d row for process 001, so the ratio and the amount stay empty.
  EXPECT_EQ(e.lineTexts().at(0), "[0003]王五|[03]学徒||");

  // a typed name stays as typed until the line is posted
  e.newLine();
  e.typeCell("张三");
  EXPECT_TRUE(e.rec.texts().isEmpty());
  EXPECT_EQ(e.lines()->str("worker"), "张三");
  // a line still being edited when the amount changes keeps its checks
  e.typeNumber("edtSl", "2");
  // The amount change recomputes the lines without posting the one being inserted, so the post
  // below still runs the line checks and refuses the bare name.
  EXPECT_EQ(e.lines()->state(), DataSet::Insert);
  e.dlg.findChild<QToolButton*>("nbPost")->click();
  EXPECT_EQ(e.rec.texts(), QStringList{"员工输入错误"});
  // Cancel drops the refused line, leaving the 0003 line and the next new one.
  e.dlg.findChild<QToolButton*>("nbCancel")->click();
  e.rec.clear();

  // Enter on an empty employee cell opens the picker
  e.newLine();
  bool pickerShown = false;
  // Registered before the key press since the picker is modal; rejecting it closes it without
  // choosing anyone.
  whenModal("TfrmSelWorker", [&](QWidget* w) {
    pickerShown = true;
    static_cast<QDialog*>(w)->reject();
  });
  // Row 1 is the empty line appended just above, after the 0003 line.
  e.grid()->setCurrentCell(1, 0);
  QTest::keyClick(e.grid(), Qt::Key_Return);
  EXPECT_TRUE(pickerShown);
}

TEST(PieceworkEntry, LineChecksBeforeALineIsPosted) {
  // A worker must be written as [code]name with an existing code. A position may be empty;
  // otherwise it also needs [code]name with an existing code. A refused post keeps the line in
  // Insert state and shows one error-captioned message.
  struct Case {
    QString worker, position, message;
  } cases[] = {
      {"", "", "请选择员工"},
      {"张三", "", "员工输入错误"},
      {"[]张三", "", "员工输入错误"},
      {"[9999]无名", "", "员工不存在"},
      {"[0001]张三", "主刀", "职位输入错误"},
      {"[0001]张三", "[99]厨师", "职位不存在"},
      {"[0001]张三", "", ""},
      {"[0001]张三", "[02]助手", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worker.toStdString() + " / " + c.position.toStdString());
    Entry e;
    // Each case starts from a fresh dialog and fills the line directly in the data set, bypassing
    // the grid editors.
    e.lines()->append();
    e.lines()->setValue("bl", 0.5);
    e.lines()->setValue("worker", c.worker);
    e.lines()->setValue("workertp", c.position);
    e.rec.clear();
    e.dlg.findChild<QToolButton*>("nbPost")->click();
    if (c.message.isEmpty()) {
      EXPECT_TRUE(e.rec.texts().isEmpty());
      EXPECT_EQ(e.lines()->state(), DataSet::Browse);
    } else {
      EXPECT_EQ(e.rec.texts(), QStringList{c.message});
      EXPECT_EQ(e.rec.shown.last().caption, "错误");
      EXPECT_EQ(e.lines()->state(), DataSet::Insert);
    }
  }
}

TEST(PieceworkEntry, SaveInAddModeWritesHeaderAndLinesAndStaysOpen) {
  Entry e;
  e.dlg.findChild<QDateEdit*>("edtDt")->setDate(QDate(2010, 4, 3));
  e.save();
  // A save without trade and process is refused and writes nothing.
  EXPECT_EQ(e.rec.lastText(), "请选择工种和工序");
  EXPECT_EQ(e.p.scalar("select count(*) from jjdata").toInt(), 0);
  e.rec.clear();

  e.chooseProcess();
  e.newLine();
  e.typeCell("0001");
  e.newLine();
  e.typeCell("0002");
  e.save();
  EXPECT_EQ(e.rec.texts(), QStringList{"保存成功"});
  // No coefficient is chosen, so je is 12.5 × 3 = 37.5 with a null xscode. The lines get 37.5 ×
  // 0.5 = 18.75 and 37.5 × 0.3 = 11.25, and pid starts at 1.
  EXPECT_EQ(e.p.rows("select pid,dt,gzcode,gxcode,price,rs,xscode is null,xs,sl,je,opername from jjdata"),
            QStringList{"1|2010-04-03|01|001|12.5|2|1||3|37.5|admin"});
  EXPECT_EQ(e.p.rows("select pid,wkcode,tpcode,bl,je from jjdata_d order by wkcode"),
            (QStringList{"1|0001|01|0.5|18.75", "1|0002|02|0.3|11.25"}));
  // ready for the next record
  EXPECT_TRUE(e.dlg.isVisible());
  EXPECT_EQ(e.lines()->recordCount(), 0);
  EXPECT_EQ(e.combo("cboGz")->currentText(), "[01]车工");
  EXPECT_EQ(e.combo("cboGx")->currentIndex(), 0);
  EXPECT_EQ(e.combo("cboXs")->currentIndex(), 0);
  // After a save, the trade and quantity stay; process and coefficient return to their first
  // entries and the lines are emptied.
  EXPECT_EQ(e.num("edtSl")->number(), 3.0);

  // The process has to be chosen again; the second header gets pid 2 and 12.5 × 3 × 1.2 = 45.
  choose(e.combo("cboGx"), "[001]车削");
  choose(e.combo("cboXs"), "[01]一等");
  e.save();
  EXPECT_EQ(e.p.rows("select pid,xscode,xs,je from jjdata order by pid"),
            (QStringList{"1|||37.5", "2|01|1.2|45"}));
}

TEST(PieceworkEntry, RefusedSaveLeavesNeitherHeaderNorLines) {
  Entry e;
  // Aborts the insert of 0002's line; the counts below show that the header and 0001's line are
  // undone with it.
  e.p.exec(
      "create trigger refuse_line before insert on jjdata_d when new.wkcode='0002' "
      "begin select raise(abort,'磁盘已满'); end");
  e.chooseProcess();
  e.newLine();
  e.typeCell("0001");
  e.newLine();
  e.typeCell("0002");
  e.save();
  // The database's abort text is shown inside the failure message.
  EXPECT_EQ(e.rec.lastText(), "保存失败(磁盘已满)");
  EXPECT_EQ(e.rec.shown.last().caption, "错误");
  EXPECT_EQ(e.p.scalar("select count(*) from jjdata").toInt(), 0);
  EXPECT_EQ(e.p.scalar("select count(*) from jjdata_d").toInt(), 0);
  EXPECT_EQ(e.lines()->recordCount(), 2);  // the dialog keeps what was typed
}

// A record stored with a price, ratio and amounts that no longer match the
// process: modifying it shows and keeps the stored values.
TEST(PieceworkEntry, ModifyShowsTheStoredRecordUnchanged) {
  Workshop w;
  // The stored je of 31.11 differs from 10 × 2 × 1.5 = 30, and the line amounts differ from their
  // ratios; none of them is recomputed on opening or saving.
  w.p.exec(
      "insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xscode,xs,sl,je,opername) "
      "values(7,'2010-04-05','01','001',10,3,'01',1.5,2,31.11,'admin')");
  w.p.exec("insert into jjdata_d values(7,'0001','01',0.4,7.77)");
  // Position 09 has no worker_tp row.
  w.p.exec("insert into jjdata_d values(7,'0002','09',0.6,1.01)");
  TfrmJjData list;
  list.run(recordView());
  ASSERT_EQ(list.list()->recordCount(), 1);

  QStringList shown;
  whenModal("TfrmJjDataMdy", [&](QWidget* d) {
    auto* dlg = static_cast<TfrmJjDataMdy*>(d);
    EXPECT_EQ(dlg->windowTitle(), "修改计件数据");
    for (const char* n : {"edtPrice", "edtRs", "edtXs", "edtSl", "edtJe"}) shown << dlg->findChild<NumEdit*>(n)->text();
    shown << dlg->findChild<QComboBox*>("cboGz")->currentText() << dlg->findChild<QComboBox*>("cboGx")->currentText()
          << dlg->findChild<QComboBox*>("cboXs")->currentText() << dlg->findChild<QLineEdit*>("edtUnit")->text();
    auto* g = dlg->findChild<DataGrid*>("grid");
    for (int r = 0; r < g->model()->rowCount(); ++r)
      shown << g->cellText(r, 0) + "|" + g->cellText(r, 1) + "|" + g->cellText(r, 2) + "|" + g->cellText(r, 3);
    dlg->findChild<QPushButton*>("btnSave")->click();
  });
  // The modify action opens the dialog on the list's current record.
  list.findChild<QAction*>("btnMdy")->trigger();
  EXPECT_EQ(shown, (QStringList{"10", "3", "1.50", "2.00", "31.11", "[01]车工", "[001]车削", "[01]一等", "",
                                "[0001]张三|[01]主刀|0.40|7.77", "[0002]李四|09|0.60|1.01"}));
  EXPECT_EQ(w.rec.texts(), QStringList{"保存成功"});
  EXPECT_EQ(w.p.rows("select pid,price,rs,xscode,xs,sl,je,opername from jjdata"),
            QStringList{"7|10|3|01|1.5|2|31.11|admin"});
  // a position code that names no position is kept as its bare text has no code
  EXPECT_EQ(w.p.rows("select wkcode,tpcode,bl,je from jjdata_d order by wkcode"),
            (QStringList{"0001|01|0.4|7.77", "0002||0.6|1.01"}));
}

TEST(PieceworkEntry, ModifyOfARenamedTradeIsRefused) {
  Workshop w;
  w.p.exec("insert into jjdata(pid,dt,gzcode,gxcode,price,sl,je) values(1,'2010-04-05','01','001',12.5,1,12.5)");
  TfrmJjData list;
  list.run(recordView());
  // The rename comes after the list is loaded, so the dialog finds no trade entry matching the
  // stored record.
  w.p.exec("update jjgz set gzname='铣工'");
  whenModal("TfrmJjDataMdy", [&](QWidget* d) {
    EXPECT_EQ(d->findChild<QComboBox*>("cboGz")->currentIndex(), -1);
    d->findChild<QPushButton*>("btnSave")->click();
    // The refused save leaves the dialog open, so it is rejected to let the action return.
    static_cast<QDialog*>(d)->reject();
  });
  list.findChild<QAction*>("btnMdy")->trigger();
  EXPECT_EQ(w.rec.texts(), QStringList{"请选择工种和工序"});
}

TEST(PieceworkEntry, EnterMovesOnAndListsDropDownWide) {
  Entry e;
  // The long name makes this entry the widest in the coefficient list.
  e.p.exec("insert into jjxs values('02','特别长的系数名称用来撑开下拉列表的宽度',1.5)");
  TfrmJjDataMdy dlg;  // reads its lists when created
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  auto* price = dlg.findChild<NumEdit*>("edtPrice");
  price->setFocus();
  // Focus arrives through the event loop, so the test waits for it before pressing Enter.
  ASSERT_TRUE(waitFor([&] { return price->hasFocus(); }));
  QTest::keyClick(price, Qt::Key_Return);
  // Enter moves focus to the next edit, here from price to rs.
  EXPECT_TRUE(dlg.findChild<NumEdit*>("edtRs")->hasFocus());

  auto* xs = dlg.findChild<WideCombo*>("cboXs");
  xs->resize(80, xs->height());
  int widest = xs->fontMetrics().horizontalAdvance("[02]特别长的系数名称用来撑开下拉列表的宽度");
  // With the combo 80 wide, the popup spans the widest entry plus 80; once the combo is widest +
  // 200 wide, the popup matches the combo.
  EXPECT_EQ(xs->popupWidth(), widest + 80);
  xs->resize(widest + 200, xs->height());
  EXPECT_EQ(xs->popupWidth(), widest + 200);
}
