/*
 * Reads an import file into an ImportTable: read checks the first bytes and hands zip-style files
 * to readXlsx and other files to readCsv, refusing the old Excel format. Both paths pass rows
 * through addRow, which drops trailing empty cells and blank rows and stores each kept row with
 * its line or sheet row number in raw and rawLines. useTitles then picks the title row and fills
 * titles, rows and lines, which the column, cell and toDate lookups read. writeWorkbook writes
 * titles and rows through replaceFile, and CodeLookup resolves a typed code, name or number to a
 * known code.
 */
#include "toolkit/ImportFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <zip.h>

#include "toolkit/FileDialog.h"
#include "toolkit/Workbook.h"

namespace {

// Import tables have a few dozen columns; a cell far to the right is not
// data but a damaged or hostile file.
constexpr int kMaxColumns = 1024;
// Larger parts of a workbook are refused rather than unpacked.
constexpr qint64 kMaxPartSize = 256LL * 1024 * 1024;

const QString kNotReadable = QStringLiteral("文件不是可读的Excel工作簿(.xlsx)或CSV文件");

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

bool blankRow(const QVector<QVariant>& row) {
  for (const QVariant& v : row)
    if (!ImportFile::text(v).isEmpty()) return false;
  return true;
}

void addRow(ImportTable* t, QVector<QVariant> row, int line) {
  while (!row.isEmpty() && !row.last().isValid()) row.removeLast();
  if (blankRow(row)) return;
  // raw and rawLines stay the same length, index for index.
  t->raw.append(std::move(row));
  t->rawLines.append(line);
}

// ---------------------------------------------------------------- CSV

QString decode(const QByteArray& bytes, bool* ok) {
  *ok = true;
  // With this leading marker the rest is decoded as UTF-8 without error checking; with the
  // two-byte markers, as UTF-16 in the order the code picks.
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    QString s = d.decode(bytes.mid(2));
    *ok = !d.hasError();
    return s;
  }
  // Without a marker a zero byte means the file is not text, so it is refused before decoding.
  if (bytes.contains('\0')) {
    *ok = false;
    return {};
  }
  // Stateless UTF-8 first; only an error there tries GB18030, and a GB18030 error or a missing
  // codec makes the file unreadable.
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString s = utf8.decode(bytes);
  if (!utf8.hasError()) return s;
  QStringDecoder gb("GB18030");
  s = gb.decode(bytes);
  *ok = gb.isValid() && !gb.hasError();
  return s;
}

// Comma or tab, whichever the first line (outside quotes) has more of.
QChar delimiterOf(const QString& s) {
  // Example: a first line a,b<TAB>c,d has two commas and one tab, so ',' is chosen; a tie also
  // gives ','. Separators inside quotes are not counted.
  int commas = 0, tabs = 0;
  bool quoted = false;
  for (QChar c : s) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    if (c == ',') ++commas;
    if (c == '\t') ++tabs;
  }
  return tabs > commas ? QChar('\t') : QChar(',');
}

