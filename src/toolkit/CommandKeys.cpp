/*
 * Looks up each command's key by the object name of its action or button in one shared table, and
 * binds those keys into a child window. bind walks the window's own toolbars, plus a toolbar kept
 * in the tool area, then its push buttons. Each action gets its key and is added to the window.
 * Each button gets a new action, owned by the button, that clicks it. Both kinds work only while
 * the focus is inside that window. Actions that already have a shortcut and buttons that carry the
 * "commandKey" property are skipped, so a second bind adds no second key or tooltip suffix.
 */
#include "toolkit/CommandKeys.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QWidget>

namespace CommandKeys {

// The table is built once, on the first call, as a function-local static. A key may serve more
// than one name (F5 for btnLoad and btnQuery, Ctrl+W for btnExit and btnClose), since lookup goes
// by name only.
const QVector<Entry>& table() {
  static const QVector<Entry> keys = {
      {"btnLoad", QKeySequence(Qt::Key_F5)},                            // 调出
      {"btnQuery", QKeySequence(Qt::Key_F5)},                           // 查询
      {"btnCalc", QKeySequence(Qt::Key_F9)},                            // 计算
      {"btnRegen", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},     // 重新生成
      {"btnUpdateStaff", QKeySequence(Qt::CTRL | Qt::Key_U)},           // 更新人员
      {"btnAppend", QKeySequence(Qt::Key_Insert)},                      // 增加
      {"btnMdy", QKeySequence(Qt::Key_F2)},                             // 修改
      {"btnDel", QKeySequence(Qt::CTRL | Qt::Key_Delete)},              // 删除
      {"btnSave", QKeySequence(Qt::CTRL | Qt::Key_S)},                  // 保存
      {"btnCancel", QKeySequence(Qt::CTRL | Qt::Key_Z)},                // 取消 (the table's edits)
      {"btnPrint", QKeySequence(Qt::CTRL | Qt::Key_P)},                 // 打印
      {"btnPayslip", QKeySequence(Qt::CTRL | Qt::Key_P)},               // 工资条
      {"btnPaySheet", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},  // 工资表
      {"btnLocate", QKeySequence(Qt::CTRL | Qt::Key_G)},                // 定位
      {"btnSetup", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},     // 设置
      {"btnExport", QKeySequence(Qt::CTRL | Qt::Key_E)},                // 导出
      {"btnImport", QKeySequence(Qt::CTRL | Qt::Key_I)},                // 导入
      {"btnTax", QKeySequence(Qt::CTRL | Qt::Key_T)},                   // 税率表
      {"btnBank", QKeySequence(Qt::CTRL | Qt::Key_B)},                  // 代发文件
      {"btnExit", QKeySequence(Qt::CTRL | Qt::Key_W)},                  // 退出
      {"btnClose", QKeySequence(Qt::CTRL | Qt::Key_W)},                 // 退出
  };
  return keys;
}

// Linear scan with an exact, case-sensitive name match, so "btnMdy" gives F2 but "btnmdy" gives
// nothing. The empty sequence for an unknown name is what bind takes as "not a command".
QKeySequence keyFor(const QString& objectName) {
  for (const Entry& e : table())
    if (objectName == QLatin1String(e.objectName)) return e.key;
  return {};
}

namespace {
QString withKey(const QString& text, const QKeySequence& key) {
  // Appends the key in the platform's own notation, e.g. text "保存" with Ctrl+S becomes "保存
  // (Ctrl+S)".
  return text + " (" + key.toString(QKeySequence::NativeText) + ")";
}
}  // namespace

void bind(QWidget* window, QToolBar* ownBar) {
  // Several windows of a kind may be open: each key works only where the
  // focus is, so the same key serves every window.
  QList<QToolBar*> bars = window->findChildren<QToolBar*>();
  // A toolbar shown in the main window's tool area is not a child of the window, so findChildren
  // misses it. The contains check keeps it from being walked twice when it is.
  if (ownBar && !bars.contains(ownBar)) bars << ownBar;
  for (QToolBar* bar : bars) {
    for (QAction* action : bar->actions()) {
      QKeySequence key = keyFor(action->objectName());
      // An action that already has any shortcut is left alone, whether it was set elsewhere or by
      // an earlier bind, so the tooltip is never extended twice.
      if (key.isEmpty() || !action->shortcut().isEmpty()) continue;
      action->setShortcut(key);
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      action->setToolTip(withKey(action->toolTip(), key));
      // Adding the action to the window is what makes the WidgetWithChildrenShortcut context refer
      // to the window's focus, even for a toolbar standing outside it.
      window->addAction(action);
    }
  }
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    QKeySequence key = keyFor(button->objectName());
    // The "commandKey" property marks a button as already bound, so repeated binds create no
    // second action.
    if (key.isEmpty() || button->property("commandKey").isValid()) continue;
    button->setProperty("commandKey", key);
    // A button without its own tooltip shows its caption with the key.
    button->setToolTip(withKey(button->toolTip().isEmpty() ? button->text() : button->toolTip(), key));
    // The action is owned by the button and goes away with it.
    auto* action = new QAction(button);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The button is the connection's context, and the QPointer is checked again at click time. The
    // enabled and visible checks are what keep a disabled or hidden command deaf to its key.
    QObject::connect(action, &QAction::triggered, button, [b = QPointer<QPushButton>(button)] {
      if (b && b->isEnabled() && b->isVisible()) b->click();
    });
    window->addAction(action);
  }
}

}  // namespace CommandKeys
