#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <new>
#include <utility>

#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "store/Store.h"
#include "toolkit/Application.h"
#include "toolkit/MsgBox.h"

// What the store says, and what the clerk reads.
TEST(ErrorText, StoreMessagesAreSaidInChinese) {
  const std::pair<const char*, const char*> cases[] = {
      {"FOREIGN KEY constraint failed", "数据正被其他记录使用，或引用的数据不存在"},
      {"UNIQUE constraint failed: worker.wkcode", "编码已存在，不能重复"},
      {"NOT NULL constraint failed: worker.wkname", "有必须填写的数据没有填写"},
      {"database is locked", "数据库正被另一个程序使用，请稍后再试"},
      {"attempt to write a readonly database", "数据库为只读，不能保存任何修改"},
      {"database or disk is full", "磁盘已满，数据没有保存"},
      {"file is not a database", "文件不是数据库"},
      {"database disk image is malformed", "数据库文件已损坏"},
      {"no such column: f9", "数据库中没有字段 f9"},
      {"table gzdata has no column named f12", "数据库中没有字段 f12"},
      {"'abc' is not a valid floating point value", "“abc”不是有效的数值"},
      {"something the program never heard of", "数据库拒绝了这项操作"},
      {"磁盘已满", "磁盘已满"},  // a text already in Chinese (a trigger's own) stays
      {"“基本工资”不是有效的数值：abc", "“基本工资”不是有效的数值：abc"},
      {"'一半' is not a valid floating point value", "“一半”不是有效的数值"},  // quoted data is not the wording
      {"UNIQUE constraint failed: \"工种\".gzcode", "编码已存在，不能重复"},
  };
  for (const auto& [store, clerk] : cases) EXPECT_EQ(ErrorText::ofStore(store), QString::fromUtf8(clerk)) << store;
  EXPECT_EQ(ErrorText::of(std::bad_alloc()), "内存不足");
}

namespace {
// Throws from its event handler, as a window's handler hit by the store would.
class Throwing : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw StoreError("FOREIGN KEY constraint failed");
    return QObject::event(e);
  }
};
}  // namespace

TEST(ErrorText, TheGeneralErrorBoxSpeaksChinese) {
  MsgBox::Recorder rec;
  Throwing target;
  // the suite fails on any error reaching the last net; this one is sent there on purpose
  int escaped = 0;
  auto failOnEscape = std::exchange(Application::onEscapedError, [&](QObject*) { ++escaped; });
  QEvent e(QEvent::User);
  QApplication::sendEvent(&target, &e);
  Application::onEscapedError = failOnEscape;
  EXPECT_EQ(escaped, 1);
  EXPECT_EQ(rec.texts(), QStringList{"数据正被其他记录使用，或引用的数据不存在"});
  EXPECT_EQ(rec.shown.value(0).caption, "错误");
}
