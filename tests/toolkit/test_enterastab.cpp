#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "toolkit/EnterAsTab.h"

// A child window inside the main window (as in the document area) moves on
// with Enter like a dialog does.
TEST(EnterAsTab, WorksInsideAnotherWindow) {
  QMainWindow main;
  auto* child = new QWidget;
  auto* first = new QLineEdit(child);
  auto* second = new QLineEdit(child);
  auto* layout = new QVBoxLayout(child);
  layout->addWidget(first);
  layout->addWidget(second);
  main.setCentralWidget(child);
  new EnterAsTab(child);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_TRUE(second->hasFocus());
}

// Enter presses a focused push button; on a tick box it moves on like Tab.
TEST(EnterAsTab, PressesAFocusedButtonButMovesOnFromTicks) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  auto* tick = new QCheckBox(QStringLiteral("离职"), &window);
  auto* button = new QPushButton(QStringLiteral("保存"), &window);
  auto* last = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(tick), static_cast<QWidget*>(button),
                     static_cast<QWidget*>(last)})
    layout->addWidget(w);
  new EnterAsTab(&window);
  QSignalSpy pressed(button, &QPushButton::clicked);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(tick->hasFocus());
  QTest::keyClick(tick, Qt::Key_Enter);
  EXPECT_TRUE(button->hasFocus());
  EXPECT_FALSE(tick->isChecked());
  EXPECT_EQ(pressed.count(), 0);
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(pressed.count(), 1);
  EXPECT_TRUE(button->hasFocus());
  QTest::keyClick(button, Qt::Key_Enter);
  EXPECT_EQ(pressed.count(), 2);
}
