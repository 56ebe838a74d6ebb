/*
 * Drives the worker window's roster import from start to finish. Each test writes a workbook or
 * CSV into a temporary folder, scripts the file dialog to answer with it, triggers the window's
 * import button, and checks or presses the preview dialog inside a callback. The fixture seeds
 * four departments, two positions and one existing employee, so rows can be checked against known
 * codes, a shared department name and an update. The message recorder and the dialog script live
 * for the whole test, so their recorded calls build up in order and later checks read the last
 * one.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QTreeWidget>

#include "reference/Worker.h"
#include "reference/WorkerImport.h"
#include "toolkit/DataSet.h"
#include "toolkit/ImportDrive.h"
#include "toolkit/MsgBox.h"

using importing::preview;
using importing::reasons;
using importing::workbook;

namespace {

// Column titles in file order. row() places cells by these, and a saved file of refused rows is
// expected to hold exactly these plus a reason column.
const QStringList kTitles = {"员工代码", "员工姓名", "部门", "性别", "职位", "身份证号", "学历",
                             "地址",     "电话",     "入职日期", "银行帐号", "工资类型", "状态", "备注"};

class RosterImport : public ::testing::Test {
 protected:
  TestProgram prog;
  MsgBox::Recorder msgs;
  FileDialog::Script files;
  QTemporaryDir dir;
  QPointer<TfrmWorker> win;

  void SetUp() override {
    // Departments 03 and 04 share one name, so a row that names that department without its code
    // cannot be resolved.
    prog.exec("insert into depart(bmcode,bmname) values('01','一车间'),('02','二车间'),('03','包装'),('04','包装')");
    prog.exec("insert into worker_tp(tpcode,tpname) values('01','组长'),('02','工人')");
    // Employee 0001 makes the first file row an update: cells left blank there keep these stored
    // values, and its identity number is the one another row gives as a number.
    prog.exec(
        "insert into worker(wkcode,wkname,bmcode,sex,tpcode,sfid,phone,indate,gztp,state,mm) "
        "values('0001','张三','01','男','01','110101199001011234','135','2009-03-01',0,0,'老员工')");
    // Held through a QPointer, so TearDown deletes it only while it still exists; a destroyed
    // window yields null and the delete does nothing.
    win = new TfrmWorker;
    win->show();
  }
  void TearDown() override { delete win.data(); }

  void importFile(const QString& path, const std::function<void(TfrmImport*)>& look) {
    // The callback runs while the preview dialog is open. A false result means no preview
    // appeared, which fails the test without stopping it.
    EXPECT_TRUE(preview(files, path, [this] { win->btnImport->trigger(); }, look)) << "no preview";
  }
  QStringList workers() {
    // ifnull turns a NULL position or hire date into '-', so the expected strings can tell a NULL
    // apart from empty text.
    return prog.rows(
        "select wkcode,wkname,bmcode,sex,ifnull(tpcode,'-'),sfid,xl,addr,phone,ifnull(indate,'-'),bankacc,gztp,state,mm "
        "from worker order by wkcode");
  }
};

// A row of the roster file; cells left out are empty.
QVector<QVariant> row(std::initializer_list<std::pair<const char*, QVariant>> cells) {
  // One cell per title, so a row always has kTitles.size() cells. Only titles from kTitles may be
  // passed: any other would give indexOf -1.
  QVector<QVariant> r(kTitles.size());
  for (const auto& [title, value] : cells) r[kTitles.indexOf(QString::fromUtf8(title))] = value;
  return r;
}

}  // namespace

// Thirteen data rows, each aimed at one refusal or success; file row numbers start at 2 because
// row 1 holds the titles.
TEST_F(RosterImport, StoresGoodRowsUpdatesExistingEmployeesAndShowsEveryRefusal) {
  const QString path = workbook(
      dir, "名册.xlsx", kTitles,
      {
          row({{"员工代码", "0001"}, {"员工姓名", "张三丰"}, {"电话", "13800138000"}}),
          row({{"员工姓名", "李四"}, {"部门", "二车间"}, {"性别", "女"}, {"职位", "[02]工人"},
               {"入职日期", QDate(2026, 3, 5)}, {"工资类型", "按月"}, {"身份证号", "11010119950505002X"}}),
          row({{"员工代码", "0005"}, {"员工姓名", "王五"}, {"部门", "[09]"}}),
          row({{"员工代码", "0006"}, {"员工姓名", "赵六"}, {"部门", "01"}, {"性别", "M"}}),
          row({{"员工代码", "0007"}, {"部门", "01"}}),
          row({{"员工代码", "0008"}, {"员工姓名", "钱七"}, {"部门", "01"}, {"入职日期", "2026-02-30"}}),
          row({{"员工代码", "0009"}, {"员工姓名", "孙八"}, {"部门", "01"}, {"工资类型", "计时"}, {"状态", "退休"}}),
          row({{"员工代码", "0010"}, {"员工姓名", "周九"}, {"部门", "01"}, {"身份证号", 110101199001011234.0}}),
          row({{"员工代码", "0011"}, {"员工姓名", "吴十"}, {"部门", "01"}, {"职位", "厨师"}}),
          row({{"员工代码", "0012"}, {"员工姓名", "郑一"}, {"部门", "包装"}}),
          row({{"员工代码", "0013"}, {"员工姓名", "冯二"}}),
          row({{"员工代码", 14.0}, {"员工姓名", "陈三"}, {"部门", "[03]包装"}, {"状态", "离职"}}),
          row({{"员工代码", "0014"}, {"员工姓名", "陈三"}, {"部门", "03"}}),
      });
  importFile(path, [&](TfrmImport* d) {
    EXPECT_EQ(d->windowTitle(), "导入员工名册");
    EXPECT_EQ(d->lblCount->text(), "共13行：可以导入3行，不能导入10行");
    // One reason per row in file order, empty when the row can be imported. Li Si has no code and
    // is given 0002, the next after 0001. The numeric 14.0 becomes 0014, so the last row clashes
    // with the row before it, file row 13.
    EXPECT_EQ(reasons(d), QStringList({
                              "",
                              "",
                              "部门“[09]”不存在",
                              "性别“M”应为“男”或“女”",
                              "请填写员工姓名",
                              "入职日期“2026-02-30”不是有效日期",
                              "工资类型“计时”应为“计件”或“按月”；状态“退休”应为“在职”或“离职”",
                              "身份证号被表格存成了数值，末几位已丢失：请把该列设为文本后重新填写",
                              "职位“厨师”不存在",
                              "部门“包装”有重名，请写部门编码",
                              "请填写部门",
                              "",
                              "员工代码“0014”与第13行重复",
                          }));
    const QStringList rows = importing::shown(d);
    // Each shown row reads file row, action, reason, then the cells. The update shows the stored
    // values in place of blank cells, and the default salary type and state where the file is
    // blank.
    EXPECT_EQ(rows[0], "2|修改||0001|张三丰|[01]一车间|男|[01]组长|110101199001011234|||13800138000|2009-03-01||计件|在职|老员工");
    EXPECT_EQ(rows[1], "3|新增||0002|李四|[02]二车间|女|[02]工人|11010119950505002X||||2026-03-05||按月|在职|");
    EXPECT_TRUE(rows[11].startsWith("13|新增||0014|陈三|[03]包装|")) << rows[11].toStdString();
    EXPECT_TRUE(rows[2].startsWith("4|不导入|部门“[09]”不存在|0005|王五|[09]|")) << rows[2].toStdString();

    // Checking the box filters the grid down to the ten refused rows. It is cleared again before
    // importing.
    d->chkRefused->setChecked(true);
    EXPECT_EQ(d->grid->model()->rowCount(), 10);
    d->chkRefused->setChecked(false);
    importing::press(d, d->btnImport);
  });
  EXPECT_EQ(msgs.texts(), QStringList{"导入完成，共写入3行"});
  // Salary type and state are stored as numbers: 按月 gives 1 and the default gives 0, 离职 gives
  // state 1.
  EXPECT_EQ(workers(), QStringList({
                           "0001|张三丰|01|男|01|110101199001011234|||13800138000|2009-03-01||0|0|老员工",
                           "0002|李四|02|女|02|11010119950505002X||||2026-03-05||1|0|",
                           "0014|陈三|03||-|||||-||0|1|",
                       }));
}

TEST_F(RosterImport, CancelAndAFailureHalfWayStoreNothing) {
  const QStringList before = workers();
  const QString path = workbook(dir, "名册.xlsx", kTitles,
                                {row({{"员工代码", "0001"}, {"员工姓名", "改名"}}),
                                 row({{"员工代码", "0002"}, {"员工姓名", "李四"}, {"部门", "01"}}),
                                 row({{"员工代码", "0003"}, {"员工姓名", "王五"}, {"部门", "01"}})});
  // Cancelling the preview must leave the roster unchanged and show no message.
  importFile(path, [&](TfrmImport* d) { importing::press(d, d->btnCancel); });
  EXPECT_EQ(workers(), before);
  EXPECT_TRUE(msgs.texts().isEmpty());
  // the next import starts in the folder the file came from
  files.answer(QString());
  win->btnImport->trigger();
  EXPECT_EQ(QDir(files.calls.last().dir), QDir(dir.path()));

  // the store refuses the third row, after two were written
  prog.exec("create trigger refuse before insert on worker when new.wkcode='0003' begin select raise(abort,'磁盘已满'); end");
  importFile(path, [&](TfrmImport* d) {
    importing::press(d, d->btnImport);
    EXPECT_TRUE(d->isVisible()) << "the preview stays for another try or cancel";
    importing::press(d, d->btnCancel);
  });
  // The message names the file row and the store's own error text, and says every earlier write
  // was undone.
  EXPECT_EQ(msgs.texts(), QStringList{"导入失败：文件第4行不能写入(磁盘已满)。已全部撤销，没有写入任何数据。"});
  EXPECT_EQ(msgs.shown.last().caption, "错误");
  EXPECT_EQ(workers(), before);
}

TEST_F(RosterImport, RefusedRowsSavedWithTheirReasonImportAgainOnceMended) {
  const QString path = workbook(dir, "名册.xlsx", kTitles,
                                {row({{"员工代码", "0002"}, {"员工姓名", "李四"}, {"部门", "01"}}),
                                 row({{"员工代码", "0003"}, {"员工姓名", "王五"}, {"部门", "九车间"}})});
  const QString refused = dir.filePath("名册-未导入.xlsx");
  importFile(path, [&](TfrmImport* d) {
    files.answer(refused);
    // The save dialog is offered a name built from the source file's name plus 未导入, and the
    // scripted answer saves there.
    importing::press(d, d->btnSaveRefused);
    EXPECT_TRUE(files.calls.last().dir.endsWith("/名册-未导入.xlsx")) << files.calls.last().dir.toStdString();
    importing::press(d, d->btnImport);
  });
  ImportTable t;
  QString why;
  ASSERT_TRUE(ImportFile::read(refused, &t, &why));
  t.useTitles(kTitles);
  // Only the refused row is saved, with the reason appended as a final column.
  EXPECT_EQ(t.titles, kTitles + QStringList{"原因"});
  ASSERT_EQ(t.rows.size(), 1);
  EXPECT_EQ(ImportFile::text(t.cell(0, 0)), "0003");
  EXPECT_EQ(ImportFile::text(t.cell(0, kTitles.size())), "部门“九车间”不存在");

  // mended, the saved file imports as it is, its reason column ignored
  prog.exec("insert into depart(bmcode,bmname) values('09','九车间')");
  importFile(refused, [&](TfrmImport* d) {
    // The reason column is not one of the roster titles, so the row is read as before, and now its
    // department exists.
    EXPECT_EQ(d->goodCount(), 1);
    importing::press(d, d->btnImport);
  });
  EXPECT_EQ(prog.scalar("select bmcode from worker where wkcode='0003'").toString(), "09");
}

TEST_F(RosterImport, TemplateAndCsvWithoutCodesAreNumberedLikeTheDialog) {
  // No answer has been scripted yet, so this first export is cancelled; only the suggested file
  // name is checked.
  win->btnImport->menu()->findChild<QAction*>("mnuTemplate")->trigger();
  ASSERT_FALSE(files.calls.isEmpty());
  EXPECT_TRUE(files.calls.last().dir.endsWith("员工名册导入模板.xlsx"));
  // the template was cancelled; now saved
  const QString tpl = dir.filePath("模板.xlsx");
  files.answer(tpl);
  win->btnImport->menu()->findChild<QAction*>("mnuTemplate")->trigger();
  ImportTable t;
  QString why;
  ASSERT_TRUE(ImportFile::read(tpl, &t, &why)) << why.toStdString();
  t.useTitles(kTitles);
  EXPECT_EQ(t.titles, kTitles);
  ASSERT_EQ(t.rows.size(), 1);
  // The template's one sample row carries the next free code and a department given by name.
  EXPECT_EQ(ImportFile::text(t.cell(0, 0)), "0002");
  EXPECT_EQ(ImportFile::text(t.cell(0, 2)), "一车间");
  EXPECT_TRUE(msgs.lastText().startsWith("已导出到：" + tpl)) << msgs.lastText().toStdString();

  // a CSV in the clerk's order, without codes: numbered after the greatest
  QFile csv(dir.filePath("新员工.csv"));
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
  // Titles appear in a different order and the position column has a different title, yet the
  // columns are still matched. The second row leaves the position empty.
  csv.write("\xEF\xBB\xBF员工姓名,部门,职位名称\n李四,一车间,工人\n王五,二车间,\n");
  csv.close();
  importFile(csv.fileName(), [&](TfrmImport* d) { importing::press(d, d->btnImport); });
  // Codes follow the greatest existing one, and an empty position is stored as NULL.
  EXPECT_EQ(prog.rows("select wkcode,wkname,bmcode,ifnull(tpcode,'-') from worker where wkcode>'0001' order by wkcode"),
            QStringList({"0002|李四|01|02", "0003|王五|02|-"}));
}

TEST_F(RosterImport, AFileWithoutTheNeededColumnsOrNotReadableIsSaid) {
  const QString path = workbook(dir, "x.xlsx", {"姓名", "电话"}, {{QString("李四"), QString("1")}});
  files.answer(path);
  win->btnImport->trigger();
  // The message lists every required column that is missing, in the order shown.
  EXPECT_EQ(msgs.lastText(),
            "文件中没有“员工姓名”、“部门”列，无法导入。第一行应是列标题，可先用“导出模板”得到正确的格式。");
  QFile bad(dir.filePath("bad.xlsx"));
  bad.open(QIODevice::WriteOnly);
  bad.write("not a workbook");
  bad.close();
  files.answer(bad.fileName());
  win->btnImport->trigger();
  EXPECT_EQ(msgs.lastText(), "无法导入“bad.xlsx”：文件不是可读的Excel工作簿(.xlsx)或CSV文件");
  // Neither failed file wrote anything; only the seeded employee remains.
  EXPECT_EQ(prog.scalar("select count(*) from worker").toInt(), 1);
}
