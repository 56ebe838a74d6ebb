/*
 * Tests the piece-work list TfrmJjData and its filter dialog TfrmJjDataSel against the three
 * records that Month stores. buildFilter turns the dialog's choices into a parameterised statement
 * plus a month title. run loads a statement into the list in either the record view or the line
 * view; the line view joins each record to its lines and to the employees' names. The tests then
 * drive the list's actions (delete, add, modify, query through the registered command, and
 * printing) and check what the store and the list hold afterwards.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPrinter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "PieceworkFixture.h"
#include "app/Commands.h"
#include "common/MyFun.h"
#include "piecework/JjData.h"
#include "piecework/JjDataMdy.h"
#include "toolkit/DataGrid.h"
#include "toolkit/MonthPicker.h"
#include "store/Permission.h"

namespace {

struct Month : Workshop {
  Month() {
    // record 1: three lines, one of an employee since removed from the roster
    p.exec("insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xscode,xs,sl,je,opername) "
           "values(1,'2010-04-02','01','001',12.5,3,'01',1.2,4,60,'admin')");
    // Lines are inserted out of code order, yet the line view still lists them as 0001, 0002,
    // 0009.
    p.exec("insert into jjdata_d values(1,'0002','02',0.3,18)");
    p.exec("insert into jjdata_d values(1,'0001','01',0.5,30)");
    p.exec("insert into jjdata_d values(1,'0009','03',0.2,12)");
    // record 2: trade 02, one line; record 3 in May
    p.exec("insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xs,sl,je) values(2,'2010-04-20','02','001',20,1,0,2,40)");
    // An empty position code, which the line view shows as a blank position.
    p.exec("insert into jjdata_d values(2,'0001','',1,40)");
    // Record 3 is dated in May, so the April filters never see it.
    p.exec("insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xs,sl,je) values(3,'2010-05-01','01','002',3,1,0,1,3)");
    p.exec("insert into jjdata_d values(3,'0002','02',1,3)");
  }
  // Discards what the selection dialog keeps between instances, so a choice made in one test does
  // not reach the next.
  ~Month() { TfrmJjDataSel::discardShared(); }
};

// Joins the text of each visible cell with '|', one string per row, so hidden columns never appear
// in the expectations.
QStringList gridRows(DataGrid* g) {
  QStringList out;
  for (int r = 0; r < g->model()->rowCount(); ++r) {
    QStringList cells;
    for (int c : g->visibleColumns()) cells << g->cellText(r, c);
    out << cells.join('|');
  }
  return out;
}

}  // namespace

TEST(PieceworkFilter, BuildsTheStatementInItsOrder) {
  Month m;
  TfrmJjDataSel sel;
  auto* month = sel.findChild<MonthPicker*>("edtMonth");
  EXPECT_EQ(month->text(), "2010-04");  // the business date's month
  choose(sel.findChild<QComboBox*>("cboGz"), "[01]车工");
  // department and employee are ignored in the record view
  choose(sel.findChild<QComboBox*>("cboDepart"), "[01]一车间");
  sel.findChild<QLineEdit*>("edtCode")->setText("0001");

  // In the record view, the department and employee typed above leave no trace in the statement or
  // its parameters.
  JjFilter f = sel.buildFilter();
  EXPECT_EQ(f.sql,
            "select * from jjdata m where m.dt>=:monthStart and m.dt<:nextMonth and gzcode=:gzcode"
            " order by m.dt,m.pid");
  QStringList values;
  for (const auto& p : f.params) values << p.first + "=" + p.second.toString();
  // The month becomes a half-open range: 1 April is included and 1 May is excluded.
  EXPECT_EQ(values, (QStringList{"monthStart=2010-04-01", "nextMonth=2010-05-01", "gzcode=01"}));
  EXPECT_FALSE(f.detail);
  EXPECT_EQ(f.monthTitle, "2010年04月");

  // the line view adds the department and employee conditions
  sel.findChild<QCheckBox*>("chkDetail")->setChecked(true);
  choose(sel.findChild<QComboBox*>("cboGx"), "[001]车削");
  // A single quote in the name checks that the name travels as a bound parameter.
  sel.findChild<QLineEdit*>("edtName")->setText("张'三");
  f = sel.buildFilter();
  EXPECT_EQ(f.sql,
            "select * from jjdata m,jjdata_d d where m.pid=d.pid and m.dt>=:monthStart and m.dt<:nextMonth"
            " and gzcode=:gzcode and gxcode=:gxcode"
            " and wkcode in (select wkcode from worker where bmcode=:bmcode)"
            " and wkcode=:wkcode"
            " and wkcode in (select wkcode from worker where wkname=:wkname) order by m.dt,d.pid,d.wkcode");
  values.clear();
  for (const auto& p : f.params) values << p.first + "=" + p.second.toString();
  // Parameters keep the order of their conditions in the statement.
  EXPECT_EQ(values, (QStringList{"monthStart=2010-04-01", "nextMonth=2010-05-01", "gzcode=01", "gxcode=001", "bmcode=01", "wkcode=0001", "wkname=张'三"}));
  TfrmJjData list;
  EXPECT_TRUE(list.run(f));  // a quote in a typed name is only a value
  EXPECT_TRUE(list.list()->isEmpty());

  // the empty trade empties the process list: no process condition
  choose(sel.findChild<QComboBox*>("cboGz"), "");
  EXPECT_EQ(sel.findChild<QComboBox*>("cboGx")->count(), 0);
  sel.findChild<QCheckBox*>("chkDetail")->setChecked(false);
  month->setYearMonth(2010, 5);
  f = sel.buildFilter();
  EXPECT_EQ(f.sql, "select * from jjdata m where m.dt>=:monthStart and m.dt<:nextMonth order by m.dt,m.pid");
  // Index 1 is nextMonth, so May's range ends on 1 June.
  EXPECT_EQ(f.params.value(1).second.toString(), "2010-06-01");
  EXPECT_EQ(f.monthTitle, "2010年05月");
}

TEST(PieceworkFilter, RecordViewOfAprilAndTrade01) {
  Month m;
  TfrmJjDataSel sel;
  choose(sel.findChild<QComboBox*>("cboGz"), "[01]车工");
  // Accepting stores the filter that filter() then hands to the list.
  sel.findChild<QPushButton*>("btnYes")->click();
  EXPECT_EQ(sel.result(), QDialog::Accepted);
  TfrmJjData list;
  ASSERT_TRUE(list.run(sel.filter()));
  // Only record 1 matches April and trade 01; codes are shown as names, and the coefficient is
  // shown with two decimals.
  EXPECT_EQ(gridRows(list.dataGrid()), QStringList{"2010-04-02|车工|车削|12.5|3|一等|1.20|4.00|60.00"});
}

TEST(PieceworkList, LineViewShowsEveryLineWithTheEmployeesNames) {
  Month m;
  TfrmJjData list;
  // Four lines: the three of record 1 and the one of record 2; record 3 falls in May.
  ASSERT_TRUE(list.run(lineView()));
  // Employee 0009 is not in the roster, so name, sex and department are blank while position 学徒
  // still shows; record 2 has no coefficient code and shows 0.00.
  EXPECT_EQ(gridRows(list.dataGrid()),
            (QStringList{
                "2010-04-02|车工|车削|12.5|3|一等|1.20|4.00|60.00|0001|张三|男|主刀|0.50|30.00|一车间",
                "2010-04-02|车工|车削|12.5|3|一等|1.20|4.00|60.00|0002|李四|女|助手|0.30|18.00|二车间",
                "2010-04-02|车工|车削|12.5|3|一等|1.20|4.00|60.00|0009|||学徒|0.20|12.00|",
                "2010-04-20|钳工|装配|20|1||0.00|2.00|40.00|0001|张三|男||1.00|40.00|一车间",
            }));
  EXPECT_EQ(list.list()->recNo(), 3);  // the last row is current
  // The current row's department code, 01 for 张三, comes from the joined data.
  EXPECT_EQ(list.list()->str("bmcode"), "01");

  // the record view hides the line columns; the settings hide them in the line view
  list.run(recordView());
  // Nine visible columns in the record view, against sixteen in the line view.
  EXPECT_EQ(list.dataGrid()->visibleColumns().size(), 9);
  EXPECT_EQ(list.list()->recordCount(), 2);
  // Columns 10 and 3 are switched off in the settings; column 11 is left alone as the control.
  MyFun::writeIni("JjData", "col10", "0");
  MyFun::writeIni("JjData", "col3", "0");
  TfrmJjData second;  // column settings apply when the window opens
  second.run(lineView());
  EXPECT_FALSE(second.dataGrid()->isColumnVisible(10));
  EXPECT_FALSE(second.dataGrid()->isColumnVisible(3));
  EXPECT_TRUE(second.dataGrid()->isColumnVisible(11));
}

// The list reads names when it is created, so renaming trade 01 afterwards changes nothing it
// shows.
TEST(PieceworkList, NamesAreASnapshotOfTheWindowsCreation) {
  Month m;
  TfrmJjData list;
  m.p.exec("update jjgz set gzname='新车工' where gzcode='01'");
  list.run(recordView());
  // After run, the last row (record 2, trade 02) is current; first() moves to record 1, which
  // still shows the old name.
  EXPECT_EQ(list.list()->str("gzname"), "钳工");
  list.list()->first();
  EXPECT_EQ(list.list()->str("gzname"), "车工");
}

TEST(PieceworkList, FailedStatementKeepsTheList) {
  Month m;
  TfrmJjData list;
  list.run(recordView());
  JjFilter broken = recordView();
  broken.sql = "select * from jjdata where nosuchcolumn=1";
  // The bad column makes run fail with one message; the list keeps its two rows, and lastFilter
  // stays the record view.
  EXPECT_FALSE(list.run(broken));
  EXPECT_EQ(m.rec.shown.size(), 1);
  EXPECT_EQ(list.list()->recordCount(), 2);
  EXPECT_EQ(list.lastFilter().sql, recordView().sql);
}

TEST(PieceworkList, DeleteRemovesTheWholeRecordFromEitherView) {
  Month m;
  TfrmJjData list;
  list.run(lineView());
  list.list()->moveTo(1);  // a line of record 1
  // Answering No deletes nothing, so all five lines remain.
  m.rec.answerNo();
  list.findChild<QAction*>("btnDel")->trigger();
  EXPECT_EQ(m.rec.texts(), QStringList{"确定要删除吗？"});
  EXPECT_EQ(m.p.scalar("select count(*) from jjdata_d").toInt(), 5);

  // the store refuses: nothing goes, the lines neither
  m.p.exec("create trigger keep before delete on jjdata begin select raise(abort,'kept'); end");
  m.rec.clear();
  list.findChild<QAction*>("btnDel")->trigger();
  EXPECT_EQ(m.rec.texts(), (QStringList{"确定要删除吗？", "删除失败，正在使用！"}));
  // All three lines of record 1 are still there, so a record and its lines go together or not at
  // all.
  EXPECT_EQ(m.p.scalar("select count(*) from jjdata_d where pid=1").toInt(), 3);
  m.p.exec("drop trigger keep");

  m.rec.clear();
  list.findChild<QAction*>("btnDel")->trigger();
  // With the trigger gone, record 1 and all its lines are removed, and the line view keeps only
  // record 2's line.
  EXPECT_EQ(m.p.rows("select pid from jjdata order by pid"), (QStringList{"2", "3"}));
  EXPECT_EQ(m.p.rows("select distinct pid from jjdata_d order by pid"), (QStringList{"2", "3"}));
  EXPECT_EQ(list.list()->recordCount(), 1);

  // In the record view the current row is record 2, the only April record left; deleting it
  // removes its line too.
  list.run(recordView());
  list.findChild<QAction*>("btnDel")->trigger();
  EXPECT_EQ(m.p.scalar("select count(*) from jjdata_d where pid=2").toInt(), 0);
  EXPECT_TRUE(list.list()->isEmpty());

  // an empty list: modify and delete do nothing
  m.rec.clear();
  list.findChild<QAction*>("btnDel")->trigger();
  list.findChild<QAction*>("btnMdy")->trigger();
  EXPECT_TRUE(m.rec.texts().isEmpty());
}

TEST(PieceworkList, AddRereadsTheListAndModifyKeepsTheRowCurrent) {
  Month m;
  TfrmJjData list;
  list.run(recordView());
  // Record 4 is written directly to the store, so only a re-read of the list can show it.
  m.p.exec("insert into jjdata(pid,dt,gzcode,gxcode,price,sl,je) values(4,'2010-04-25','01','002',3,2,6)");
  whenModal("TfrmJjDataMdy", [](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), "增加计件数据");
    static_cast<QDialog*>(d)->reject();
  });
  list.findChild<QAction*>("btnAppend")->trigger();
  EXPECT_EQ(list.list()->recordCount(), 3);  // re-read though nothing was saved
  // Record 4, dated 2010-04-25, sorts last and is the current row.
  EXPECT_EQ(list.list()->recNo(), 2);

  list.list()->moveTo(0);
  whenModal("TfrmJjDataMdy", [](QWidget* d) {
    auto* sl = d->findChild<QLineEdit*>("edtSl");
    sl->setText("5");
    d->findChild<QPushButton*>("btnSave")->click();
  });
  list.findChild<QAction*>("btnMdy")->trigger();
  // Modify keeps record 1 current and re-reads its new quantity and amount.
  EXPECT_EQ(list.list()->recNo(), 0);
  EXPECT_EQ(list.list()->num("sl"), 5);
  EXPECT_EQ(list.list()->num("je"), 75);  // 12.5 × 5 × 1.2
  // the lines follow the new amount
  EXPECT_EQ(m.p.rows("select wkcode,je from jjdata_d where pid=1 order by wkcode"),
            (QStringList{"0001|37.5", "0002|22.5"}));  // 0009 is not in the roster: its line goes
}

// Running the command opens the selection dialog first; accepting it opens a list with the chosen
// filter.
TEST(PieceworkList, Command1001OpensAListWithTheKeptFilter) {
  Month m;
  Commands::clear();
  registerPieceworkCommands();
  whenModal("TfrmJjDataSel", [](QWidget* d) {
    d->findChild<QCheckBox*>("chkDetail")->setChecked(true);
    d->findChild<QPushButton*>("btnYes")->click();
  });
  ASSERT_TRUE(Commands::run(Permission::PieceworkEntry));
  TfrmJjData* first = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* l = qobject_cast<TfrmJjData*>(w)) first = l;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->windowTitle(), "计件数据录入");
  EXPECT_EQ(first->findChild<QLabel*>("lblTitle")->text(), "数据月份：2010年04月");
  EXPECT_TRUE(first->detail());
  // The line view of April holds four lines.
  EXPECT_EQ(first->list()->recordCount(), 4);

  // cancelled: no new window; the dialog remembers the last choice
  bool stillDetail = false;
  whenModal("TfrmJjDataSel", [&](QWidget* d) {
    stillDetail = d->findChild<QCheckBox*>("chkDetail")->isChecked();
    d->findChild<QPushButton*>("btnCancel")->click();
  });
  // Cancelling returns without opening a list, and the dialog opens again with detail still
  // checked.
  Commands::run(Permission::PieceworkEntry);
  EXPECT_TRUE(stillDetail);
  int lists = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmJjData*>(w) && w->isVisible()) ++lists;
  EXPECT_EQ(lists, 1);

  // "查询" on the list runs the filter again on the same window
  whenModal("TfrmJjDataSel", [](QWidget* d) {
    d->findChild<QCheckBox*>("chkDetail")->setChecked(false);
    d->findChild<MonthPicker*>("edtMonth")->setYearMonth(2010, 5);
    d->findChild<QPushButton*>("btnYes")->click();
  });
  // Query runs the dialog again and reloads this same window, which then shows May's single record
  // in the record view.
  first->findChild<QAction*>("btnQuery")->trigger();
  EXPECT_EQ(first->findChild<QLabel*>("lblTitle")->text(), "数据月份：2010年05月");
  EXPECT_EQ(first->list()->recordCount(), 1);
  first->close();
  Commands::clear();
}

TEST(PieceworkList, PrintoutToPdf) {
  Month m;
  TfrmJjData list;
  list.setTitle("数据月份：2010年04月");
  list.run(lineView());
  GridPrintOptions o = list.printOptions();
  EXPECT_EQ(o.pageHeader, "计件数据一览表");
  EXPECT_TRUE(o.headerFont.bold());
  EXPECT_EQ(o.textBefore, "数据月份：2010年04月");
  // PIECEWORK_PRINTOUT, when set, chooses where the PDF is written.
  QString path = qEnvironmentVariable("PIECEWORK_PRINTOUT", m.p.dir() + "list.pdf");
  ASSERT_TRUE(GridPrinter::printToPdf(list.dataGrid(), o, path));
  // A size above 1000 bytes is the check that something was printed.
  EXPECT_GT(QFile(path).size(), 1000);
  // Sixteen columns of the line view print largest across a landscape page;
  // the record view's fit a portrait one.
  QPrinter printer(QPrinter::HighResolution);
  GridPrinter::setUpPage(&printer, list.dataGrid(), o);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  list.run(recordView());
  GridPrinter::setUpPage(&printer, list.dataGrid(), list.printOptions());
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
  ASSERT_TRUE(GridPrinter::printToPdf(list.dataGrid(), list.printOptions(), path + ".records.pdf"));
}

// A text stored where a number belongs is reported, as a refused statement
// is, and the list keeps what it had.
TEST(PieceworkList, TextWhereANumberBelongsIsReportedAndKeepsTheList) {
  Month m;
  TfrmJjData list;
  ASSERT_TRUE(list.run(lineView()));
  const int lines = list.list()->recordCount();
  // Puts a text into bl of the last-written April line, which the line view reads.
  m.p.exec(
      "update jjdata_d set bl='half' where rowid=(select max(d.rowid) from jjdata_d d join jjdata r"
      " on r.pid=d.pid where r.dt like '2010-04-%')");
  EXPECT_FALSE(list.run(lineView()));
  EXPECT_EQ(m.rec.texts(), QStringList{"“half”不是有效的数值"});
  EXPECT_EQ(list.list()->recordCount(), lines);
}
