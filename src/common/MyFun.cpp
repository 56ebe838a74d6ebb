#include "common/MyFun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextStream>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/ErrorText.h"

namespace {
QString& programDirOverride() {
  static QString dir;
  return dir;
}
QString& executableDirOverride() {
  static QString dir;
  return dir;
}
std::function<bool(const QString&)>& writableCheck() {
  static std::function<bool(const QString&)> check = MyFun::isWritableDir;
  return check;
}
// The folder chosen for this run; emptied when a seam changes.
QString& resolvedDir() {
  static QString dir;
  return dir;
}

QString withSlash(QString dir) {
  if (!dir.endsWith('/')) dir += '/';
  return dir;
}

QString executableDir() {
  const QString& d = executableDirOverride();
  return withSlash(d.isEmpty() ? QCoreApplication::applicationDirPath() : d);
}

// The package manager's folders are never the data's, even for root.
bool isSystemWide(const QString& dir) {
  const QString path = QFileInfo(dir).canonicalFilePath() + '/';
  return path.startsWith(QLatin1String("/usr/")) || path.startsWith(QLatin1String("/opt/"));
}
QPointer<QMdiArea>& area() {
  static QPointer<QMdiArea> a;
  return a;
}

QStringList readLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QString all = QString::fromUtf8(f.readAll());
  QStringList lines = all.split('\n');
  for (QString& l : lines)
    if (l.endsWith('\r')) l.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool isSection(const QString& line, QString* name) {
  QString t = line.trimmed();
  if (t.startsWith('[') && t.endsWith(']')) {
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
  }
  return false;
}

bool keyOf(const QString& line, QString* key, QString* value) {
  int eq = line.indexOf('=');
  if (eq <= 0) return false;
  *key = line.left(eq).trimmed();
  if (value) *value = line.mid(eq + 1);
  return true;
}
}  // namespace

namespace MyFun {

QString programDir() {
  if (!programDirOverride().isEmpty()) return withSlash(programDirOverride());
  if (resolvedDir().isEmpty()) {
    const QString exe = executableDir();
    resolvedDir() = !isSystemWide(exe) && writableCheck()(exe) ? exe : userDataDir();
  }
  return resolvedDir();
}

void setProgramDir(const QString& dir) { programDirOverride() = dir; }

QString userDataDir() {
  return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + "qinghe/";
}

bool programDirIsPerUser() { return programDir() == userDataDir(); }

QString shippedDir() { return withSlash(QDir::cleanPath(executableDir() + "../share/qinghe")); }

bool isWritableDir(const QString& dir) {
  if (!QFileInfo(dir).isDir()) return false;
  QTemporaryFile probe(withSlash(dir) + ".qinghe-probe-XXXXXX");
  return probe.open();
}

void setExecutableDir(const QString& dir) {
  executableDirOverride() = dir;
  resolvedDir().clear();
}

void setWritableCheck(std::function<bool(const QString&)> check) {
  writableCheck() = check ? std::move(check) : isWritableDir;
  resolvedDir().clear();
}

QString readIni(const QString& section, const QString& key, const QString& def) {
  return readIniSection(section).value(key.toLower(), def);
}

QHash<QString, QString> readIniSection(const QString& section) {
  QHash<QString, QString> values;
  QString current;
  for (const QString& line : readLines(programDir() + "config.ini")) {
    QString name, k, v;
    if (isSection(line, &name)) {
      current = name;
    } else if (current.compare(section, Qt::CaseInsensitive) == 0 && keyOf(line, &k, &v) &&
               !values.contains(k.toLower())) {
      values.insert(k.toLower(), v);  // the first of a key counts
    }
  }
  return values;
}

void writeIni(const QString& sectionText, const QString& keyText, const QString& valueText) {
  // A setting is one line: a line break in it could add lines of its own.
  auto oneLine = [](QString text) { return text.remove('\r').remove('\n'); };
  const QString section = oneLine(sectionText), key = oneLine(keyText), value = oneLine(valueText);
  QString path = programDir() + "config.ini";
  QStringList lines = readLines(path);
  QString current;
  int sectionEnd = -1;  // line after the last line of the section
  bool found = false;
  for (int i = 0; i < lines.size(); ++i) {
    QString name, k;
    if (isSection(lines[i], &name)) {
      current = name;
      continue;
    }
    if (current.compare(section, Qt::CaseInsensitive) != 0) continue;
    if (!lines[i].trimmed().isEmpty()) sectionEnd = i + 1;
    if (keyOf(lines[i], &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0) {
      lines[i] = key + "=" + value;
      found = true;
      break;
    }
  }
  if (!found) {
    if (sectionEnd < 0) {
      for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSection(lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0) sectionEnd = i + 1;
      }
    }
    if (sectionEnd < 0) {
      lines << "[" + section + "]";
      sectionEnd = lines.size();
    }
    lines.insert(sectionEnd, key + "=" + value);
  }
  // Written beside it and renamed over it once complete: a full disk or a
  // refused write leaves the old file as it was.
  QSaveFile f(path);
  auto refused = [&path] {
    return std::runtime_error(QStringLiteral("无法保存设置文件 %1(%2)")
                                  .arg(QDir::toNativeSeparators(path), ErrorText::ofSystem(errno))
                                  .toUtf8()
                                  .constData());
  };
  if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) throw refused();
  // QSaveFile would still rename a file whose last write came up short.
  const QByteArray bytes = (lines.join('\n') + '\n').toUtf8();
  if (f.write(bytes) != bytes.size() || !f.flush()) {
    const auto error = refused();
    f.cancelWriting();
    throw error;
  }
  if (!f.commit()) throw refused();
}

