// Every command of the list and salary windows has a key, shown in its
// tooltip; each key triggers its command while the focus is in the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <memory>
#include <vector>

#include "payroll/GzData.h"
#include "payroll/GzSum.h"
#include "payroll/Gzgs.h"
#include "piecework/JjData.h"
#include "reference/Jjgx.h"
#include "reference/Jjgz.h"
#include "reference/Worker.h"
#include "support/TestEnv.h"
#include "toolkit/ChildWindow.h"
#include "toolkit/MsgBox.h"

namespace {

struct Window {
  const char* name;
  std::function<TChildWindow*()> make;
};

const Window kWindows[] = {
    {"工资数据录入", [] { return new TfrmGzData; }},
    {"工资条", [] {
       auto* w = new TfrmGzData;
       w->setMode(1);
       return w;
     }},
    {"工资汇总表", [] { return new TfrmGzSum; }},
    {"计算公式定义", [] { return new TfrmGzgs; }},
    {"计件数据", [] { return new TfrmJjData; }},
    {"计件工序", [] { return new TfrmJjgx; }},
    {"员工名册", [] { return new TfrmWorker; }},
    {"计件工种", [] { return new TfrmJjgz; }},
};

// The window's commands: its toolbar's actions and its push buttons, each
// with the signal that runs it.
struct Command {
  QObject* object;
  QString name, text, toolTip;
  QKeySequence key;
};
QList<Command> commandsOf(TChildWindow* w) {
  QList<Command> out;
  if (QToolBar* bar = w->ownToolBar())
    for (QAction* a : bar->actions())
      if (!a->isSeparator() && !a->objectName().isEmpty())
        out << Command{a, a->objectName(), a->text(), a->toolTip(), a->shortcut()};
  for (QPushButton* b : w->findChildren<QPushButton*>())
    out << Command{b, b->objectName(), b->text(), b->toolTip(), b->property("commandKey").value<QKeySequence>()};
  return out;
}

struct Shown {
  std::unique_ptr<TChildWindow> w;
  explicit Shown(const Window& kind) : w(kind.make()) {
    w->resize(900, 500);
    w->show();
    if (!w->isVisible()) w->show();  // a code table sets its frame when first shown, which hides it
    QApplication::setActiveWindow(w.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // the focus somewhere inside, where the clerk works
    QWidget* inside = w->nextInFocusChain();
    while (inside != w.get() && !(inside->focusPolicy() & Qt::TabFocus)) inside = inside->nextInFocusChain();
    inside->setFocus();
  }
};

}  // namespace

TEST(CommandKeys, EveryCommandOfEveryWindowHasAKeyInItsTooltip) {
  TestProgram p;
  for (const Window& kind : kWindows) {
    SCOPED_TRACE(kind.name);
    Shown s(kind);
    QList<Command> commands = commandsOf(s.w.get());
    EXPECT_FALSE(commands.isEmpty());
    for (const Command& c : commands) {
      SCOPED_TRACE(c.name.toStdString());
      EXPECT_FALSE(c.key.isEmpty());
      EXPECT_TRUE(c.toolTip.endsWith(" (" + c.key.toString(QKeySequence::NativeText) + ")")) << c.toolTip.toStdString();
    }
  }
}

// The key of each command runs that command and no other. The commands'
// own handlers are cut off first: what they do is tested with the windows.
TEST(CommandKeys, EachKeyTriggersItsCommand) {
  TestProgram p;
  MsgBox::Recorder rec;
  const struct {
    const char* window;
    const char* command;
    QKeySequence key;
    bool enable = true;  // a command that is disabled until there is a change
  } table[] = {
      {"工资数据录入", "btnLoad", Qt::Key_F5},
      {"工资数据录入", "btnRegen", Qt::CTRL | Qt::SHIFT | Qt::Key_R},
      {"工资数据录入", "btnUpdateStaff", Qt::CTRL | Qt::Key_U},
      {"工资数据录入", "btnCalc", Qt::Key_F9},
      {"工资数据录入", "btnPayslip", Qt::CTRL | Qt::Key_P},
      {"工资数据录入", "btnPaySheet", Qt::CTRL | Qt::SHIFT | Qt::Key_P},
      {"工资数据录入", "btnSetup", Qt::CTRL | Qt::SHIFT | Qt::Key_S},
      {"工资数据录入", "btnExport", Qt::CTRL | Qt::Key_E},
      {"工资数据录入", "btnExit", Qt::CTRL | Qt::Key_W},
      {"工资数据录入", "btnBank", Qt::CTRL | Qt::Key_B},
      {"工资条", "btnPayslip", Qt::CTRL | Qt::Key_P},
      {"工资汇总表", "btnQuery", Qt::Key_F5},
      {"工资汇总表", "btnPrint", Qt::CTRL | Qt::Key_P},
      {"计算公式定义", "btnAppend", Qt::Key_Insert},
      {"计算公式定义", "btnMdy", Qt::Key_F2},
      {"计算公式定义", "btnDel", Qt::CTRL | Qt::Key_Delete},
      {"计算公式定义", "btnTax", Qt::CTRL | Qt::Key_T},
      {"计件数据", "btnQuery", Qt::Key_F5},
      {"计件数据", "btnAppend", Qt::Key_Insert},
      {"计件数据", "btnMdy", Qt::Key_F2},
      {"计件数据", "btnDel", Qt::CTRL | Qt::Key_Delete},
      {"计件数据", "btnPrint", Qt::CTRL | Qt::Key_P},
      {"计件数据", "btnImport", Qt::CTRL | Qt::Key_I},
      {"计件工序", "btnLocate", Qt::CTRL | Qt::Key_G},
      {"计件工序", "btnClose", Qt::CTRL | Qt::Key_W},
      {"员工名册", "btnImport", Qt::CTRL | Qt::Key_I},
      {"计件工种", "btnAppend", Qt::Key_Insert},
      {"计件工种", "btnSave", Qt::CTRL | Qt::Key_S, false},
      {"计件工种", "btnSave", Qt::CTRL | Qt::Key_S},
      {"计件工种", "btnCancel", Qt::CTRL | Qt::Key_Z},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.window) + " " + row.command);
    const Window* kind = nullptr;
    for (const Window& k : kWindows)
      if (QString::fromUtf8(k.name) == QString::fromUtf8(row.window)) kind = &k;
    ASSERT_NE(kind, nullptr);
    Shown s(*kind);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    QSignalSpy* mine = nullptr;
    QObject* command = nullptr;
    for (const Command& c : commandsOf(s.w.get())) {
      const char* signal = qobject_cast<QAction*>(c.object) ? SIGNAL(triggered(bool)) : SIGNAL(clicked(bool));
      c.object->disconnect(signal);
      spies.push_back(std::make_unique<QSignalSpy>(c.object, signal));
      if (c.name == row.command) {
        mine = spies.back().get();
        command = c.object;
      }
    }
    ASSERT_NE(mine, nullptr);
    if (auto* button = qobject_cast<QPushButton*>(command); button && row.enable) button->setEnabled(true);
    QTest::keySequence(QApplication::focusWidget(), row.key);
    // a disabled command stays deaf to its key
    for (const auto& spy : spies) EXPECT_EQ(spy->count(), spy.get() == mine && row.enable ? 1 : 0);
  }
}