void parseCsv(const QString& s, ImportTable* t) {
  const QChar sep = delimiterOf(s);
  QVector<QVariant> row;
  QString field;
  bool quoted = false, wasQuoted = false;
  int line = 1, rowLine = 1;
  // An empty field becomes an invalid QVariant, like an empty xlsx cell; a quoted "" is empty too.
  auto endField = [&] {
    row.append(field.isEmpty() ? QVariant() : QVariant(field));
    field.clear();
    wasQuoted = false;
  };
  auto endRow = [&] {
    endField();
    addRow(t, std::move(row), rowLine);
    row = {};
  };
  const int n = s.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = s[i];
    if (quoted) {
      if (c == '"') {
        // A doubled quote is one literal quote; a single one ends the quoted part, and later
        // characters still join the field.
        if (i + 1 < n && s[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // Newlines inside quotes stay in the field but advance line, so later rows keep their file
        // line numbers.
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field only at its start, after discarding leading spaces, and only
    // once; elsewhere it is ordinary, so ab"c stays ab"c.
    if (c == '"' && field.trimmed().isEmpty() && !wasQuoted) {
      field.clear();
      quoted = wasQuoted = true;
    } else if (c == sep) {
      endField();
    } else if (c == '\r' || c == '\n') {
      // CR LF ends one row, not two; a lone CR also ends a row.
      if (c == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
      endRow();
      rowLine = ++line;
    } else {
      field += c;
    }
  }
  // The last row is kept without a closing newline; an unclosed quote keeps everything after it in
  // one field.
  if (!field.isEmpty() || wasQuoted || !row.isEmpty()) endRow();
}

// ---------------------------------------------------------------- xlsx

class Zip {
 public:
  explicit Zip(const QString& path) {
    int err = 0;
    za_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
  }
  ~Zip() {
    if (za_) zip_discard(za_);
  }
  bool isOpen() const { return za_ != nullptr; }
  bool has(const QString& name) const { return za_ && zip_name_locate(za_, name.toUtf8().constData(), 0) >= 0; }
  // The part's bytes; false when it is missing, too large or damaged.
  bool read(const QString& name, QByteArray* out) const {
    out->clear();
    zip_file_t* f = zip_fopen(za_, name.toUtf8().constData(), 0);
    if (!f) return false;
    char buf[65536];
    zip_int64_t n;
    bool ok = true;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
      // Stops as soon as the part would pass kMaxPartSize, so a part that expands hugely is
      // refused rather than held in memory.
      if (out->size() + n > kMaxPartSize) {
        ok = false;
        break;
      }
      out->append(buf, int(n));
    }
    // A negative count from zip_fread is a read or decompression error.
    if (n < 0) ok = false;
    zip_fclose(f);
    return ok;
  }

 private:
  zip_t* za_ = nullptr;
};

// Matches the attribute's local name, so a namespaced r:id is found as "id".
QString attr(const QXmlStreamReader& x, const char* name) {
  for (const QXmlStreamAttribute& a : x.attributes())
    if (a.name() == QLatin1String(name)) return a.value().toString();
  return {};
}

// Texts of <si> entries; phonetic runs (<rPh>) are not part of the text.
QStringList sharedStrings(const QByteArray& xml) {
  QStringList out;
  QXmlStreamReader x(xml);
  QString current;
  bool inSi = false;
  // skip counts open <rPh> elements, so <t> text inside them is left out, nested or not.
  int skip = 0;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      if (x.name() == QLatin1String("si")) {
        inSi = true;
        current.clear();
      } else if (x.name() == QLatin1String("rPh")) {
        ++skip;
      } else if (inSi && !skip && x.name() == QLatin1String("t")) {
        // Rich-text runs each hold a <t>, so their texts join into one string.
        current += x.readElementText();
      }
    } else if (x.isEndElement()) {
      if (x.name() == QLatin1String("si")) {
        // Each <si> adds one entry, even an empty one, so indexes stay aligned with the "s" values
        // of cells.
        out << current;
        inSi = false;
      } else if (x.name() == QLatin1String("rPh")) {
        --skip;
      }
    }
  }
  return out;
}

bool isDateFormatCode(QString code) {
  // Quoted literals, bracketed sections, escaped characters and _ or * padding are removed first;
  // then "yyyy-mm-dd" counts as a date and "0.00" does not.
  code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.|_.|\\*.")));
  code = code.toLower();
  return code.contains('y') || code.contains('d') || code.contains(QChar(0x5E74)) ||  // 年
         code.contains(QChar(0x6708)) || code.contains(QChar(0x65E5));              // 月 日
}

bool isBuiltinDate(int id) {
  return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
         (id >= 50 && id <= 58);
}

// For each cell style (the "s" of a cell): does it show a date?
QVector<bool> dateStyles(const QByteArray& xml) {
  // The workbook's own formats by id override the built-in list for the same id.
  QHash<int, bool> custom;
  QVector<bool> styles;
  QXmlStreamReader x(xml);
  bool inCellXfs = false;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      if (x.name() == QLatin1String("numFmt")) {
        custom.insert(attr(x, "numFmtId").toInt(), isDateFormatCode(attr(x, "formatCode")));
      } else if (x.name() == QLatin1String("cellXfs")) {
        inCellXfs = true;
      } else if (inCellXfs && x.name() == QLatin1String("xf")) {
        int id = attr(x, "numFmtId").toInt();
        // One entry per <xf> of cellXfs, in order, so a cell's s attribute indexes it directly.
        styles << (custom.contains(id) ? custom.value(id) : isBuiltinDate(id));
      }
    } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
      inCellXfs = false;
    }
  }
  return styles;
}