int strToInt(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  bool ok = false;
  int n = t.toInt(&ok, 10);
  if (!ok) throw ConvertError(QStringLiteral("“%1”不是有效的整数").arg(t));
  return n;
}

QString padZero(qint64 number, int width) {
  QString s = QString::number(number);
  if (s.size() < width) s = QString(width - s.size(), '0') + s;
  return s;
}

namespace {
constexpr int kMaxFastDecimals = 22;  // 10^22 is the last power of ten a double holds exactly

constexpr double pow10Double(int n) { return n == 0 ? 1.0 : 10.0 * pow10Double(n - 1); }
constexpr unsigned __int128 pow10Whole(int n) { return n == 0 ? 1 : 10 * pow10Whole(n - 1); }
}  // namespace

double roundToText(int decimals, double value) {
  if (!std::isfinite(value)) return value;
  if (value == 0) return 0;
  // 18 significant digits: d.ddddddddddddddddde+XX
  char expansion[48];
  char* end =
      std::to_chars(expansion, expansion + sizeof expansion, std::fabs(value), std::chars_format::scientific, 17).ptr;
  char* ePos = std::find(expansion, end, 'e');
  int exponent = 0;
  std::from_chars(ePos + 1 + (ePos[1] == '+'), end, exponent);
  const std::string digits = expansion[0] + std::string(expansion + 2, ePos);
  // digits[0] has weight 10^exponent; keep those with weight >= 10^-decimals
  const int keep = exponent + decimals + 1;
  if (keep < 0) return 0;
  // Every digit is kept: the text is the value's own expansion, which reads
  // back as the value.
  if (keep >= int(digits.size())) return value;
  const bool roundUp = digits[keep] >= '5';
  // integer made of the kept digits, in units of 10^-decimals
  std::string number = keep == 0 ? std::string("0") : digits.substr(0, keep);
  if (roundUp) {
    int i = int(number.size()) - 1;
    for (; i >= 0; --i) {
      if (number[i] == '9') {
        number[i] = '0';
      } else {
        ++number[i];
        break;
      }
    }
    if (i < 0) number.insert(number.begin(), '1');
  }
  if (int(number.size()) <= decimals) number.insert(0, decimals + 1 - number.size(), '0');
  const std::string text =
      decimals > 0 ? number.substr(0, number.size() - decimals) + "." + number.substr(number.size() - decimals) : number;
  double r = 0;
  std::from_chars(text.data(), text.data() + text.size(), r);
  if (r == 0) return 0;
  return value < 0 ? -r : r;
}

