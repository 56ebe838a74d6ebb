/*
 * Runs ImportFile::read on xlsx workbooks written by libxlsxwriter or packed by hand with libzip,
 * on CSV in several encodings, and on files it must refuse, then checks the value conversions and
 * CodeLookup. Each read fills an ImportTable, and useTitles is called with some expected titles
 * before titles, rows, lines, cell and column are checked. lines holds the 1-based sheet or text
 * line each kept row came from, and blank rows are dropped. writeWorkbook is checked by reading
 * its own output back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <xlsxwriter.h>
#include <zip.h>

#include "toolkit/ImportFile.h"

namespace {

// Every text comparison goes through ImportFile::text, the importer's own rendering of a cell.
QString str(const QVariant& v) { return ImportFile::text(v); }

// The row index counts kept rows, not sheet lines.
QStringList rowTexts(const ImportTable& t, int row) {
  QStringList out;
  for (const QVariant& v : t.rows[row]) out << str(v);
  return out;
}

// A workbook packed by hand, as other programs write it: inline strings,
// date styles, a custom date format, rows without references.
void writeZip(const QString& path, const QList<std::pair<const char*, QByteArray>>& parts) {
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, data] : parts) {
    // zip_source_buffer is given freep = 1, so libzip frees the buffer itself; the malloc copy
    // gives it memory apart from the QByteArray.
    auto* copy = static_cast<char*>(malloc(size_t(data.size())));
    memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
    ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
  }
  // libzip writes the entries to disk only when zip_close succeeds.
  ASSERT_EQ(zip_close(z), 0);
}

// A bare content-types part: with only this part, the reader gives the no-sheet message rather
// than the unreadable-file one.
const QByteArray kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";

// The first listed sheet, 名册, is the one expected to be read, reached through its r:id; date1904
// moves the base that day serials count from, and the hand-packed test runs both ways.
QByteArray workbookXml(bool date1904) {
  return QByteArray(R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)") +
         (date1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>") +
         R"(<sheets><sheet name="名册" sheetId="1" r:id="rId7"/><sheet name="其他" sheetId="2" r:id="rId8"/></sheets></workbook>)";
}

// The relationships come in the reverse order of the sheets, and one target is absolute while the
// other is relative to xl/. The first sheet must therefore be found by Id and not by position.
// other.xml holds a single 错 cell, which would show up if the wrong sheet were read.
const QByteArray kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId8" Type="worksheet" Target="worksheets/other.xml"/>)"
    R"(<Relationship Id="rId7" Type="worksheet" Target="/xl/worksheets/first.xml"/></Relationships>)";

// style 0 general, 1 a built-in date, 2 a custom Chinese date, 3 a time only, 4 a number with "d" in quotes
const QByteArray kStyles =
    R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>)"
    R"(<numFmt numFmtId="165" formatCode="h:mm"/><numFmt numFmtId="166" formatCode="0.00&quot;d&quot;"/></numFmts>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>)"
    R"(<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/></cellXfs></styleSheet>)";

// Sheet row 3 is absent and the last row has no r attribute, so it is taken as the row after 4,
// and its unreferenced cells fill from column A. The cells cover rich-text runs, a phonetic rPh
// run, and the t="str", t="b" and t="d" types.
const QByteArray kSheet =
    R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
    R"(<row r="1"><c r="A1" t="inlineStr"><is><t>员工代码</t></is></c><c r="B1" t="inlineStr"><is><r><t>员工</t></r><r><t>姓名</t></r></is></c>)"
    R"(<c r="C1" t="inlineStr"><is><t>入职日期</t></is></c><c r="D1" t="inlineStr"><is><t>数量</t></is></c></row>)"
    R"(<row r="2"><c r="A2" t="inlineStr"><is><t>0001</t></is></c><c r="B2" t="inlineStr"><is><t>张三</t><rPh><t>ちょう</t></rPh></is></c>)"
    R"(<c r="C2" s="1"><v>45000</v></c><c r="D2" s="3"><v>0.5</v></c></row>)"
    R"(<row r="4"><c r="A4" t="str"><v>0002</v></c><c r="C4" s="2"><v>40284.75</v></c><c r="D4" s="4"><v>12.5</v></c></row>)"
    R"(<row><c t="inlineStr"><is><t>0003</t></is></c><c t="b"><v>1</v></c><c t="d"><v>2026-03-05T00:00:00</v></c></row>)"
    R"(</sheetData></worksheet>)";

}  // namespace

TEST(ImportFile, ReadsAWorkbookWrittenByLibxlsxwriter) {
  QTemporaryDir dir;
  const QString path = dir.filePath("名册.xlsx");
  lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "第一");
  lxw_worksheet* second = workbook_add_worksheet(wb, "第二");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd");
  // a heading above the titles, as exported workbooks carry
  worksheet_write_string(ws, 0, 0, "员工名册 2026年3月", nullptr);
  const char* titles[] = {"员工代码", "员工姓名", "入职日期", "数量", "备注"};
  for (int c = 0; c < 5; ++c) worksheet_write_string(ws, 1, lxw_col_t(c), titles[c], nullptr);
  worksheet_write_string(ws, 2, 0, "0012", nullptr);
  worksheet_write_string(ws, 2, 1, "李四", nullptr);
  lxw_datetime d = {2026, 3, 5, 0, 0, 0};
  worksheet_write_datetime(ws, 2, 2, &d, date);
  worksheet_write_number(ws, 2, 3, 12.5, nullptr);
  // a blank row, then a row whose middle cells are empty
  worksheet_write_number(ws, 4, 0, 13, nullptr);
  worksheet_write_string(ws, 4, 4, "夜班, \"加急\"", nullptr);
  worksheet_write_string(second, 0, 0, "不读", nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

  ImportTable t;
  QString why;
  ASSERT_TRUE(ImportFile::read(path, &t, &why)) << why.toStdString();
  t.useTitles({"员工代码", "员工姓名"});
  EXPECT_EQ(t.titles, QStringList({"员工代码", "员工姓名", "入职日期", "数量", "备注"}));
  ASSERT_EQ(t.rows.size(), 2);
  EXPECT_EQ(t.lines, QVector<int>({3, 5}));
  EXPECT_EQ(t.cell(0, 0).toString(), "0012");
  EXPECT_EQ(t.cell(0, 2).toDate(), QDate(2026, 3, 5));
  EXPECT_EQ(t.cell(0, 3).toDouble(), 12.5);
  EXPECT_EQ(str(t.cell(1, 0)), "13");
  // The cells between the number and the remark were never written, so they read as an invalid
  // QVariant.
  EXPECT_FALSE(t.cell(1, 1).isValid());
  EXPECT_EQ(str(t.cell(1, 4)), "夜班, \"加急\"");
  // A query with extra inner spaces still finds its title, since 备  注 matches 备注; an unknown title
  // gives -1.
  EXPECT_EQ(t.column("备  注"), 4);
  EXPECT_EQ(t.column("部门"), -1);
}

TEST(ImportFile, ReadsAHandPackedWorkbookWithInlineStringsAndDates) {
  for (bool date1904 : {false, true}) {
    QTemporaryDir dir;
    const QString path = dir.filePath("hand.xlsx");
    writeZip(path, {{"[Content_Types].xml", kContentTypes},
                    {"xl/workbook.xml", workbookXml(date1904)},
                    {"xl/_rels/workbook.xml.rels", kRels},
                    {"xl/styles.xml", kStyles},
                    {"xl/worksheets/other.xml", "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>错</t></is></c></row></sheetData></worksheet>"},
                    {"xl/worksheets/first.xml", kSheet}});
    ImportTable t;
    QString why;
    ASSERT_TRUE(ImportFile::read(path, &t, &why)) << why.toStdString();
    t.useTitles({"员工代码"});
    EXPECT_EQ(t.titles, QStringList({"员工代码", "员工姓名", "入职日期", "数量"}));
    ASSERT_EQ(t.rows.size(), 3);
    EXPECT_EQ(t.lines, QVector<int>({2, 4, 5}));
    EXPECT_EQ(rowTexts(t, 0).mid(0, 2), QStringList({"0001", "张三"}));  // phonetic run left out
    // Worked check: 1899-12-30 plus 45000 days is 2023-03-15. With date1904, the same serial lands
    // 1462 days later.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    EXPECT_EQ(t.cell(0, 2).toDate(), base.addDays(45000));
    if (!date1904) {
      EXPECT_EQ(t.cell(0, 2).toDate(), QDate(2023, 3, 15));
    }
    EXPECT_EQ(t.cell(0, 3).toDouble(), 0.5);  // a time format is no date
    EXPECT_EQ(t.cell(1, 0).toString(), "0002");
    EXPECT_EQ(t.cell(1, 2).toDate(), base.addDays(40284));  // the time of day dropped
    EXPECT_EQ(t.cell(1, 3).toDouble(), 12.5);  // a quoted "d" does not make a date
    // The boolean reads as TRUE, and the t="d" timestamp reads as its date alone.
    EXPECT_EQ(rowTexts(t, 2), QStringList({"0003", "TRUE", "2026-03-05"}));
  }
}

TEST(ImportFile, ReadsCsvInEveryEncodingWithQuotedCommasQuotesAndLineBreaks) {
  const QString text = QStringLiteral(
      "员工代码,员工姓名,备注\r\n"
      "0001,张三,\"夜班, 加急\"\r\n"
      "\r\n"
      "0002,\"李\"\"四\"\"\",\"第一行\n第二行\"\r\n"
      "0003,王五,");
  // These are GB18030 bytes with no BOM, and read is given no hint of the encoding.
  QStringEncoder gb("GB18030");
  const QByteArray gbBytes = gb.encode(text);
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"UTF-8", text.toUtf8()},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8()},
      {"GB18030", gbBytes},
      {"tab separated", QStringLiteral("员工代码\t员工姓名\t备注\r\n"
                                       "0001\t张三\t\"夜班, 加急\"\r\n"
                                       "\r\n"
                                       "0002\t\"李\"\"四\"\"\"\t\"第一行\n第二行\"\r\n"
                                       "0003\t王五\t")
                            .toUtf8()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    QFile f(dir.filePath("data.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    ImportTable t;
    QString why;
    ASSERT_TRUE(ImportFile::read(f.fileName(), &t, &why)) << why.toStdString();
    t.useTitles({"员工代码"});
    EXPECT_EQ(t.titles, QStringList({"员工代码", "员工姓名", "备注"}));
    ASSERT_EQ(t.rows.size(), 3);
    EXPECT_EQ(rowTexts(t, 0), QStringList({"0001", "张三", "夜班, 加急"}));
    EXPECT_EQ(rowTexts(t, 1), QStringList({"0002", "李\"四\"", "第一行\n第二行"}));
    // The trailing separator leaves the third field empty, so only the first two fields are
    // compared.
    EXPECT_EQ(rowTexts(t, 2).mid(0, 2), QStringList({"0003", "王五"}));
    EXPECT_EQ(t.lines, QVector<int>({2, 4, 6}));
  }
}

TEST(ImportFile, SaysInChineseWhatItCannotRead) {
  QTemporaryDir dir;
  auto file = [&](const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
  };
  // Each case pairs a file with a phrase the reason must contain: a missing file, plain text under
  // an xlsx name, 200 filler bytes after a four-byte header, an .xls file expected to be called
  // old Excel, a CSV holding a NUL byte, and an empty CSV.
  struct Case {
    QString path;
    QString says;
  } cases[] = {
      {dir.filePath("none.xlsx"), "无法打开文件"},
      {file("text.xlsx", "员工代码,员工姓名"), "不是可读的Excel工作簿"},
      {file("broken.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x')), "不是可读的Excel工作簿"},
      {file("old.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(100, '\0')), "旧版Excel"},
      {file("binary.csv", QByteArray("a,b\0c", 5)), "不是可读的Excel工作簿"},
      {file("empty.csv", ""), "没有数据"},
  };
  for (const Case& c : cases) {
    ImportTable t;
    QString why;
    EXPECT_FALSE(ImportFile::read(c.path, &t, &why)) << c.path.toStdString();
    EXPECT_TRUE(why.contains(c.says)) << why.toStdString();
  }
  // a zip that is a workbook without a readable sheet
  const QString noSheet = dir.filePath("nosheet.xlsx");
  // This archive opens as a zip but holds no workbook, and it gets its own exact message.
  writeZip(noSheet, {{"[Content_Types].xml", kContentTypes}});
  ImportTable t;
  QString why;
  EXPECT_FALSE(ImportFile::read(noSheet, &t, &why));
  EXPECT_EQ(why, "工作簿中没有可读的工作表");
}

TEST(ImportFile, DatesNumbersAndCutCodes) {
  ImportTable t;
  struct DateCase {
    QVariant cell;
    QDate want;
  } dates[] = {
      {QDate(2026, 3, 5), QDate(2026, 3, 5)},
      {46086.0, QDate(2026, 3, 5)},
      {"2026-03-05", QDate(2026, 3, 5)},
      {"2026/3/5", QDate(2026, 3, 5)},
      {"2026.3.5", QDate(2026, 3, 5)},
      {"2026年3月5日", QDate(2026, 3, 5)},
      {"20260305", QDate(2026, 3, 5)},
      {20260305.0, QDate(2026, 3, 5)},
      {"2026-03-05 08:30", QDate(2026, 3, 5)},
      {"2026-02-30", QDate()},
      {"三月五日", QDate()},
      {"", QDate()},
  };
  // 46086.0 is a day serial, and 1899-12-30 plus 46086 days is 2026-03-05. 20260305.0, by
  // contrast, is read as the digits yyyymmdd, and impossible or wordy dates are refused.
  for (const DateCase& c : dates) {
    QDate got;
    EXPECT_EQ(t.toDate(c.cell, &got), c.want.isValid()) << str(c.cell).toStdString();
    EXPECT_EQ(got, c.want) << str(c.cell).toStdString();
  }
  double n = 0;
  EXPECT_TRUE(ImportFile::toNumber(QString("1,000.5"), &n));
  EXPECT_EQ(n, 1000.5);
  EXPECT_TRUE(ImportFile::toNumber(QString(" -3 "), &n));
  EXPECT_EQ(n, -3);
  // Thousands separators must group three digits, so 1,00 is refused.
  EXPECT_FALSE(ImportFile::toNumber(QString("1,00"), &n));
  EXPECT_FALSE(ImportFile::toNumber(QString("abc"), &n));
  EXPECT_FALSE(ImportFile::toNumber(QVariant(), &n));
  // The 18-digit identifier stored as a double prints in exponent form with 15 significant digits,
  // and isCutNumber flags it. The same digits as text, or the 11-digit number that prints in full,
  // are not flagged.
  EXPECT_EQ(str(110101199001011234.0), "1.10101199001011e+17");
  EXPECT_TRUE(ImportFile::isCutNumber(110101199001011234.0));
  EXPECT_FALSE(ImportFile::isCutNumber(QString("110101199001011234")));
  EXPECT_FALSE(ImportFile::isCutNumber(13800138000.0));
  EXPECT_EQ(str(13800138000.0), "13800138000");
}

TEST(ImportFile, LookupByCodeNameOrBracketsAndByTheValueOfACutCode) {
  CodeLookup l;
  l.add("01", "一车间");
  l.add("02", "二车间");
  l.add("0012", "包装");
  l.add("A1", "包装");
  QString code;
  // Text is matched as a code, as a name, or as a bracketed [code]name entry. A number equal to a
  // code's value also matches, so 2 finds 02 and 12 finds 0012. A name shared by two codes is
  // Ambiguous. code is reused across cases, so Ambiguous and Unknown must leave it empty.
  struct Case {
    QString text;
    CodeLookup::Result result;
    QString code;
  } cases[] = {
      {"01", CodeLookup::Found, "01"},         {"二车间", CodeLookup::Found, "02"},
      {"[01]一车间", CodeLookup::Found, "01"}, {"[02]", CodeLookup::Found, "02"},
      {"2", CodeLookup::Found, "02"},          {"12", CodeLookup::Found, "0012"},
      {"包装", CodeLookup::Ambiguous, ""},     {"[09]九车间", CodeLookup::Unknown, ""},
      {"", CodeLookup::Unknown, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(l.find(c.text, &code), c.result) << c.text.toStdString();
    EXPECT_EQ(code, c.code) << c.text.toStdString();
  }
  // entry() gives the bracketed form that find() accepts back.
  EXPECT_EQ(l.entry("02"), "[02]二车间");
}

TEST(ImportFile, AWrittenWorkbookReadsBackAsWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.xlsx");
  // A file already at the path must be replaced, and no .tmp file may be left beside it.
  QFile old(path);
  old.open(QIODevice::WriteOnly);
  old.write("old");
  old.close();
  QString why;
  ASSERT_TRUE(ImportFile::writeWorkbook(path, {"员工代码", "入职日期", "数量", "原因"},
                                        {{QString("0007"), QDate(2026, 3, 5), 2.5, QString("部门“[09]”不存在")},
                                         {QString("0008"), QVariant(), QVariant(), QString()}},
                                        &why))
      << why.toStdString();
  ImportTable t;
  ASSERT_TRUE(ImportFile::read(path, &t, &why)) << why.toStdString();
  t.useTitles({"员工代码"});
  ASSERT_EQ(t.rows.size(), 2);
  EXPECT_EQ(t.cell(0, 0).toString(), "0007");
  EXPECT_EQ(t.cell(0, 1).toDate(), QDate(2026, 3, 5));
  EXPECT_EQ(t.cell(0, 2).toDouble(), 2.5);
  EXPECT_EQ(t.cell(0, 3).toString(), "部门“[09]”不存在");
  EXPECT_EQ(str(t.cell(1, 0)), "0008");
  EXPECT_FALSE(QFile::exists(path + ".tmp"));
}
