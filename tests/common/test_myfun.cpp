/*
 * Checks the shared helpers in MyFun: rounding, padding, strict text-to-number parsing, splitting
 * "[code]name" labels, and the settings file. Rounding works on the double's exact value, half
 * away from zero, so 0.125 (exact in binary) gives 0.13 while 2.675, stored just below itself,
 * gives 2.67. The ini cases run inside a TestProgram, so readIni and writeIni use a config.ini in
 * its temporary folder. They check that a key is updated in its own section, that sections and
 * keys match whatever their case, that line breaks cannot split a value, and that a write stopped
 * by the file size limit leaves the earlier file as it was.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <functional>

#include "TestEnv.h"
#include "common/MyFun.h"

TEST(MyFun, Rounding) {
  struct {
    int decimals;
    double value, expected;
  } cases[] = {
      {2, 0.125, 0.13}, {2, -0.125, -0.13}, {2, 2.675, 2.67},  {2, 1.005, 1.0},  {2, 0.005, 0.01},
      {2, 37.5, 37.5},  {2, 99.999, 100},   {4, 0.66666, 0.6667}, {2, 0, 0},      {2, 0.0049, 0},
  };
  for (const auto& c : cases) {
    // Puts the input value into any failure message, since the cases share one loop.
    SCOPED_TRACE(c.value);
    EXPECT_DOUBLE_EQ(MyFun::roundTo(c.decimals, c.value), c.expected);
  }
}

TEST(MyFun, TextHelpers) {
  EXPECT_EQ(MyFun::padZero(7, 3), "007");
  EXPECT_EQ(MyFun::padZero(1234, 3), "1234");
  EXPECT_EQ(MyFun::padZero(5, 0), "5");
  // Blank or all-space text counts as zero, surrounding spaces are ignored, and any other
  // character makes the parse throw.
  EXPECT_EQ(MyFun::strToInt(""), 0);
  EXPECT_EQ(MyFun::strToInt("   "), 0);
  EXPECT_EQ(MyFun::strToInt(" 12 "), 12);
  EXPECT_THROW(MyFun::strToInt("1a"), ConvertError);
  // Only the first match is replaced, so "f12" keeps its "f1" here.
  EXPECT_EQ(MyFun::replaceFirst("f1+f12", "f1", "基本"), "基本+f12");
  EXPECT_EQ(MyFun::replaceFirst("abc", "x", "y"), "abc");
  // The code is what stands inside the leading brackets; a label without them has an empty code.
  EXPECT_EQ(MyFun::codeOf("[01]裁剪"), "01");
  EXPECT_EQ(MyFun::codeOf("裁剪"), "");
  // The name starts after the first "]", so a later "]" stays part of it.
  EXPECT_EQ(MyFun::nameOf("[01]a]b"), "a]b");
  EXPECT_EQ(MyFun::toNumber(QVariant()), 0);
  EXPECT_EQ(MyFun::toNumber(QString("")), 0);
  EXPECT_EQ(MyFun::toNumber(QString("2.5")), 2.5);
  EXPECT_THROW(MyFun::toNumber(QString("x")), ConvertError);
}

TEST(MyFun, IniFile) {
  TestProgram p(false);
  // The third argument is returned when the key is not in the file.
  EXPECT_EQ(MyFun::readIni("Backup", "BkDir", "d:\\"), "d:\\");
  MyFun::writeIni("Backup", "BkDir", "C:\\data\\bak\\");
  MyFun::writeIni("Worker", "col3", "0");
  MyFun::writeIni("Backup", "BkDir", "/home/x/");
  MyFun::writeIni("Worker", "col4", "1");
  EXPECT_EQ(MyFun::readIni("Backup", "BkDir"), "/home/x/");
  // Section "Worker" and key "col3" are found from "worker" and "COL3".
  EXPECT_EQ(MyFun::readIni("worker", "COL3"), "0");
  EXPECT_EQ(MyFun::readIni("Worker", "col4"), "1");
  MyFun::writeIni("System", "Picture", "d:\\pics\\bk.jpg");
  EXPECT_EQ(MyFun::readIni("System", "Picture"), "d:\\pics\\bk.jpg");
  QFile f(p.dir() + "config.ini");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // BkDir was written three times around a Worker key, yet the file holds one [Worker] header, so
  // later writes update sections in place instead of adding new ones.
  EXPECT_EQ(QString::fromUtf8(f.readAll()).count("[Worker]"), 1);
}

// A value with line breaks stays one setting; it cannot add sections or keys.
TEST(MyFun, IniValueCannotInjectLines) {
  TestProgram p(false);
  // Both LF and CRLF breaks are in the value; the read back below shows they are dropped rather
  // than written out.
  MyFun::writeIni("Backup", "BkDir", "/home/x/\n[System]\r\nPicture=/tmp/evil.png\n");
  EXPECT_EQ(MyFun::readIni("System", "Picture", "none"), "none");
  EXPECT_EQ(MyFun::readIni("Backup", "BkDir"), "/home/x/[System]Picture=/tmp/evil.png");
  QFile f(p.dir() + "config.ini");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The whole file shows the layout: one header, key=value, LF endings, and no System section.
  EXPECT_EQ(f.readAll(), QByteArray("[Backup]\nBkDir=/home/x/[System]Picture=/tmp/evil.png\n"));
}

// A disk that fills up while config.ini is written leaves the old file whole.
// The limit on the file size stands in for a full disk (it stops root too).
TEST(MyFun, IniWriteThatFailsLeavesTheFileAsItWas) {
  TestProgram p(false);
  MyFun::writeIni("Backup", "BkDir", "/home/x/");
  // Twenty more keys make the file well over the 64-byte limit set below, so the next full rewrite
  // must exceed it.
  for (int n = 0; n < 20; ++n) MyFun::writeIni("Worker", "col" + QString::number(n), "1");
  QFile f(p.dir() + "config.ini");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();

  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
  // process.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  QString error;
  try {
    MyFun::writeIni("Worker", "col99", "0");
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  // Limit and handler are put back before any assertion, so a failure below does not leave the
  // rest of the suite under the 64-byte limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  // The message begins "无法保存设置文件 " (cannot save the settings file) and ends with the reason
  // "(文件太大)" (file too large).
  EXPECT_TRUE(error.startsWith("无法保存设置文件 ")) << error.toStdString();
  EXPECT_TRUE(error.endsWith("(文件太大)")) << error.toStdString();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  // Hidden files are listed too, so any leftover file starting with "config.ini" would show.
  EXPECT_EQ(QDir(p.dir()).entryList({"config.ini*"}, QDir::Files | QDir::Hidden), QStringList{"config.ini"});
}

TEST(MyFun, ConversionErrorsSpeakChinese) {
  const std::pair<std::function<void()>, QString> cases[] = {
      {[] { MyFun::strToInt("12a"); }, "“12a”不是有效的整数"},
      {[] { MyFun::toNumber(QStringLiteral("病假")); }, "“病假”不是有效的数值"},
  };
  for (const auto& [convert, message] : cases) {
    try {
      convert();
      // Reached only when the conversion did not throw.
      ADD_FAILURE() << message.toStdString();
    } catch (const ConvertError& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), message);
    }
  }
}