// The part that holds the first sheet of the workbook, and the date system.
QString firstSheet(const Zip& zip, bool* date1904) {
  QByteArray wb, rels;
  QString relId;
  // date1904 comes from workbookPr and the id from the first <sheet>; any gap falls back to
  // sheet1.xml below.
  if (zip.read("xl/workbook.xml", &wb)) {
    QXmlStreamReader x(wb);
    while (!x.atEnd()) {
      x.readNext();
      if (!x.isStartElement()) continue;
      if (x.name() == QLatin1String("workbookPr")) {
        QString v = attr(x, "date1904");
        *date1904 = v == QLatin1String("1") || v == QLatin1String("true");
      } else if (x.name() == QLatin1String("sheet") && relId.isEmpty()) {
        relId = attr(x, "id");
      }
    }
  }
  if (!relId.isEmpty() && zip.read("xl/_rels/workbook.xml.rels", &rels)) {
    QXmlStreamReader x(rels);
    while (!x.atEnd()) {
      x.readNext();
      if (x.isStartElement() && x.name() == QLatin1String("Relationship") && attr(x, "Id") == relId) {
        QString target = attr(x, "Target");
        // An absolute target is taken from the package root; a relative one is resolved under xl/,
        // so worksheets/a.xml gives xl/worksheets/a.xml.
        if (target.startsWith('/')) return target.mid(1);
        return "xl/" + target;
      }
    }
  }
  return QStringLiteral("xl/worksheets/sheet1.xml");
}

// "BC12" -> column 54 (0-based); -1 when the reference has no letters.
int columnOf(QStringView ref) {
  int col = 0, letters = 0;
  for (QChar c : ref) {
    if (c >= 'A' && c <= 'Z') {
      // Letters count from A=1 to Z=26, so AA = 1*26 + 1 = 27, column 26; more than three letters
      // or a lowercase start gives -1.
      col = col * 26 + (c.unicode() - 'A' + 1);
      if (++letters > 3) return -1;
    } else {
      break;
    }
  }
  return letters ? col - 1 : -1;
}

QDate serialDate(double serial, bool date1904) {
  // The time of day is dropped by floor.
  if (!std::isfinite(serial)) return {};
  qint64 days = qint64(std::floor(serial));
  // In the 1904 system serial 0 is 1 January 1904; no range is checked.
  if (date1904) return QDate(1904, 1, 1).addDays(days);
  if (days < 1 || days > 2958465) return {};
  // the 1900 system counts a 29 February 1900 that never was
  return days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
}

bool readSheet(const QByteArray& xml, const QStringList& strings, const QVector<bool>& dates, bool date1904,
               ImportTable* t) {
  QXmlStreamReader x(xml);
  QVector<QVariant> row;
  int rowNumber = 0;
  bool inRow = false;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == QLatin1String("row")) {
      int r = attr(x, "r").toInt();
      // A row without a usable r follows the previous row number.
      rowNumber = r > 0 ? r : rowNumber + 1;
      row.clear();
      inRow = true;
    } else if (x.isEndElement() && x.name() == QLatin1String("row")) {
      addRow(t, std::move(row), rowNumber);
      row = {};
      inRow = false;
    } else if (inRow && x.isStartElement() && x.name() == QLatin1String("c")) {
      const QString ref = attr(x, "r"), type = attr(x, "t");
      const int style = attr(x, "s").toInt();
      // A cell without a reference takes the next column; a reference without letters gives -1,
      // and the cell is dropped after its content is read.
      int col = ref.isEmpty() ? row.size() : columnOf(ref);
      QString value, inlineText;
      bool hasInline = false;
      // Consumes the whole <c> element so the outer loop never sees its children.
      while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && x.name() == QLatin1String("c")) break;
        if (!x.isStartElement()) continue;
        if (x.name() == QLatin1String("v")) {
          value = x.readElementText();
        } else if (x.name() == QLatin1String("is")) {
          hasInline = true;
        } else if (hasInline && x.name() == QLatin1String("t")) {
          inlineText += x.readElementText();
        } else if (x.name() == QLatin1String("rPh")) {
          x.skipCurrentElement();
        }
      }
      // Out-of-range cells are skipped only after reading, so the reader stays in step.
      if (col < 0 || col >= kMaxColumns) continue;
      QVariant v;
      if (type == QLatin1String("s")) {
        bool ok = false;
        int i = value.toInt(&ok);
        if (ok && i >= 0 && i < strings.size()) v = strings[i];
      } else if (type == QLatin1String("inlineStr") || hasInline) {
        v = inlineText;
      } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
        v = value;
      } else if (type == QLatin1String("b")) {
        v = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
      } else if (type == QLatin1String("d")) {
        // Only the date part of an ISO value is kept; an unparseable one stays text.
        QDate d = QDate::fromString(value.left(10), Qt::ISODate);
        v = d.isValid() ? QVariant(d) : QVariant(value);
      } else if (!value.isEmpty()) {
        bool ok = false;
        double d = value.toDouble(&ok);
        if (!ok) {
          v = value;
        } else if (style >= 0 && style < dates.size() && dates[style]) {
          QDate date = serialDate(d, date1904);
          v = date.isValid() ? QVariant(date) : QVariant(d);
        } else {
          v = d;
        }
      }
      // Empty texts become invalid values, so they read as empty cells and pad gaps alike.
      if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) v = QVariant();
      if (row.size() <= col) row.resize(col + 1);
      row[col] = v;
    }
  }
  // Only an XML parse error fails the sheet; unknown cell types take the number branch.
  return !x.hasError();
}

