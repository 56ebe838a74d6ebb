/*
 * Checks that Guard::run and slots wired through Guard::connect show a thrown error in a message
 * box instead of letting it escape. MsgBox::Recorder collects the messages so none appears on
 * screen.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "common/ErrorText.h"
#include "store/Store.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"

namespace {

TEST(Guard, ShowsAnErrorInTheClerksWordsAndKeepsItOutOfQt) {
  MsgBox::Recorder rec;
  EXPECT_TRUE(Guard::run(nullptr, [] {}));
  // A StoreError is shown in the ErrorText::ofStore wording, and any other thrown value gets the
  // generic text checked below.
  EXPECT_FALSE(Guard::run(nullptr, [] { throw StoreError("database is locked"); }));
  EXPECT_FALSE(Guard::run(nullptr, [] { throw 42; }));
  EXPECT_EQ(rec.texts(), QStringList({ErrorText::ofStore("database is locked"), "未知错误"}));
  EXPECT_NE(rec.texts()[0], "database is locked");
  EXPECT_EQ(rec.shown[0].caption, "错误");
}

class Window : public QWidget {
 public:
  void save() {
    ++calls;
    throw StoreError("disk I/O error");
  }
  int calls = 0;
};

TEST(Guard, AConnectedSlotsErrorEndsAtTheSlot) {
  MsgBox::Recorder rec;
  Window w;
  QPushButton button(&w);
  Guard::connect(&button, &QPushButton::clicked, &w, &Window::save);
  EXPECT_NO_THROW(button.click());
  EXPECT_EQ(w.calls, 1);
  EXPECT_EQ(rec.texts(), QStringList({ErrorText::ofStore("disk I/O error")}));
}

}  // namespace
