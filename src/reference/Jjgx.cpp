/*
 * Shows the piecework trades from jjgz in a tree and the processes of the selected trade, from
 * jjgx, in a read-only grid. Changing the tree selection reopens the grid. Adding and modifying go
 * through a TfrmJjgxMdy dialog, and deleting removes a process together with its jjgx_d split
 * rows. Toolbar actions also print, locate a code, set up and export the grid.
 */
#include "reference/Jjgx.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/Input.h"
#include "reference/JjgxMdy.h"
#include "store/DBFun.h"
#include "toolkit/DataGrid.h"
#include "toolkit/DataSet.h"
#include "toolkit/GridPrinter.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Setup.h"

TfrmJjgx::TfrmJjgx(QWidget* parent) : TChildWindow(parent) {
  setObjectName("TfrmJjgx");
  setWindowTitle(QStringLiteral("计件工序设置"));

  QToolBar* bar = createOwnToolBar(QStringLiteral("工序设置"), "tbJjgx");
  btnAppend = addTool("btnAppend", QStringLiteral("增加"), QStyle::SP_FileIcon);
  btnMdy = addTool("btnMdy", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
  btnDel = addTool("btnDel", QStringLiteral("删除"), QStyle::SP_TrashIcon);
  bar->addSeparator();
  btnPrint = addTool("btnPrint", QStringLiteral("打印"), QStyle::SP_DialogSaveButton);
  btnLocate = addTool("btnLocate", QStringLiteral("定位"), QStyle::SP_FileDialogContentsView);
  btnSetup = addTool("btnSetup", QStringLiteral("设置"), QStyle::SP_FileDialogListView);
  btnExport = addTool("btnExport", QStringLiteral("导出"), QStyle::SP_ArrowRight);
  bar->addSeparator();
  btnClose = addTool("btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);

  auto* title = new QLabel(QStringLiteral("工序设置"), this);
  title->setObjectName("lblTitle");
  title->setAlignment(Qt::AlignCenter);
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 8);
  big.setBold(true);
  title->setFont(big);
  title->setFrameShape(QFrame::Panel);
  title->setFrameShadow(QFrame::Raised);
  title->setMinimumHeight(44);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName("Splitter1");
  auto* groupGz = new QGroupBox(QStringLiteral("工种列表"), split);
  tvGz = new QTreeWidget(groupGz);
  tvGz->setObjectName("tvGz");
  tvGz->setHeaderHidden(true);
  tvGz->setRootIsDecorated(false);
  tvGz->setEditTriggers(QAbstractItemView::NoEditTriggers);
  (new QVBoxLayout(groupGz))->addWidget(tvGz);

  auto* groupGx = new QGroupBox(QStringLiteral("工序列表"), split);
  grid = new DataGrid(groupGx);
  grid->setObjectName("grid");
  // Rows are changed only through the dialog, never in the grid.
  grid->setGridReadOnly(true);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  (new QVBoxLayout(groupGx))->addWidget(grid);
  split->setStretchFactor(1, 1);
  split->setSizes({200, 800});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(title);
  layout->addWidget(split, 1);

  grid->setColumns({
      {"gxcode", QStringLiteral("工序代码"), 80},
      {"gxname", QStringLiteral("工序名称"), 200},
      {"unit", QStringLiteral("计价单位"), 80},
      {"price", QStringLiteral("计件单价"), 100},
      {"rs", QStringLiteral("工序人数"), 80},
  });
  qryJjgx = new DataSet(this);
  qryJjgx->setObjectName("qryJjgx");
  qryJjgx->setConnection(&db());
  grid->setDataSet(qryJjgx);

  pmJjgx = new QMenu(this);
  pmJjgx->setObjectName("pmJjgx");
  Guard::connect(pmJjgx->addAction(QStringLiteral("增加工序")), &QAction::triggered, this, &TfrmJjgx::btnAppendClick);
  Guard::connect(pmJjgx->addAction(QStringLiteral("修改工序")), &QAction::triggered, this, &TfrmJjgx::btnMdyClick);
  Guard::connect(pmJjgx->addAction(QStringLiteral("删除工序")), &QAction::triggered, this, &TfrmJjgx::btnDelClick);
  grid->setPopupMenu(pmJjgx);
  Guard::connect(grid, &QAbstractItemView::doubleClicked, this, &TfrmJjgx::btnMdyClick);

  Guard::connect(btnAppend, &QAction::triggered, this, &TfrmJjgx::btnAppendClick);
  Guard::connect(btnMdy, &QAction::triggered, this, &TfrmJjgx::btnMdyClick);
  Guard::connect(btnDel, &QAction::triggered, this, &TfrmJjgx::btnDelClick);
  Guard::connect(btnPrint, &QAction::triggered, this, &TfrmJjgx::btnPrintClick);
  Guard::connect(btnLocate, &QAction::triggered, this, &TfrmJjgx::btnLocateClick);
  connect(btnSetup, &QAction::triggered, this, [this] { Setup::showDialog(this, "Jjgx", grid); });
  connect(btnExport, &QAction::triggered, this, [this] { Setup::exportGrid(grid, this); });
  connect(btnClose, &QAction::triggered, this, &TfrmJjgx::close);
  // Every change of the current trade, including the first selection made below, reopens the
  // process grid.
  connect(tvGz, &QTreeWidget::currentItemChanged, this, [this] { openGrid(); });

  move(0, 0);
  setWindowState(Qt::WindowMaximized);
  fillTrades();
  // Selecting the first trade fires currentItemChanged, so the grid opens with that trade's
  // processes; with no trades the grid stays closed.
  if (tvGz->topLevelItemCount() > 0) tvGz->setCurrentItem(tvGz->topLevelItem(0));
  // Loaded after setColumns so the saved settings have columns to apply to.
  Setup::loadColumns("Jjgx", grid);
}

void TfrmJjgx::fillTrades() {
  tvGz->clear();
  Query& q = dmMain()->qryExec;
  q.open("select * from jjgz order by gzcode");
  for (q.first(); !q.eof(); q.next()) {
    // The visible text is "code-name"; the bare code goes into UserRole so gzcode() need not parse
    // the text.
    auto* node = new QTreeWidgetItem(tvGz, {q.str("gzcode") + "-" + q.str("gzname")});
    node->setData(0, Qt::UserRole, q.str("gzcode"));
  }
  q.close();
}

QString TfrmJjgx::gzcode() const {
  QTreeWidgetItem* node = tvGz->currentItem();
  // Empty when no trade is selected.
  return node ? node->data(0, Qt::UserRole).toString() : QString();
}

void TfrmJjgx::openGrid() {
  // With no trade selected the grid keeps its current rows.
  if (!tvGz->currentItem()) return;
  qryJjgx->close();
  qryJjgx->setSql("select * from jjgx where gzcode=:gzcode order by gxcode");
  qryJjgx->bind("gzcode", gzcode());
  qryJjgx->open();
}

void TfrmJjgx::btnAppendClick() {
  QTreeWidgetItem* node = tvGz->currentItem();
  if (!node) return;
  TfrmJjgxMdy dlg(window());
  dlg.setMode(1);
  dlg.setGzcode(gzcode());
  dlg.setWindowTitle(QStringLiteral("增加工序"));
  dlg.lblGz->setText(QStringLiteral("所属工种：") + node->text(0));
  // The dialog starts with the next free process code for this trade.
  dlg.edtCode->setText(DBFun::nextProcessCode(gzcode()));
  dlg.exec();
  // The grid is reloaded whatever the dialog returns, because in add mode the dialog saves and
  // stays open for further processes. The cursor then moves to the last row in process-code order.
  openGrid();
  qryJjgx->last();
}

void TfrmJjgx::btnMdyClick() {
  QTreeWidgetItem* node = tvGz->currentItem();
  if (!node || qryJjgx->isEmpty()) return;
  TfrmJjgxMdy dlg(window());
  dlg.setMode(2);
  dlg.setGzcode(gzcode());
  dlg.setWindowTitle(QStringLiteral("修改工序"));
  dlg.lblGz->setText(QStringLiteral("所属工种：") + node->text(0));
  // The code is locked because it identifies the row being modified and its split rows.
  dlg.edtCode->setEnabled(false);
  QString code = qryJjgx->str("gxcode");
  // Recalculation is off while the fields are filled, so setting the price text does not trigger
  // recalcPrices.
  dlg.setRecalc(false);
  dlg.edtCode->setText(code);
  dlg.edtName->setText(qryJjgx->str("gxname"));
  dlg.edtUnit->setText(qryJjgx->str("unit"));
  FieldValue price = qryJjgx->field("price");
  dlg.edtPrice->setText(price.isNull() ? QString() : TfrmJjgxMdy::priceText(price.asFloat()));
  dlg.edtRs->setText(qryJjgx->str("rs"));
  dlg.setRecalc(true);
  // A cancelled dialog leaves the grid as it was; after a save the grid is reopened and the
  // modified process is selected again by its code.
  if (dlg.exec() != QDialog::Accepted) return;
  openGrid();
  qryJjgx->locate("gxcode", code);
}

// The split rows go with their process in one transaction, so a refused
// delete leaves both as they were.
void TfrmJjgx::btnDelClick() {
  if (qryJjgx->isEmpty()) return;
  // The code is read before the question, so the delete uses the row that was current when the
  // user was asked.
  QString code = qryJjgx->str("gxcode");
  if (!MsgBox::ask(QStringLiteral("确认要删除工序：") + qryJjgx->str("gxname") + QStringLiteral("吗？"), this)) return;
  try {
    Transaction t(db());
    Query& q = dmMain()->qryExec;
    q.close();
    // The split rows are deleted first and then the process itself, both matched on the same trade
    // and process codes.
    q.setSql("delete from jjgx_d where gzcode=:gzcode and gxcode=:gxcode");
    q.bind("gzcode", gzcode()).bind("gxcode", code);
    q.exec();
    q.setSql("delete from jjgx where gzcode=:gzcode and gxcode=:gxcode");
    q.bind("gzcode", gzcode()).bind("gxcode", code);
    q.exec();
    t.commit();
  } catch (const StoreError&) {
    MsgBox::error(QStringLiteral("工序删除失败！"), QStringLiteral("提示"), this);
    return;
  }
  // The grid is reopened only after a successful commit; on failure it is left unchanged.
  openGrid();
}

void TfrmJjgx::btnPrintClick() {
  // Nothing is printed until a trade's processes have been opened.
  if (!qryJjgx->isActive()) return;
  GridPrintOptions options;
  options.pageHeader = QStringLiteral("工序设置");
  options.headerFont = QFont(font().family(), 16, QFont::Bold);
  // The selected trade's text is printed above the grid.
  if (QTreeWidgetItem* node = tvGz->currentItem()) options.textBefore = QStringLiteral("工种：") + node->text(0);
  options.textFont = font();
  GridPrinter::preview(this, grid, options);
}

void TfrmJjgx::btnLocateClick() {
  QString code = Input(QStringLiteral("工序输入"), QStringLiteral("请输入工序代码"));
  // An empty or cancelled input does nothing; otherwise the code is looked up in the grid's gxcode
  // column.
  if (!code.isEmpty()) qryJjgx->locate("gxcode", code);
}
