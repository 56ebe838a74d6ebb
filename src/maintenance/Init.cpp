/*
 * Builds the data initialisation dialog, with one check box per Clearing group; employees,
 * piece-work data and salary data are ticked by default. run turns the ticked boxes into a group
 * list, asks for confirmation and closes every child window. It then copies the database to a kept
 * file and only after that empties the groups through Clearing::empty. If emptying throws
 * StoreError the kept copy is deleted; on success the user is told where the copy lies.
 */
#include "maintenance/Init.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/ErrorText.h"
#include "maintenance/Archive.h"
#include "maintenance/Clearing.h"
#include "toolkit/ChildWindow.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"

TfrmInit::TfrmInit(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmInit");
  setWindowTitle(QStringLiteral("数据初始化"));

  auto* group = new QGroupBox(QStringLiteral("数据列表"), this);
  // Each box is a child of the group box, so it is destroyed with the dialog and needs no separate
  // owner.
  auto box = [group](const char* text, const char* name, bool checked) {
    auto* b = new QCheckBox(QString::fromUtf8(text), group);
    b->setObjectName(name);
    b->setChecked(checked);
    return b;
  };
  chkOperator = box("操作员、权限", "chkOperator", false);
  chkJjgz = box("工种、工序、系数", "chkJjgz", false);
  chkGzxm = box("工资项目及公式", "chkGzxm", false);
  chkDepart = box("部门、职位", "chkDepart", false);
  chkWorker = box("员工档案", "chkWorker", true);
  chkJjData = box("计件数据", "chkJjData", true);
  chkGzData = box("工资数据", "chkGzData", true);
  auto* grid = new QGridLayout(group);
  grid->addWidget(chkOperator, 0, 0);
  grid->addWidget(chkJjgz, 1, 0);
  grid->addWidget(chkGzxm, 2, 0);
  grid->addWidget(chkDepart, 3, 0);
  grid->addWidget(chkWorker, 0, 1);
  grid->addWidget(chkJjData, 1, 1);
  grid->addWidget(chkGzData, 2, 1);
  grid->setHorizontalSpacing(40);

  btnYes = new QPushButton(QStringLiteral("清空"), this);
  btnYes->setObjectName("btnYes");
  // Neither button is auto-default, so pressing Enter in the dialog does not trigger the
  // irreversible clear.
  btnYes->setAutoDefault(false);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  Guard::connect(btnYes, &QPushButton::clicked, this, &TfrmInit::run);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* notice = new QLabel(QStringLiteral("清空前将关闭所有打开的窗口，并在 data 目录中保留一份数据库副本。"), this);
  notice->setObjectName("lblNotice");
  notice->setWordWrap(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnYes);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(notice);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmInit::run() {
  // Pairs each box with its group in the order the dialog shows them. The loop keeps that order
  // for both the question and the group list, though Clearing::empty applies its own order.
  const std::pair<QCheckBox*, Clearing::Group> boxes[] = {
      {chkOperator, Clearing::Group::Operators},  {chkJjgz, Clearing::Group::Trades},
      {chkGzxm, Clearing::Group::Items},          {chkDepart, Clearing::Group::Departments},
      {chkWorker, Clearing::Group::Employees},    {chkJjData, Clearing::Group::PieceWork},
      {chkGzData, Clearing::Group::Salary},
  };
  // The question names the groups in the order the dialog shows them.
  QStringList ticked;
  QVector<Clearing::Group> groups;
  for (const auto& [box, group] : boxes)
    if (box->isChecked()) {
      ticked << box->text();
      groups << group;
    }
  // With nothing ticked there is nothing to clear, so no question is asked and no window is
  // closed.
  if (ticked.isEmpty()) {
    MsgBox::error(QStringLiteral("请选择数据项目"), QStringLiteral("提示"), this);
    return;
  }
  if (!MsgBox::ask(QStringLiteral("将清空：") + ticked.join(QStringLiteral("、")) +
                       QStringLiteral("。清空后不能恢复，确定吗？"),
                   this, MsgBox::Answer::No))
    return;
  // A window still holding the data could write it back afterwards.
  if (!TChildWindow::closeAll()) return;

  const QString database = TdmMain::databasePath();
  const QString kept = Archive::safetyCopyName(database);
  // The copy is made before anything is deleted. If it cannot be made, the run stops here with no
  // window data or table changed.
  const Archive::Result copy = Archive::snapshot(database, kept);
  if (!copy.ok) {
    MsgBox::error(QStringLiteral("数据初始化失败(无法保留数据库副本：") + copy.error + ")", QStringLiteral("提示"), this);
    return;
  }
  try {
    Clearing::empty(db(), groups);
  } catch (const StoreError& e) {
    QFile::remove(kept);  // nothing was emptied
    MsgBox::error(QStringLiteral("数据初始化失败(") + ErrorText::of(e) + ")", QStringLiteral("提示"), this);
    return;
  }
  // The path is shown with native separators, for example backslashes on Windows.
  MsgBox::info(QStringLiteral("数据初始化成功\n清空前的数据已保存为：") + QDir::toNativeSeparators(kept),
               QStringLiteral("提示"), this);
}