bool readXlsx(const QString& path, ImportTable* t, QString* error) {
  Zip zip(path);
  if (!zip.isOpen() || !zip.has("[Content_Types].xml")) {
    setError(error, kNotReadable);
    return false;
  }
  // Stored in the table, so toDate reads plain-number serials in the same system.
  const QString sheet = firstSheet(zip, &t->date1904);
  QByteArray sheetXml, stringsXml, stylesXml;
  if (!zip.read(sheet, &sheetXml)) {
    setError(error, QStringLiteral("工作簿中没有可读的工作表"));
    return false;
  }
  QStringList strings;
  // Missing shared strings or styles are not an error: shared-string cells then read empty and no
  // number becomes a date.
  if (zip.read("xl/sharedStrings.xml", &stringsXml)) strings = sharedStrings(stringsXml);
  QVector<bool> dates;
  if (zip.read("xl/styles.xml", &stylesXml)) dates = dateStyles(stylesXml);
  if (!readSheet(sheetXml, strings, dates, t->date1904, t)) {
    setError(error, QStringLiteral("工作簿已损坏，无法读取"));
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- table

void ImportTable::useTitles(const QStringList& known) {
  QSet<QString> keys;
  for (const QString& k : known) keys.insert(ImportFile::titleKey(k));
  int at = 0;
  // The title row is the first of the first ten kept rows holding any known title, compared with
  // all whitespace removed; if none does, row 0 is taken.
  for (int r = 0; r < raw.size() && r < 10; ++r) {
    bool hit = false;
    for (const QVariant& v : raw[r])
      if (keys.contains(ImportFile::titleKey(ImportFile::text(v)))) hit = true;
    if (hit) {
      at = r;
      break;
    }
  }
  titles.clear();
  rows.clear();
  lines.clear();
  if (raw.isEmpty()) return;
  for (const QVariant& v : raw[at]) titles << ImportFile::text(v);
  // Rows above the title row are dropped; rows and lines stay aligned.
  for (int r = at + 1; r < raw.size(); ++r) {
    rows.append(raw[r]);
    lines.append(rawLines[r]);
  }
}

int ImportTable::column(const QString& title) const {
  const QString key = ImportFile::titleKey(title);
  // Titles compare without whitespace, so "Co de" matches "Code"; the first matching column wins.
  for (int c = 0; c < titles.size(); ++c)
    if (ImportFile::titleKey(titles[c]) == key) return c;
  return -1;
}

int ImportTable::column(const QStringList& anyOf) const {
  for (const QString& t : anyOf) {
    int c = column(t);
    if (c >= 0) return c;
  }
  return -1;
}

QVariant ImportTable::cell(int row, int column) const {
  if (column < 0 || row < 0 || row >= rows.size()) return {};
  // value returns an invalid QVariant past a row's end, where trailing empty cells were dropped.
  return rows[row].value(column);
}

bool ImportTable::toDate(const QVariant& cell, QDate* date) const {
  *date = QDate();
  if (cell.typeId() == QMetaType::QDate) {
    *date = cell.toDate();
  } else if (cell.typeId() == QMetaType::Double) {
    double d = cell.toDouble();
    // 20260305 typed as a number is a date written without separators
    if (d >= 19000101 && d <= 99991231 && d == std::floor(d))
      *date = QDate::fromString(QString::number(qint64(d)), "yyyyMMdd");
    else
      *date = serialDate(d, date1904);
  } else {
    // Year first with -, /, . or 年 and 月 as separators, an optional 日 and an ignored time, e.g.
    // "2024年3月5日" or "2024-03-05 08:30"; other eight-character texts are tried as yyyyMMdd.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2})?)?$"));
    const QString t = ImportFile::text(cell);
    QRegularExpressionMatch m = form.match(t);
    if (m.hasMatch())
      *date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else if (t.size() == 8)
      *date = QDate::fromString(t, "yyyyMMdd");
  }
  return date->isValid();
}

// ---------------------------------------------------------------- helpers

namespace ImportFile {

bool read(const QString& path, ImportTable* table, QString* error) {
  *table = ImportTable();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    setError(error, QStringLiteral("无法打开文件：") + path);
    return false;
  }
  // The first bytes decide before the suffix: the zip-style header goes to the workbook reader
  // whatever the name, and the old Excel header is refused with advice.
  const QByteArray head = f.peek(8);
  const QString suffix = QFileInfo(path).suffix().toLower();
  bool ok;
  if (head.startsWith("PK\x03\x04")) {
    f.close();
    ok = readXlsx(path, table, error);
  } else if (head.startsWith("\xD0\xCF\x11\xE0")) {
    setError(error, QStringLiteral("不能读取旧版Excel文件(.xls)，请在Excel中另存为“Excel 工作簿(*.xlsx)”或CSV文件后再导入"));
    return false;
  } else if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm")) {
    setError(error, kNotReadable);
    return false;
  } else {
    if (f.size() > kMaxPartSize) {
      setError(error, kNotReadable);
      return false;
    }
    ok = readCsv(f.readAll(), table, error);
  }
  // A file whose rows are all blank counts as having no data.
  if (ok && table->raw.isEmpty()) {
    setError(error, QStringLiteral("文件中没有数据"));
    return false;
  }
  return ok;
}

bool readCsv(const QByteArray& bytes, ImportTable* table, QString* error) {
  bool ok = false;
  QString s = decode(bytes, &ok);
  if (!ok) {
    setError(error, kNotReadable);
    return false;
  }
  parseCsv(s, table);
  return true;
}

QString text(const QVariant& cell) {
  switch (cell.typeId()) {
    case QMetaType::UnknownType:
      return {};
    case QMetaType::Double: {
      double d = cell.toDouble();
      // Whole numbers below 1e15 print without a decimal point, 1234.0 giving "1234"; others use
      // up to 15 significant digits.
      if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
      return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate:
      return cell.toDate().toString("yyyy-MM-dd");
    default:
      return cell.toString().trimmed();
  }
}

bool toNumber(const QVariant& cell, double* number) {
  if (cell.typeId() == QMetaType::Double) {
    *number = cell.toDouble();
    return std::isfinite(*number);
  }
  if (cell.typeId() != QMetaType::QString) return false;
  QString t = cell.toString().trimmed();
  // Commas are removed only when grouped by thousands: "1,234.5" gives 1234.5, while "12,34" stays
  // and fails to convert.
  static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
  if (grouped.match(t).hasMatch()) t.remove(',');
  bool ok = false;
  *number = t.toDouble(&ok);
  return ok && std::isfinite(*number);
}

bool isCutNumber(const QVariant& cell) {
  // Flags the numbers text() cannot print as plain whole digits, such as a 16-digit code stored as
  // a number.
  return cell.typeId() == QMetaType::Double && std::fabs(cell.toDouble()) >= 1e15;
}

QString titleKey(const QString& title) {
  QString k;
  for (QChar c : title)
    if (!c.isSpace()) k += c;
  return k;
}

QString quoted(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”"); }

QStringList firstTitles(const ImportColumns& columns) {
  QStringList t;
  for (const QStringList& c : columns) t << c.first();
  return t;
}

QStringList allTitles(const ImportColumns& columns) {
  QStringList t;
  for (const QStringList& c : columns) t << c;
  return t;
}

bool writeWorkbook(const QString& path, const QStringList& titles, const QVector<QVector<QVariant>>& rows,
                   QString* error) {
  return FileDialog::replaceFile(
      path,
      [&](const QString& tmpPath, QString* why) {
        Workbook wb(tmpPath);
        if (!wb.isOpen()) return wb.close(why);
        lxw_worksheet* ws = wb.addSheet();
        lxw_format* head = wb.heading();
        lxw_format* asText = wb.text();
        lxw_format* asDate = wb.numberFormat(QStringLiteral("yyyy-mm-dd"));

        for (int c = 0; c < titles.size(); ++c) {
          // a column that starts with text is text, so codes typed later keep their zeros
          const QVariant first = rows.isEmpty() ? QVariant() : rows.first().value(c);
          // Column formats follow the first data row only; a date column gets yyyy-mm-dd.
          lxw_format* f = first.typeId() == QMetaType::QString ? asText
                          : first.typeId() == QMetaType::QDate  ? asDate
                                                                : nullptr;
          // Width is three per title character, at least 10: a 5-character title gives 15.
          worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qMax(10, int(titles[c].size()) * 3), f);
          worksheet_write_string(ws, 0, lxw_col_t(c), titles[c].toUtf8().constData(), head);
        }
        for (int r = 0; r < rows.size(); ++r) {
          for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            // Titles take row 0, so data starts one row lower.
            const auto row = lxw_row_t(r + 1);
            const auto col = lxw_col_t(c);
            switch (v.typeId()) {
              case QMetaType::UnknownType:
                break;
              case QMetaType::Double:
              case QMetaType::Int:
              case QMetaType::LongLong:
                worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
                break;
              case QMetaType::QDate: {
                const QDate d = v.toDate();
                lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, row, col, &dt, asDate);
                break;
              }
              default: {
                const QByteArray s = v.toString().toUtf8();
                if (!s.isEmpty()) worksheet_write_string(ws, row, col, s.constData(), asText);
              }
            }
          }
        }
        worksheet_freeze_panes(ws, 1, 0);
        return wb.close(why);
      },
      error);
}

}  // namespace ImportFile

