/*
 * Builds the worker picker. The constructor loads a two-level tree of departments and their
 * employees once, and the find box hides employees that do not match through filter. An event
 * filter passes the arrow and page keys from the find box to the tree. One choose lambda is shared
 * by Locate, Select and double-click: it either opens a department or accepts the dialog, storing
 * the employee's code and name in Private, where wkcode() and wkname() read them after exec().
 */
#include "reference/SelWorker.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/MyFun.h"

namespace {
// Each employee item carries its bare code and name in these roles, so filter and choose never
// parse the shown "code name" text. Department items carry no data here.
enum { CodeRole = Qt::UserRole, NameRole };
}

// code and name stay empty until an employee is accepted, so after a rejected exec() both getters
// return empty strings.
struct TfrmSelWorker::Private {
  QString code, name;
  QTreeWidget* tv = nullptr;
  QLineEdit* edtFind = nullptr;
};

TfrmSelWorker::TfrmSelWorker(QWidget* parent) : QDialog(parent), d(new Private) {
  setObjectName("TfrmSelWorker");
  setWindowTitle(QStringLiteral("请选择员工"));

  auto* group = new QGroupBox(QStringLiteral("员工列表"), this);
  group->setObjectName("GroupBox1");
  d->edtFind = new QLineEdit(group);
  d->edtFind->setObjectName("edtFind");
  d->edtFind->setPlaceholderText(QStringLiteral("输入代码或姓名"));
  auto* lblFind = new QLabel(QStringLiteral("查找"), group);
  lblFind->setBuddy(d->edtFind);
  d->tv = new QTreeWidget(group);
  d->tv->setObjectName("tvWorker");
  d->tv->setHeaderHidden(true);
  d->tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  d->tv->setExpandsOnDoubleClick(false);
  auto* findRow = new QHBoxLayout;
  findRow->addWidget(lblFind);
  findRow->addWidget(d->edtFind, 1);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addLayout(findRow);
  groupLayout->addWidget(d->tv);

  auto* btnLocate = new QPushButton(QStringLiteral("定位"), this);
  btnLocate->setObjectName("btnLocate");
  btnLocate->setAutoDefault(false);
  auto* btnSelect = new QPushButton(QStringLiteral("选中"), this);
  btnSelect->setObjectName("btnSelect");
  // Select is the only default button, so Enter in the find box runs choose through Select and
  // never Locate or Cancel.
  btnSelect->setDefault(true);
  auto* btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnLocate);
  buttons->addWidget(btnSelect);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group, 1);
  layout->addLayout(buttons);
  resize(320, 460);

  // a department with employees opens onto its first one (shown); an
  // employee is the choice; a department without employees is no choice
  auto choose = [this] {
    QTreeWidgetItem* node = d->tv->currentItem();
    // An item hidden by the filter is ignored even when it is still current.
    if (!node || node->isHidden()) return;
    if (node->childCount() > 0) {
      node->setExpanded(true);
      // Skips the children the filter hid. For example, if filtering hides a department's first
      // two employees, the third becomes current, and a second press accepts it. When every child
      // is hidden, nothing changes.
      for (int i = 0; i < node->childCount(); ++i)
        if (!node->child(i)->isHidden()) {
          d->tv->setCurrentItem(node->child(i));
          break;
        }
      return;
    }
    // A top-level item with no children is a department without employees, so it can never be
    // accepted.
    if (!node->parent()) return;
    d->code = node->data(0, CodeRole).toString();
    d->name = node->data(0, NameRole).toString();
    accept();
  };
  connect(btnLocate, &QPushButton::clicked, this, choose);
  connect(btnSelect, &QPushButton::clicked, this, choose);
  connect(d->tv, &QTreeWidget::itemDoubleClicked, this, choose);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(d->edtFind, &QLineEdit::textChanged, this, &TfrmSelWorker::filter);
  // the arrows walk the tree while the typing stays in the find box
  d->edtFind->installEventFilter(this);

  // a result set of its own: the caller may be walking the shared queries
  Query q(&db());
  // The left join keeps departments that have no employees: their single row has an empty wkcode,
  // which makes the department node but no child. Ordering by bmcode keeps each department's rows
  // together, and the loop relies on that to make exactly one node per department.
  q.open("select * from depart a left join worker b on a.bmcode=b.bmcode order by a.bmcode,wkcode");
  QTreeWidgetItem* department = nullptr;
  QString lastDepartment;
  for (q.first(); !q.eof(); q.next()) {
    // a.bmcode is taken from depart, so it is present even where the join found no worker.
    QString bmcode = q.str("a.bmcode");
    // A new node starts whenever the code changes. The null test covers the first row, where
    // lastDepartment has not been set yet.
    if (!department || bmcode != lastDepartment) {
      department = new QTreeWidgetItem(d->tv, {MyFun::codeName(bmcode, q.str("bmname"))});
      lastDepartment = bmcode;
    }
    QString wkcode = q.str("wkcode");
    if (wkcode.isEmpty()) continue;
    auto* employee = new QTreeWidgetItem(department, {MyFun::codeName(wkcode, q.str("wkname"))});
    employee->setData(0, CodeRole, wkcode);
    employee->setData(0, NameRole, q.str("wkname"));
  }
  // Focus starts in the find box, so typing filters straight away.
  d->edtFind->setFocus();
}

// d is a raw pointer owned by the dialog and freed only here.
TfrmSelWorker::~TfrmSelWorker() { delete d; }
QString TfrmSelWorker::wkcode() const { return d->code; }
QString TfrmSelWorker::wkname() const { return d->name; }

// Only the employees whose code or name holds the text stay, under their
// departments, opened; the first of them is highlighted. No text shows the
// whole tree as it came.
void TfrmSelWorker::filter(const QString& typed) {
  // The text is trimmed, so a box holding only spaces acts like an empty one and shows the whole
  // tree.
  const QString text = typed.trimmed();
  QTreeWidgetItem* first = nullptr;
  // Repainting is paused while items are hidden one by one, so the tree redraws once at the end.
  d->tv->setUpdatesEnabled(false);
  for (int i = 0; i < d->tv->topLevelItemCount(); ++i) {
    QTreeWidgetItem* department = d->tv->topLevelItem(i);
    bool any = false;
    for (int j = 0; j < department->childCount(); ++j) {
      QTreeWidgetItem* employee = department->child(j);
      bool match = text.isEmpty() || employee->data(0, CodeRole).toString().contains(text, Qt::CaseInsensitive) ||
                   employee->data(0, NameRole).toString().contains(text, Qt::CaseInsensitive);
      employee->setHidden(!match);
      // first is set only while there is text, so clearing the box leaves the current item where
      // it was.
      if (match && !first && !text.isEmpty()) first = employee;
      any = any || match;
    }
    department->setHidden(!text.isEmpty() && !any);
    // With an empty box every department is shown again and collapsed. With text, only the
    // departments that have a match are shown, and they are opened.
    department->setExpanded(!text.isEmpty() && any);
  }
  d->tv->setUpdatesEnabled(true);
  if (first) d->tv->setCurrentItem(first);
}

bool TfrmSelWorker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == d->edtFind && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        // The key event goes to the tree unchanged and is then swallowed, so the find box never
        // sees it. Every other key, including left, right and Enter, stays with the find box.
        QApplication::sendEvent(d->tv, event);
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}
