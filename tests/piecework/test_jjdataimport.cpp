/*
 * Tests the piece-work import from a spreadsheet into jjdata and jjdata_d. PieceImport logs a
 * clerk in, adds two workers the import must refuse, and opens the record list, whose import
 * action brings up the preview dialog; records() and lines() read back what was stored. Entry
 * types a record into TfrmJjDataMdy by keyboard, so one test can compare a typed record with an
 * imported one. Each test builds a workbook under the six titles in kTitles, then checks the
 * dialog's reasons and shown rows before pressing import or cancel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "PieceworkFixture.h"
#include "piecework/JjData.h"
#include "piecework/JjDataMdy.h"
#include "toolkit/DataGrid.h"
#include "toolkit/ImportDrive.h"
#include "toolkit/NumEdit.h"

using importing::preview;
using importing::reasons;
using importing::workbook;

namespace {

// Column titles in the order every workbook here is built with; the template test also matches the
// file it reads back against them.
const QStringList kTitles = {"日期", "工种", "工序", "数量", "系数", "员工代码"};

struct PieceImport : Workshop {
  FileDialog::Script files;
  QTemporaryDir dir;
  TfrmJjData list;

  // The signed-in clerk's name is stored in jjdata.opername, which records() returns last.
  PieceImport() {
    // a clerk signs the records, not the administrator
    p.exec("insert into operator(operno,opername,pwd,dept) values('02','王会计','','财务')");
    p.login("王会计", "02");
    // Worker 0003 has no position and worker 0004 has position 03; these two cases produce two of
    // the refusals in the first test.
    p.exec("insert into worker(wkcode,wkname,bmcode,sex,tpcode) values('0003','王五','01','男',null)");
    p.exec("insert into worker(wkcode,wkname,bmcode,sex,tpcode) values('0004','赵六','01','男','03')");
    // Runs the record view so that the import button exists and the list can later be checked as
    // re-read.
    list.run(recordView());
    list.show();
  }
  QAction* importButton() { return list.findChild<QAction*>("btnImport"); }
  bool importFile(const QString& path, const std::function<void(TfrmImport*)>& look) {
    // Hands path to preview, which fires the list's import action; look receives the preview
    // dialog and must press import or cancel on it.
    return preview(files, path, [this] { importButton()->trigger(); }, look);
  }
  // A null coefficient code and value come back as '-', so a record imported without a coefficient
  // reads '…|2|-|-|10|…'.
  QStringList records(const QString& where = "1=1") {
    return p.rows("select dt,gzcode,gxcode,price,rs,ifnull(xscode,'-'),ifnull(xs,'-'),sl,je,opername from jjdata where " +
                  where + " order by pid");
  }
  QStringList lines(const QString& where = "1=1") {
    // Ordered by pid and then rowid, so within each record the lines appear in the order they were
    // written.
    return p.rows("select wkcode,tpcode,bl,je from jjdata_d where " + where + " order by pid,rowid");
  }
};

// The entry dialog driven as the clerk types: trade and process chosen,
// quantity typed, a coefficient chosen or not, the workers typed by code.
struct Entry {
  TfrmJjDataMdy dlg;
  Entry() {
    dlg.prepareAdd();
    dlg.show();
    QApplication::setActiveWindow(&dlg);
  }
  // Select-all followed by Delete clears whatever the box held, so afterwards the box holds
  // exactly text.
  void type(const char* name, const QString& text) {
    auto* e = dlg.findChild<NumEdit*>(name);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  }
  // The first character goes to the grid and opens its cell editor; the rest go into that editor,
  // and Return commits the code.
  void worker(const QString& code) {
    auto* g = dlg.findChild<DataGrid*>("grid");
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);  // a new line at the bottom
    g->setCurrentCell(dlg.lines()->recNo(), 0);
    QTest::keyClicks(g, code.left(1));
    QWidget* editor = g->indexWidget(g->currentIndex());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, code.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
  }
  void save() { QTest::mouseClick(dlg.findChild<QPushButton*>("btnSave"), Qt::LeftButton); }
};

}  // namespace

// Twelve data rows: the first two are sound, each later row breaks one rule, and the last row
// breaks three.
TEST(PieceworkImport, StoresPricedRecordsWithTheirLinesAndShowsEveryRefusal) {
  PieceImport w;
  const QString path = workbook(
      w.dir, "计件.xlsx", kTitles,
      {
          {QDate(2010, 4, 15), QString("车工"), QString("车削"), 3.0, QString("一等"), QString("0001、0002")},
          {QString("2010/4/16"), QString("[01]车工"), QString("001"), QString("10"), QVariant(), QString("0001, 0002")},
          {QString("2010-13-01"), QString("车工"), QString("车削"), 1.0, QVariant(), QString("0001")},
          {QDate(2010, 4, 15), QString("铣工"), QString("车削"), 1.0, QVariant(), QString("0001")},
          {QDate(2010, 4, 15), QString("车工"), QString("抛光"), 1.0, QVariant(), QString("0001")},
          {QDate(2010, 4, 15), QString("车工"), QString("车削"), QString("三"), QVariant(), QString("0001")},
          {QDate(2010, 4, 15), QString("车工"), QString("车削"), 1.0, QString("特等"), QString("0001")},
          {QDate(2010, 4, 15), QString("车工"), QString("车削"), 1.0, QVariant(), QString("0001 0009")},
          {QDate(2010, 4, 15), QString("车工"), QString("车削"), 1.0, QVariant(), QString("0003")},
          {QDate(2010, 4, 15), QString("车工"), QString("车削"), 1.0, QVariant(), QString("0004")},
          {QDate(2010, 4, 15), QString("车工"), QString("车削"), 1.0, QVariant(), QVariant()},
          {QVariant(), QVariant(), QString("车削"), QVariant(), QVariant(), QString("0001")},
      });
  ASSERT_NE(w.importButton(), nullptr);
  EXPECT_TRUE(w.importFile(path, [&](TfrmImport* d) {
    EXPECT_EQ(d->windowTitle(), "导入计件数据");
    EXPECT_EQ(d->lblCount->text(), "共12行：可以导入2行，不能导入10行");
    // One reason per file row, empty for an accepted row; several faults in one row are joined
    // with '；'.
    EXPECT_EQ(reasons(d), QStringList({
                              "",
                              "",
                              "日期“2010-13-01”不是有效日期",
                              "工种“铣工”不存在",
                              "工序“抛光”不存在（工种[01]车工）",
                              "数量“三”不是数值",
                              "系数“特等”不存在",
                              "员工“0009”不存在",
                              "员工[0003]王五没有职位，无法按工序分成",
                              "员工[0004]赵六的职位[03]学徒不在工序[001]车削的分成中",
                              "请填写员工代码",
                              "请填写日期；请填写工种；请填写数量",
                          }));
    const QStringList rows = importing::shown(d);
    // The leading 2 is the file row, because the titles take row 1. The amount is 12.5 × 3 × 1.2 =
    // 45.00; 张三's ratio 0.50 gives 22.50 and 李四's 0.30 gives 13.50. Row 3 has no coefficient, so
    // 12.5 × 10 = 125.00, which splits into 62.50 and 37.50.
    EXPECT_EQ(rows[0], "2|新增||2010-04-15|[01]车工|[001]车削|12.5|[01]一等|3.00|45.00|[0001]张三 0.50 22.50；[0002]李四 0.30 13.50");
    EXPECT_EQ(rows[1], "3|新增||2010-04-16|[01]车工|[001]车削|12.5||10.00|125.00|[0001]张三 0.50 62.50；[0002]李四 0.30 37.50");
    importing::press(d, d->btnImport);
  }));
  EXPECT_EQ(w.rec.texts(), QStringList{"导入完成，共写入2行"});
  // rs is 2, the count of workers; the second record has no coefficient, hence '-|-'.
  EXPECT_EQ(w.records(), QStringList({"2010-04-15|01|001|12.5|2|01|1.2|3|45|王会计",
                                      "2010-04-16|01|001|12.5|2|-|-|10|125|王会计"}));
  // Only the two accepted rows are written, and they get consecutive pids.
  EXPECT_EQ(w.p.rows("select pid from jjdata order by pid"), QStringList({"1", "2"}));
  EXPECT_EQ(w.lines(), QStringList({"0001|01|0.5|22.5", "0002|02|0.3|13.5", "0001|01|0.5|62.5", "0002|02|0.3|37.5"}));
  EXPECT_EQ(w.list.list()->recordCount(), 2) << "the list is read again";
}

// For each case the same record is typed into the entry dialog (pid 1) and then imported (pid 2).
// Every stored column except pid, and every line, must match. With quantity 1 at price 0.25,
// ratios 0.5 and 0.3 give shares of 0.125 and 0.075, each half a cent.
TEST(PieceworkImport, AmountsAndLinesEqualWhatTheEntryDialogStores) {
  struct Case {
    const char* name;
    QString quantity;
    bool coefficient;
    double price;
  } cases[] = {
      {"with a coefficient", "3", true, 12.5},
      {"halves of a cent", "1", false, 0.25},
      {"a price held just under a half", "1", true, 2.675},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PieceImport w;
    // Sets the process price before any window reads it.
    w.p.exec("update jjgx set price=:p1 where gxcode='001'", {c.price});
    {
      Entry e;
      choose(e.dlg.findChild<QComboBox*>("cboGz"), "[01]车工");
      choose(e.dlg.findChild<QComboBox*>("cboGx"), "[001]车削");
      e.type("edtSl", c.quantity);
      if (c.coefficient) choose(e.dlg.findChild<QComboBox*>("cboXs"), "[01]一等");
      e.worker("0001");
      e.worker("0002");
      e.save();
    }
    // The typed record must be saved before the import can be compared with it; clearing leaves
    // the import's message alone in rec.
    ASSERT_EQ(w.rec.texts(), QStringList{"保存成功"});
    w.rec.clear();
    const QString path = workbook(w.dir, "one.xlsx", kTitles,
                                  {{QDate(2010, 4, 15), QString("车工"), QString("车削"), QString(c.quantity),
                                    c.coefficient ? QVariant(QString("一等")) : QVariant(), QString("0001、0002")}});
    EXPECT_TRUE(w.importFile(path, [&](TfrmImport* d) { importing::press(d, d->btnImport); }));
    ASSERT_EQ(w.rec.texts(), QStringList{"导入完成，共写入1行"});
    const QStringList typed = w.records("pid=1"), imported = w.records("pid=2");
    ASSERT_EQ(typed.size(), 1);
    EXPECT_EQ(imported, typed);
    EXPECT_EQ(w.lines("pid=2"), w.lines("pid=1"));
    EXPECT_EQ(w.lines("pid=1").size(), 2);
  }
}

TEST(PieceworkImport, CancelAndAFailureHalfWayStoreNothing) {
  PieceImport w;
  QVector<QVector<QVariant>> rows;
  // Quantities 1, 2, 99 and 4: the trigger below refuses the record with 99, which is the third
  // data row and file row 4.
  for (double q : {1.0, 2.0, 99.0, 4.0})
    rows.append({QDate(2010, 4, 15), QString("车工"), QString("车削"), q, QVariant(), QString("0001、0002")});
  const QString path = workbook(w.dir, "计件.xlsx", kTitles, rows);
  // Cancelling from the preview writes nothing.
  EXPECT_TRUE(w.importFile(path, [&](TfrmImport* d) { importing::press(d, d->btnCancel); }));
  EXPECT_TRUE(w.records().isEmpty());

  // the store refuses a line of the third record, after two were written
  w.p.exec(
      "create trigger refuse before insert on jjdata_d when (select sl from jjdata where pid=new.pid)=99 "
      "begin select raise(abort,'磁盘已满'); end");
  EXPECT_TRUE(w.importFile(path, [&](TfrmImport* d) {
    importing::press(d, d->btnImport);
    importing::press(d, d->btnCancel);
  }));
  EXPECT_EQ(w.rec.texts(), QStringList{"导入失败：文件第4行不能写入(磁盘已满)。已全部撤销，没有写入任何数据。"});
  // The two records written before the failure are gone as well, and none of their lines remain.
  EXPECT_TRUE(w.records().isEmpty());
  EXPECT_TRUE(w.lines().isEmpty());
}

TEST(PieceworkImport, TheTemplateNamesTheColumnsAndItsExampleImports) {
  PieceImport w;
  const QString tpl = w.dir.filePath("模板.xlsx");
  // Queues tpl as the answer to the next file dialog, so the template is saved there.
  w.files.answer(tpl);
  ASSERT_NE(w.importButton(), nullptr);
  w.importButton()->menu()->findChild<QAction*>("mnuTemplate")->trigger();
  // The path the dialog suggested ends with the template's file name.
  EXPECT_TRUE(w.files.calls.last().dir.endsWith("计件数据导入模板.xlsx"));
  ImportTable t;
  QString why;
  ASSERT_TRUE(ImportFile::read(tpl, &t, &why)) << why.toStdString();
  // Matching the titles that were read against kTitles shows that the template's header holds all
  // six columns.
  t.useTitles(kTitles);
  EXPECT_EQ(t.titles, kTitles);
  ASSERT_EQ(t.rows.size(), 1);
  // The example row's sixth cell lists two workers separated by '、'.
  EXPECT_EQ(ImportFile::text(t.cell(0, 5)), "0001、0002");
  // The template's own example passes every check.
  EXPECT_TRUE(w.importFile(tpl, [&](TfrmImport* d) { EXPECT_EQ(d->goodCount(), 1); }));
}
