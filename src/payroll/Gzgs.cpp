/*
 * Lists the salary formulas joined to their target items and lets the user add, modify or delete
 * them, or open the tax rate table. qryGzgs is opened on first show and closed when the window
 * closes. Add and modify run TfrmGzgsMdy, then reopen the list and move back to a row. Delete
 * removes the gzgs row by its number. The tax table is opened only with the Formulas permission.
 */
#include "payroll/Gzgs.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "payroll/GzgsMdy.h"
#include "payroll/TaxRate.h"
#include "store/DBFun.h"
#include "toolkit/DataGrid.h"
#include "toolkit/EnterAsTab.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"
#include "store/Permission.h"

TfrmGzgs::TfrmGzgs(QWidget* parent) : TChildWindow(parent) {
  setObjectName("TfrmGzgs");
  setWindowTitle("计算公式定义");
  setWindowState(Qt::WindowMaximized);

  QToolBar* bar = createOwnToolBar("计算公式定义", "tbGzgs");
  // The helper returns the toolbar's button widget for each action, so the btn members are
  // QToolButtons rather than actions.
  auto tool = [&](const char* name, const QString& caption, QStyle::StandardPixmap icon, void (TfrmGzgs::*slot)()) {
    QAction* a = addTool(name, caption, icon);
    Guard::connect(a, &QAction::triggered, this, slot);
    return qobject_cast<QToolButton*>(bar->widgetForAction(a));
  };
  btnAppend = tool("btnAppend", "增加", QStyle::SP_FileDialogNewFolder, &TfrmGzgs::append);
  btnMdy = tool("btnMdy", "修改", QStyle::SP_FileDialogDetailedView, &TfrmGzgs::modify);
  btnDel = tool("btnDel", "删除", QStyle::SP_TrashIcon, &TfrmGzgs::remove);
  bar->addSeparator();
  btnTax = tool("btnTax", "税率表", QStyle::SP_FileDialogListView, &TfrmGzgs::editTaxTable);
  btnTax->setToolTip("个税税率表");
  bar->addSeparator();
  QAction* exit = addTool("btnExit", "退出", QStyle::SP_DialogCloseButton);
  connect(exit, &QAction::triggered, this, &QWidget::close);
  btnExit = qobject_cast<QToolButton*>(bar->widgetForAction(exit));

  auto* band = new QLabel("计算公式定义", this);
  band->setObjectName("lblBand");
  band->setAlignment(Qt::AlignCenter);
  band->setFrameShape(QFrame::Panel);
  band->setFrameShadow(QFrame::Raised);
  QFont f = band->font();
  f.setPointSize(f.pointSize() + 3);
  f.setBold(true);
  band->setFont(f);
  band->setMinimumHeight(30);

  qryGzgs.setConnection(&db());
  // Joining on fname leaves out formulas whose target item no longer exists. Both tables carry xh
  // and fname, so those columns are qualified with s. here and in modify and remove.
  qryGzgs.setSql("select * from gzgs s,gzxm x where s.fname=x.fname order by s.xh");

  grid = new DataGrid(this);
  grid->setObjectName("grid");
  grid->setColumns({{"s.xh", "序号", 50},
                    {"s.fname", "项目编码", 70},
                    {"xmname", "项目名称", 110},
                    {"gs", "计算公式", 180},
                    {"gsdesc", "公式描述", 220},
                    {"con", "采用条件", 140},
                    {"condesc", "条件描述", 180}});
  grid->setGridReadOnly(true);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setDataSet(&qryGzgs);
  Guard::connect(grid, &QAbstractItemView::doubleClicked, this, &TfrmGzgs::modify);

  pmGrid = new QMenu(this);
  pmGrid->setObjectName("pmGrid");
  Guard::connect(pmGrid->addAction("增加公式"), &QAction::triggered, this, &TfrmGzgs::append);
  Guard::connect(pmGrid->addAction("修改公式"), &QAction::triggered, this, &TfrmGzgs::modify);
  Guard::connect(pmGrid->addAction("删除公式"), &QAction::triggered, this, &TfrmGzgs::remove);
  grid->setPopupMenu(pmGrid);

  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  top->addWidget(band);
  top->addWidget(grid, 1);
  resize(800, 450);
  new EnterAsTab(this);
}

void TfrmGzgs::showEvent(QShowEvent* event) {
  TChildWindow::showEvent(event);
  // The list is opened on show rather than in the constructor, and only when it is not already
  // open.
  if (!qryGzgs.isActive()) qryGzgs.open();
}

void TfrmGzgs::closeEvent(QCloseEvent* event) {
  qryGzgs.close();
  TChildWindow::closeEvent(event);
}

void TfrmGzgs::reopen() {
  qryGzgs.close();
  qryGzgs.open();
}

void TfrmGzgs::append() {
  {
    TfrmGzgsMdy dlg(this);
    dlg.setMode(TfrmGzgsMdy::Add);
    dlg.setWindowTitle("增加公式");
    dlg.exec();
  }
  reopen();
  qryGzgs.last();
}

void TfrmGzgs::modify() {
  if (qryGzgs.isEmpty()) return;
  // The number is read before the dialog runs because reopen() moves the cursor; locate uses it
  // afterwards to return to the same formula.
  const int xh = int(qryGzgs.field("s.xh").asInteger());
  TfrmGzgsMdy dlg(this);
  dlg.setMode(TfrmGzgsMdy::Modify, xh);
  dlg.setWindowTitle("修改公式");
  // The target is chosen by the same code-and-name text the dialog builds with MyFun::codeName;
  // when no entry matches, findText gives -1 and the combo has no current item.
  dlg.cboDest->setCurrentIndex(dlg.cboDest->findText(MyFun::codeName(qryGzgs.str("s.fname"), qryGzgs.str("xmname"))));
  dlg.edtGs->setText(qryGzgs.str("gs"));
  dlg.edtCon->setText(qryGzgs.str("con"));
  if (dlg.exec() != QDialog::Accepted) return;
  reopen();
  qryGzgs.locate("s.xh", xh);
}

void TfrmGzgs::remove() {
  if (qryGzgs.isEmpty()) return;
  if (!MsgBox::ask("确定要删除吗？", this)) return;
  Query q(&db());
  q.setSql("delete from gzgs where xh=:xh");
  q.bind(":xh", qryGzgs.field("s.xh").asInteger());
  q.exec();  // a refusal reaches the general error box; the list stays as it was
  reopen();
}

void TfrmGzgs::editTaxTable() {
  // Errors while building or running the rate dialog are shown with the read-failure prefix
  // instead of leaving this window.
  if (!DBFun::hasPermission(Permission::Formulas)) {
    MsgBox::error("本功能无操作权限", "提示", this);
    return;
  }
  try {
    TfrmTaxRate dlg(this);
    dlg.exec();
  } catch (const std::exception& e) {
    MsgBox::error("读取个税税率表失败(" + ErrorText::of(e) + ")", "错误", this);
  }
}