// ---------------------------------------------------------------- lookup

void CodeLookup::add(const QString& code, const QString& name) {
  // names_ keeps one name per code, while each add appends to byName_ and byValue_; a list of more
  // than one entry makes the lookup ambiguous.
  names_.insert(code, name);
  if (!name.isEmpty()) byName_[name].append(code);
  bool digits = !code.isEmpty();
  for (QChar c : code)
    if (!c.isDigit() || c.unicode() > 127) digits = false;
  // Only codes of at most 18 ASCII digits are indexed by value, which always fits a qint64; "007"
  // and "7" share the key 7.
  if (digits && code.size() <= 18) byValue_[code.toLongLong()].append(code);
}

CodeLookup::Result CodeLookup::find(const QString& text, QString* code) const {
  code->clear();
  QString t = text.trimmed();
  if (t.isEmpty()) return Unknown;
  // A bracketed entry as made by entry(), such as "[007]Name", is reduced to its code 007.
  if (t.startsWith('[') && t.indexOf(']') > 0) t = t.mid(1, t.indexOf(']') - 1);
  // Exact code first, then name, then numeric value, each only when the one before missed.
  if (names_.contains(t)) {
    *code = t;
    return Found;
  }
  auto named = byName_.constFind(t);
  if (named != byName_.constEnd()) {
    if (named->size() > 1) return Ambiguous;
    *code = named->first();
    return Found;
  }
  bool ok = false;
  qint64 value = t.toLongLong(&ok);
  // A number that is no known code still finds a code of the same value: a typed 7 finds 007 when
  // it is the only one.
  if (ok && value >= 0) {
    auto it = byValue_.constFind(value);
    if (it != byValue_.constEnd()) {
      if (it->size() > 1) return Ambiguous;
      *code = it->first();
      return Found;
    }
  }
  return Unknown;
}

QString CodeLookup::find(const QString& text, const QString& what, QString* code) const {
  switch (find(text, code)) {
    case Found:
      return {};
    case Ambiguous:
      return what + ImportFile::quoted(text) + QStringLiteral("有重名，请写") + what + QStringLiteral("编码");
    default:
      return what + ImportFile::quoted(text) + QStringLiteral("不存在");
  }
}

QString CodeLookup::entry(const QString& code) const {
  // An unknown code still gets its brackets, with an empty name.
  return code.isEmpty() ? QString() : "[" + code + "]" + names_.value(code);
}