// The same result without the text, in whole numbers: |value| = m * 2^-shift,
// so |value| * 10^decimals = k + f / 2^shift exactly. The rule rounds up when
// the 18-digit expansion reaches the half, that is when the exact value lies
// at most half a unit of the 18th digit below it: f >= half - half / 10^t,
// t being the number of digits the expansion has below the last one kept.
// Equality cannot happen (10^t never divides a power of two). n / 10^decimals
// with n at most 2^53 is the double nearest the decimal text the rule reads back.
double roundTo(int decimals, double value) {
  using Whole = unsigned __int128;
  if (!std::isfinite(value)) return value;
  if (value == 0) return 0;
  if (decimals < 0 || decimals > kMaxFastDecimals) return roundToText(decimals, value);
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = int((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
  int shift = 1074;
  if (biased != 0) {
    m |= std::uint64_t(1) << 52;
    shift = 1075 - biased;
  }
  // a whole number of 2^52 or more has no digit below the units to round
  if (shift <= 0) return value;
  static constexpr Whole kScale[] = {
      pow10Whole(0),  pow10Whole(1),  pow10Whole(2),  pow10Whole(3),  pow10Whole(4),  pow10Whole(5),
      pow10Whole(6),  pow10Whole(7),  pow10Whole(8),  pow10Whole(9),  pow10Whole(10), pow10Whole(11),
      pow10Whole(12), pow10Whole(13), pow10Whole(14), pow10Whole(15), pow10Whole(16), pow10Whole(17),
      pow10Whole(18), pow10Whole(19), pow10Whole(20), pow10Whole(21), pow10Whole(22)};
  static constexpr double kDivisor[] = {
      pow10Double(0),  pow10Double(1),  pow10Double(2),  pow10Double(3),  pow10Double(4),  pow10Double(5),
      pow10Double(6),  pow10Double(7),  pow10Double(8),  pow10Double(9),  pow10Double(10), pow10Double(11),
      pow10Double(12), pow10Double(13), pow10Double(14), pow10Double(15), pow10Double(16), pow10Double(17),
      pow10Double(18), pow10Double(19), pow10Double(20), pow10Double(21), pow10Double(22)};
  const Whole scaled = Whole(m) * kScale[decimals];  // below 2^127
  // below 2^127 / 2^128: less than half a unit of the last decimal kept
  if (shift >= 128) return 0;
  const std::uint64_t kLimit = std::uint64_t(1) << 53;
  const Whole wholePart = scaled >> shift;
  if (wholePart >= kLimit) return roundToText(decimals, value);
  const std::uint64_t k = std::uint64_t(wholePart);
  const Whole f = scaled & ((Whole(1) << shift) - 1);
  const Whole half = Whole(1) << (shift - 1);
  bool up = f >= half;
  // within a 64th of the half: close enough for the 18th digit to matter
  if (!up && half - f <= (half >> 6)) {
    int keep = 0;  // digits kept, at most 16 below 2^53
    for (std::uint64_t rest = k; rest != 0; rest /= 10) ++keep;
    const int below = 18 - keep;  // at least 2
    up = half - f <= half / kScale[below];
  }
  const std::uint64_t n = k + (up ? 1 : 0);
  if (n == 0) return 0;
  const double r = double(n) / kDivisor[decimals];
  return value < 0 ? -r : r;
}

double toNumber(const QVariant& value) {
  if (value.isNull() || !value.isValid()) return 0;
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
      return value.toDouble();
    default: {
      QString t = value.toString().trimmed();
      if (t.isEmpty()) return 0;
      bool ok = false;
      double d = t.toDouble(&ok);
      if (!ok) throw ConvertError(QStringLiteral("“%1”不是有效的数值").arg(t));
      return d;
    }
  }
}

QString replaceFirst(const QString& text, const QString& find, const QString& replacement) {
  if (find.isEmpty()) return text;
  int i = text.indexOf(find, 0, Qt::CaseSensitive);
  if (i < 0) return text;
  return text.left(i) + replacement + text.mid(i + find.size());
}

QString codeName(const QString& code, const QString& name) { return "[" + code + "]" + name; }

QString codeOf(const QString& entry) {
  int close = entry.indexOf(']');
  if (close < 0) return QString();
  int start = entry.startsWith('[') ? 1 : 0;
  return entry.mid(start, close - start);
}

QString nameOf(const QString& entry) {
  int close = entry.indexOf(']');
  return close < 0 ? entry : entry.mid(close + 1);
}

void setMdiArea(QMdiArea* a) { area() = a; }
QMdiArea* mdiArea() { return area().data(); }

QMdiSubWindow* showChild(QWidget* window) {
  QMdiArea* a = mdiArea();
  if (!a) {
    window->show();
    return nullptr;
  }
  QMdiSubWindow* sub = a->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // A window that closes itself ("退出") takes its frame with it. Queued, so
  // that a frame being destroyed (and its window with it) is left alone.
  QObject::connect(window, &QObject::destroyed, sub, &QWidget::close, Qt::QueuedConnection);
  sub->setWindowIcon(window->windowIcon());
  if (window->windowState() & Qt::WindowMaximized)
    sub->showMaximized();
  else
    sub->show();
  window->show();
  return sub;
}

QWidget* raiseChild(const char* className, int mode) {
  QString wanted = QString::fromLatin1(className);
  auto matches = [&](QWidget* w) {
    return w && wanted.compare(QString::fromLatin1(w->metaObject()->className()), Qt::CaseInsensitive) == 0;
  };
  if (QMdiArea* a = mdiArea()) {
    for (QMdiSubWindow* sub : a->subWindowList(QMdiArea::CreationOrder)) {
      if (!matches(sub->widget())) continue;
      if (mode == 1)
        sub->showNormal();
      else
        sub->showMaximized();
      a->setActiveSubWindow(sub);
      sub->raise();
      return sub->widget();
    }
    return nullptr;
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!matches(w) || !w->isVisible()) continue;
    if (mode == 1)
      w->showNormal();
    else
      w->showMaximized();
    w->raise();
    w->activateWindow();
    return w;
  }
  return nullptr;
}

}  // namespace MyFun
