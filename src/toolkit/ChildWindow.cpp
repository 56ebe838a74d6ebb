#include "toolkit/ChildWindow.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>

#include "common/MyFun.h"
#include "toolkit/CommandKeys.h"

TChildWindow::TChildWindow(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
}

void TChildWindow::setOwnToolBar(QToolBar* bar) {
  toolBar_ = bar;
  if (bar) {
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->hide();
  }
}

QToolBar* TChildWindow::createOwnToolBar(const QString& title, const QString& objectName) {
  auto* bar = new QToolBar(title, this);
  bar->setObjectName(objectName);
  setOwnToolBar(bar);
  return bar;
}

QAction* TChildWindow::addTool(const char* objectName, const QString& text, QStyle::StandardPixmap icon) {
  QAction* a = toolBar_->addAction(style()->standardIcon(icon), text);
  a->setObjectName(QString::fromLatin1(objectName));
  if (QWidget* w = toolBar_->widgetForAction(a)) w->setObjectName(a->objectName());
  return a;
}

// By then the window has all its commands, and a mode has removed the ones
// it does not offer.
bool TChildWindow::event(QEvent* event) {
  if (event->type() == QEvent::Show && !keysBound_) {
    keysBound_ = true;
    CommandKeys::bind(this, toolBar_);
  }
  return QWidget::event(event);
}

// The toolbar lives in the main window's tool area while the window is open;
// it goes with the window.
TChildWindow::~TChildWindow() { delete toolBar_.data(); }

// A child in the document area is closed through its frame, which asks the
// window and goes with it; without a document area (tests) the windows are
// top-level.
bool TChildWindow::closeAll() {
  QList<QPointer<QWidget>> open;
  if (QMdiArea* area = MyFun::mdiArea()) {
    const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) open << *it;  // the one in front first
  } else {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TChildWindow*>(w) && w->isVisible()) open << w;
  }
  for (const QPointer<QWidget>& w : open)
    if (w && w->isVisible() && !w->close()) return false;
  return true;
}
