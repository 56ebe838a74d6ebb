/*
 * Checks the month's payment outputs made from a loaded salary sheet: the payment sheet printout
 * and its preview, the summary printout and workbook, the bank payment file as a workbook and as
 * CSV, payslip PDFs per employee, and the bank button of the salary window. PDFs and workbooks are
 * inspected from outside through pdfinfo, pdftotext and unzip. The helpers parse that output into
 * page size, page count, word boxes or an archive entry. Modal dialogs are driven from whenModal
 * callbacks registered before the call that opens them, and file and message boxes are answered by
 * FileDialog::Script and MsgBox::Recorder.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "ReportFixture.h"
#include "TestEnv.h"
#include "common/MyFun.h"
#include "payroll/GzBank.h"
#include "payroll/GzData.h"
#include "payroll/GzReports.h"
#include "payroll/GzSum.h"
#include "toolkit/FileDialog.h"
#include "toolkit/GridPrinter.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"
#include "toolkit/ReportEngine.h"

using namespace reports;

namespace {

// Runs an external tool and returns its standard output as UTF-8, waiting at most 30 seconds. A
// tool that produces nothing yields an empty string, which the parsers below treat as no match.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Width and height of the first page in points.
QSizeF pageBox(const QString& pdf) {
  // Reads the "Page size: W x H pts" line from pdfinfo and returns an empty QSizeF when the line
  // is not found.
  const auto m = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(run("pdfinfo", {pdf}));
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

int pageCount(const QString& pdf) {
  const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(run("pdfinfo", {pdf}));
  // Returns -1 when pdfinfo prints no Pages line.
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

struct Word {
  QString text;
  double height;
};
// Lists each word that pdftotext -bbox reports, with the height of its box, yMax - yMin, in
// points.
QList<Word> words(const QString& pdf) {
  QList<Word> out;
  static const QRegularExpression re(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re");
  auto it = re.globalMatch(run("pdftotext", {"-bbox", pdf, "-"}));
  while (it.hasNext()) {
    const auto m = it.next();
    out << Word{m.captured(3), m.captured(2).toDouble() - m.captured(1).toDouble()};
  }
  return out;
}

// Reads one member of a zip archive, such as an xlsx workbook, through unzip -p.
QString zipEntry(const QString& file, const QString& entry) { return run("unzip", {"-p", file, entry}); }

// The fixture month widened to 30 items: f5 .. f30 with values.
void thirtyItems(Workshop& w) {
  // Each new item i is numeric and is added to the item list, the gzdata columns and April 2010's
  // item copy; every row gets i × 100.25, e.g. f30 = 3007.50.
  for (int i = 5; i <= 30; ++i) {
    const QString f = "f" + QString::number(i);
    w.p.exec("insert into gzxm(xh,fname,xmname,ftype) values(:p1,:p2,:p3,0)", {i, f, QString("项目%1").arg(i)});
    w.p.exec(QString("alter table gzdata add %1 float default 0").arg(f));
    w.p.exec("insert into gzxm_m(xyear,xmonth,xh,fname,xmname,ftype) values(2010,4,:p1,:p2,:p3,0)",
             {i, f, QString("项目%1").arg(i)});
    w.p.exec(QString("update gzdata set %1=%2*100.25").arg(f).arg(i));
  }
}

// Opens the payment sheet preview and hands it to fn.
void withSheetPreview(DataGrid* grid, const std::function<void(QPrintPreviewDialog*)>& fn) {
  // The preview is found by object name, and closing it from the callback lets showPaymentSheet
  // return.
  bool shown = false;
  whenModal("GridPrintPreview", [&](QWidget* w) {
    shown = true;
    fn(qobject_cast<QPrintPreviewDialog*>(w));
    w->close();
  });
  GzReports::showPaymentSheet(nullptr, grid, 2010, 4);
  EXPECT_TRUE(shown);
}

// Prints what the preview shows into a PDF file.
void printPreview(QPrintPreviewDialog* dlg, const QString& pdf) {
  // Printing through the preview widget uses the printer as the preview last set it, so an
  // orientation chosen there reaches the PDF.
  dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
  dlg->printer()->setOutputFileName(pdf);
  dlg->findChild<QPrintPreviewWidget*>()->print();
}

// Matches the action by either label, so the lookup works whether or not a Chinese translation is
// loaded.
QAction* previewAction(QPrintPreviewDialog* dlg, const QString& chinese, const QString& english) {
  for (QAction* a : dlg->findChildren<QAction*>())
    if (a->text() == chinese || a->text() == english) return a;
  return nullptr;
}

}  // namespace

TEST(PaymentSheet, TotalsSignatureColumnAndTheLinesUnderTheTable) {
  Workshop w;
  SheetGrid sheet;
  sheet.load(2010, 4);
  const QString pdf = w.p.dir() + "sheet.pdf";
  ASSERT_TRUE(GzReports::writePaymentSheetPdf(&sheet.grid, 2010, 4, pdf));
  keepPages(pdf, "paymentsheet");
  const QString text = pdfText(pdf);
  double f1 = 0, f2 = 0, f3 = 0, f4 = 0;
  // Builds the expected totals over employees 1 to 30 from four values: 1000+n, 10.5n, n and their
  // sum. For example, f1 totals 30×1000 + 465 = 30465.00 and f2 totals 10.5 × 465 = 4882.50.
  for (int n = 1; n <= 30; ++n) f1 += 1000 + n, f2 += n * 10.5, f3 += n, f4 += 1000.0 + n + n * 10.5 + n;
  // The total line holds the sum of every item column, in column order.
  const QString totals = QString("合计\\s+%1\\s+%2\\s+%3\\s+%4")
                             .arg(QString::number(f1, 'f', 2), QString::number(f2, 'f', 2),
                                  QString::number(f3, 'f', 2), QString::number(f4, 'f', 2));
  EXPECT_TRUE(text.contains(QRegularExpression(totals))) << text.toStdString();
  EXPECT_TRUE(text.contains("签收"));
  EXPECT_TRUE(text.contains(QRegularExpression("制表：admin\\s+审核：_+\\s+日期：_+")));

  // Rows are tall enough to sign in: 8 mm between two employees' lines.
  QList<double> tops;
  // Captures the top edge of the words 员工001 to 员工003 from the word boxes.
  static const QRegularExpression re(R"re(yMin="([\d.]+)"[^>]*>员工0(0[1-3])</word>)re");
  auto it = re.globalMatch(run("pdftotext", {"-bbox", pdf, "-"}));
  while (it.hasNext()) tops << it.next().captured(1).toDouble();
  ASSERT_EQ(tops.size(), 3);  // 001, 003 in department 02 follow one another
  // 8 mm is 8/25.4×72 ≈ 22.68 pt, and half a point is allowed for rounding in the reported boxes.
  EXPECT_GE(tops[2] - tops[1], 8 / 25.4 * 72 - 0.5);
}

TEST(PaymentSheet, OrientationButtonsOfThePreviewChangeThePage) {
  Workshop w;
  SheetGrid narrow;
  narrow.load(2010, 4);
  const QString portraitPdf = w.p.dir() + "portrait.pdf", landscapePdf = w.p.dir() + "landscape.pdf";
  withSheetPreview(&narrow.grid, [&](QPrintPreviewDialog* dlg) {
    // Nine columns fit across a portrait page at full size.
    EXPECT_EQ(dlg->printer()->pageLayout().orientation(), QPageLayout::Portrait);
    QAction* landscape = previewAction(dlg, "横向", "Landscape");
    ASSERT_TRUE(landscape);
    landscape->trigger();
    printPreview(dlg, landscapePdf);
  });
  const QSizeF wide = pageBox(landscapePdf);
  EXPECT_GT(wide.width(), wide.height()) << wide.width() << "x" << wide.height();

  // Widening the month to 30 items makes the table too wide for a portrait page.
  thirtyItems(w);
  SheetGrid broad;
  broad.load(2010, 4);
  withSheetPreview(&broad.grid, [&](QPrintPreviewDialog* dlg) {
    // A table wider than a portrait page starts in landscape.
    EXPECT_EQ(dlg->printer()->pageLayout().orientation(), QPageLayout::Landscape);
    QAction* portrait = previewAction(dlg, "纵向", "Portrait");
    ASSERT_TRUE(portrait);
    portrait->trigger();
    printPreview(dlg, portraitPdf);
  });
  const QSizeF tall = pageBox(portraitPdf);
  EXPECT_LT(tall.width(), tall.height()) << tall.width() << "x" << tall.height();
}

TEST(PaymentSheet, ThirtyItemsNeverPrintBelowSevenPoints) {
  Workshop w;
  thirtyItems(w);
  SheetGrid sheet;
  sheet.load(2010, 4);
  const QString pdf = w.p.dir() + "wide.pdf";
  ASSERT_TRUE(GzReports::writePaymentSheetPdf(&sheet.grid, 2010, 4, pdf));
  keepPages(pdf, "paymentsheet30");
  const QSizeF page = pageBox(pdf);
  EXPECT_GT(page.width(), page.height());  // landscape prints it largest

  // The month line is 11 pt: its box gives the measure of every other word.
  const QList<Word> all = words(pdf);
  // Each word's size is scaled from its box height against the 11-point month line; e.g. a box
  // 0.64 times as tall reads as about 7 points.
  double monthHeight = 0;
  for (const Word& wd : all)
    if (wd.text.startsWith("工资月份")) monthHeight = wd.height;
  ASSERT_GT(monthHeight, 0);
  int table = 0;
  for (const Word& wd : all) {
    const double points = wd.height / monthHeight * 11;
    // The 0.05-point tolerance allows for rounding in the box coordinates.
    EXPECT_GE(points, GridPrinter::kMinPointSize - 0.05) << wd.text.toStdString();
    ++table;
  }
  // More than 600 words confirms the loop saw the table and not only the headings.
  EXPECT_GT(table, 30 * 20);

  // The columns go on in further page sets, each with the employee's code
  // and name; every item and the signature column are printed.
  const QStringList pages = pdfText(pdf).split('\f', Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 4);
  for (const QString& p : pages) {
    EXPECT_TRUE(p.contains("员工代码"));
    EXPECT_TRUE(p.contains("员工姓名"));
  }
  const QString text = pages.join("\n");
  for (int i = 5; i <= 30; ++i) EXPECT_TRUE(text.contains(QString("项目%1").arg(i))) << i;
  EXPECT_TRUE(text.contains("签收"));
  // 30 rows × 30 × 100.25 = 90225.00.
  EXPECT_TRUE(text.contains(QString::number(30 * 30 * 100.25, 'f', 2)));  // the total of 项目30
}

TEST(GzSum, TotalsInThePrintoutAndTheWorkbook) {
  Workshop w;
  auto* win = new TfrmGzSum;
  win->btnQuery->trigger();
  const QString pdf = w.p.dir() + "sum.pdf";
  ASSERT_TRUE(win->printToPdf(pdf));
  keepPages(pdf, "summary");
  // The summary totals equal the payment sheet's, 30465.00, 4882.50, 465.00 and 35812.50, followed
  // by a head count of 30.
  EXPECT_TRUE(pdfText(pdf).contains(QRegularExpression("合计\\s+30465.00\\s+4882.50\\s+465.00\\s+35812.50\\s+30")))
      << pdfText(pdf).toStdString();
  EXPECT_TRUE(pdfText(pdf).contains(QRegularExpression("生产一车间[^\\n]*\\s15\\n")));

  FileDialog::Script files;
  // The answered path has no extension, and the export writes sum.xlsx.
  files.answer(w.p.dir() + "sum");
  MsgBox::Recorder msgs;
  win->btnExport->trigger();
  ASSERT_EQ(files.calls.size(), 1);
  EXPECT_TRUE(files.calls[0].dir.endsWith("/工资汇总表-2010年4月.xlsx")) << files.calls[0].dir.toStdString();
  const QString book = w.p.dir() + "sum.xlsx";
  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_TRUE(msgs.lastText().contains(book));
  const QString strings = zipEntry(book, "xl/sharedStrings.xml");
  EXPECT_TRUE(strings.contains("工资汇总表　2010年4月"));
  EXPECT_TRUE(strings.contains("人数"));
  EXPECT_TRUE(strings.contains("合计"));
  EXPECT_TRUE(zipEntry(book, "xl/workbook.xml").contains("name=\"工资汇总表\""));
  // title, column titles, two departments, the total: E5 is 应发工资合计 of all.
  EXPECT_TRUE(zipEntry(book, "xl/worksheets/sheet1.xml").contains(QRegularExpression("<c r=\"E5\"[^>]*><v>35812.5</v>")));
  delete win;
}

// ---------------------------------------------------------------- bank file

namespace {
// The constructor edits the fixture before loading the sheet, so the grid the export reads already
// holds these three employees.
struct BankCase {
  Workshop w;
  SheetGrid sheet;
  BankCase() {
    // 001 has a 19-digit account and an 18-digit ID; 002 has no account;
    // 003 is paid nothing; everyone else is left out of the month.
    w.p.exec("delete from gzdata where wkcode>'003'");
    w.p.exec("update worker set bankacc='6222021234567890123',sfid='11010519491231002X' where wkcode='001'");
    // An account made of blanks counts as missing.
    w.p.exec("update worker set bankacc='  ',sfid='110105199001010011' where wkcode='002'");
    w.p.exec("update worker set bankacc='6222020000000000003' where wkcode='003'");
    w.p.exec("update gzdata set f4=0 where wkcode='003'");
    sheet.load(2010, 4);
  }
  // Runs the export through its dialog: the item and the format chosen with keys.
  QString exportAs(int format, const QString& name) {
    // The file dialog answer must be queued before exportFile, which asks for the path.
    FileDialog::Script files;
    files.answer(w.p.dir() + name);
    whenModal("TfrmGzBank", [&](QWidget* d) {
      auto* item = d->findChild<QComboBox*>("cboItem");
      auto* fmt = d->findChild<QComboBox*>("cboFormat");
      item->setFocus();
      while (item->currentText() != "应发工资合计") QTest::keyClick(item, Qt::Key_Down);
      fmt->setFocus();
      // Home followed by format presses of Down selects by position: 0 is the workbook, 1 the
      // UTF-8 CSV and 2 the GB18030 CSV.
      QTest::keyClick(fmt, Qt::Key_Home);
      for (int i = 0; i < format; ++i) QTest::keyClick(fmt, Qt::Key_Down);
      QTest::mouseClick(d->findChild<QPushButton*>("btnYes"), Qt::LeftButton);
    });
    GzBank::exportFile(nullptr, &sheet.grid, 2010, 4);
    EXPECT_EQ(files.calls.size(), 1);
    // Returns the path the file dialog proposed, or an empty string if it was never asked.
    return files.calls.isEmpty() ? QString() : files.calls[0].dir;
  }
};
}  // namespace

TEST(BankFile, WorkbookKeepsLongNumbersAsText) {
  BankCase c;
  MsgBox::Recorder msgs;
  const QString proposed = c.exportAs(0, "bank");
  EXPECT_TRUE(proposed.endsWith("/银行代发-2010年4月.xlsx")) << proposed.toStdString();
  // The chosen item is written to the settings for the next export.
  EXPECT_EQ(MyFun::readIni("Bank", "PayItem"), "f4");  // remembered
  const QString book = c.w.p.dir() + "bank.xlsx";
  ASSERT_TRUE(QFile::exists(book));
  const QString strings = zipEntry(book, "xl/sharedStrings.xml");
  const QString sheet = zipEntry(book, "xl/worksheets/sheet1.xml");
  // Account and ID are shared strings, exactly as typed, never numbers.
  QStringList shared;
  auto it = QRegularExpression("<t[^>]*>([^<]*)</t>").globalMatch(strings);
  while (it.hasNext()) shared << it.next().captured(1);
  // Finds a shared-string cell (t="s") and maps its index into the shared strings; gives an empty
  // string when the cell is missing or numeric.
  auto cellText = [&](const QString& ref) {
    const auto m = QRegularExpression("<c r=\"" + ref + "\"[^>]*t=\"s\"[^>]*><v>(\\d+)</v>").match(sheet);
    return m.hasMatch() ? shared.value(m.captured(1).toInt()) : QString();
  };
  EXPECT_EQ(cellText("A1"), "序号");
  EXPECT_EQ(cellText("B2"), "员工001");
  EXPECT_EQ(cellText("C2"), "6222021234567890123");
  EXPECT_EQ(cellText("D2"), "11010519491231002X");
  EXPECT_EQ(cellText("F2"), "2010年4月工资");
  // E2 is a number: 001's amount is 1000+1+10.5+1 = 1012.5.
  EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"E2\"[^>]*><v>1012.5</v>"))) << sheet.toStdString();
  EXPECT_EQ(cellText("A3"), "合计");  // the last line: count and total
  EXPECT_EQ(cellText("B3"), "共1人");
  EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"E3\"[^>]*><v>1012.5</v>")));
  // 002 and 003 get no line, so the total is on row 3 and nothing follows it.
  EXPECT_FALSE(sheet.contains("<row r=\"4\""));

  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_TRUE(msgs.lastText().contains(book));
  EXPECT_TRUE(msgs.lastText().contains("以下员工没有银行帐号，未写入代发文件：002 员工002")) << msgs.lastText().toStdString();
  EXPECT_FALSE(msgs.lastText().contains("003"));  // paid nothing: not missed
}

TEST(BankFile, CsvInUtf8WithBomOrGb18030) {
  BankCase c;
  const QString expected =
      "序号,姓名,银行帐号,身份证号,金额,备注\r\n"
      "1,员工001,6222021234567890123,11010519491231002X,1012.50,2010年4月工资\r\n"
      "合计,共1人,,,1012.50,\r\n";
  struct {
    int format;
    const char* name;
    QByteArray bytes;
  } cases[] = {{1, "utf8", "\xEF\xBB\xBF" + expected.toUtf8()}, {2, "gbk", QStringEncoder("GB18030").encode(expected)}};
  for (const auto& k : cases) {
    MsgBox::Recorder msgs;
    const QString proposed = c.exportAs(k.format, k.name);
    EXPECT_TRUE(proposed.endsWith("/银行代发-2010年4月.csv")) << proposed.toStdString();
    QFile f(c.w.p.dir() + k.name + ".csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << k.name;
    EXPECT_EQ(f.readAll(), k.bytes) << k.name;
    // The written file must not be readable by group or others.
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << k.name;
    EXPECT_TRUE(msgs.lastText().contains("以下员工没有银行帐号，未写入代发文件：002 员工002"));
  }
  // The format chosen last, the GB18030 CSV, is remembered.
  EXPECT_EQ(MyFun::readIni("Bank", "Format"), "2");
  // "姓名" in GB18030 is D0D5 C3FB: the bytes a bank portal expects.
  EXPECT_TRUE(cases[1].bytes.contains("\xD0\xD5\xC3\xFB"));
}

// ---------------------------------------------------------------- one PDF per slip

TEST(Payslips, SplitExportWritesOneSlipPerEmployee) {
  Workshop w;
  // Only employees 001 to 004 keep April rows, so four slips are expected.
  w.p.exec("delete from gzdata where wkcode>'004'");
  SheetGrid sheet;
  sheet.load(2010, 4);
  QTemporaryDir out;
  FileDialog::Script files;
  // The split export asks for a folder, which is answered with a temporary directory.
  files.answer(out.path());
  MsgBox::Recorder msgs;
  whenModal("ReportPreview", [&](QWidget* d) {
    EXPECT_EQ(qobject_cast<ReportPreview*>(d)->engine()->documentName(), "工资条-2010年4月.pdf");  // 保存PDF proposes it
    ASSERT_TRUE(d->findChild<QAction*>("actSplitPdf"));
    EXPECT_EQ(d->findChild<QAction*>("actSplitPdf")->text(), "分人导出");
    d->findChild<QAction*>("actSplitPdf")->trigger();
    d->findChild<QAction*>("actClose")->trigger();
  });
  GzReports::showPayslips(nullptr, &sheet.grid, 2010, 4);
  ASSERT_EQ(files.calls.size(), 1);
  EXPECT_EQ(files.calls[0].kind, "folder");

  const QStringList made = QDir(out.path()).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(made, (QStringList{"001-员工001-2010年4月工资条.pdf", "002-员工002-2010年4月工资条.pdf",
                               "003-员工003-2010年4月工资条.pdf", "004-员工004-2010年4月工资条.pdf"}));
  for (const QString& name : made) {
    const QString pdf = out.filePath(name);
    // Each file name starts with the three-digit employee code.
    const QString code = name.left(3);
    EXPECT_EQ(pageCount(pdf), 1) << name.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_EQ(text.count("工资条"), 1) << name.toStdString();  // one slip
    EXPECT_TRUE(text.contains("员工" + code));                  // its own employee
    EXPECT_EQ(text.count("员工0"), 2);                           // title line and the name cell
  }
  keepPages(out.filePath(made.value(0)), "oneslip");
  ASSERT_EQ(msgs.shown.size(), 1);
  // One message reports the number of files written.
  EXPECT_TRUE(msgs.lastText().contains("共 4 个文件")) << msgs.lastText().toStdString();
}

// ---------------------------------------------------------------- the salary window

TEST(BankFile, ButtonOfTheSalaryWindowInEntryAndPaymentModes) {
  Workshop w;
  // Every employee gets an account ending in their own code, so no one is left out.
  w.p.exec("update worker set bankacc='62220200000000'||wkcode");
  // Opens the salary window in the given mode on April 2010 and loads it; the unique_ptr closes
  // the window when the caller drops it.
  auto open = [](int mode) {
    auto win = std::make_unique<TfrmGzData>();
    win->setMode(mode);
    win->show();
    win->monthPicker()->setYearMonth(2010, 4);
    win->ownToolBar()->findChild<QToolButton*>("btnLoad")->click();
    return win;
  };
  // Mode 1 shows payslips and has no bank button; its temporary window is destroyed at the end of
  // this statement.
  EXPECT_FALSE(open(1)->ownToolBar()->findChild<QAction*>("btnBank"));  // payslips: none
  for (int mode : {0, 2}) {
    auto win = open(mode);
    QToolButton* bank = win->ownToolBar()->findChild<QToolButton*>("btnBank");
    ASSERT_TRUE(bank) << mode;
    EXPECT_EQ(bank->text(), "代发文件");
    FileDialog::Script files;
    const QString path = w.p.dir() + QString("mode%1.csv").arg(mode);
    files.answer(path);
    MsgBox::Recorder msgs;
    // Screenshots are saved only when QH_REPORT_PNG names a folder.
    if (!qEnvironmentVariable("QH_REPORT_PNG").isEmpty())
      win->ownToolBar()->grab().save(qEnvironmentVariable("QH_REPORT_PNG") + QString("/toolbar%1.png").arg(mode));
    whenModal("TfrmGzBank", [](QWidget* d) {
      if (!qEnvironmentVariable("QH_REPORT_PNG").isEmpty())
        d->grab().save(qEnvironmentVariable("QH_REPORT_PNG") + "/bankdialog.png");
      auto* item = d->findChild<QComboBox*>("cboItem");
      item->setFocus();
      QTest::keyClick(item, Qt::Key_End);  // 应发工资合计
      auto* fmt = d->findChild<QComboBox*>("cboFormat");
      fmt->setFocus();
      QTest::keyClick(fmt, Qt::Key_End);  // CSV in GB18030
      QTest::mouseClick(d->findChild<QPushButton*>("btnYes"), Qt::LeftButton);
    });
    bank->click();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << mode;
    const QString text = QStringDecoder("GB18030").decode(f.readAll());
    EXPECT_EQ(text.count("\r\n"), 32);  // titles, 30 employees, the total
    EXPECT_TRUE(text.contains("1,员工002,62220200000000002,,1025.00,2010年4月工资\r\n")) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains("合计,共30人,,,35812.50,"));
    EXPECT_TRUE(msgs.lastText().startsWith("已导出到：")) << msgs.lastText().toStdString();

    // The grid's own export names what it holds.
    files.answer(QString());
    win->ownToolBar()->findChild<QToolButton*>("btnExport")->click();
    ASSERT_EQ(files.calls.size(), 2);
    EXPECT_TRUE(files.calls[1].dir.endsWith(mode == 2 ? "/工资发放表-2010年4月.xlsx" : "/工资数据-2010年4月.xlsx"))
        << files.calls[1].dir.toStdString();
    EXPECT_EQ(files.calls[1].filter, "Excel 工作簿 (*.xlsx)");
  }

  // The second operator gets the refusal message from the bank button, and no file dialog is
  // opened.
  w.p.exec("insert into operator(operno,opername,pwd) values('02','小王','')");
  w.p.login("小王", "02");
  auto win = open(2);
  FileDialog::Script files;
  MsgBox::Recorder msgs;
  win->ownToolBar()->findChild<QToolButton*>("btnBank")->click();
  EXPECT_EQ(msgs.texts(), QStringList{"本功能无操作权限"});
  EXPECT_TRUE(files.calls.isEmpty());
}
