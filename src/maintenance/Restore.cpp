/*
 * Builds the restore dialog: hint text, a progress bar, and Restore and Cancel buttons. restore
 * asks for a .bak file, starting in the saved backup directory, and confirms with the user. It
 * then closes every child window and has Archive::restore replace the database file while a
 * ConnectionPause is alive. As in the backup dialog, success needs r.ok and at least one file.
 */
#include "maintenance/Restore.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/MyFun.h"
#include "maintenance/Archive.h"
#include "maintenance/Maintain.h"
#include "toolkit/ChildWindow.h"
#include "toolkit/FileDialog.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"

TfrmRestore::TfrmRestore(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmRestore");
  setWindowTitle(QStringLiteral("数据恢复"));

  auto* group = new QGroupBox(QStringLiteral("提示"), this);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(makeHintPanel(group, {QStringLiteral("恢复数据之前要慎重！"),
                                               QStringLiteral("恢复数据后，系统当前的数据将被取代"),
                                               QStringLiteral("恢复数据时，应选择最后一次生成的最新备份文件"),
                                               QStringLiteral("恢复前将关闭所有打开的窗口")}));

  pbRestore = new QProgressBar(this);
  pbRestore->setObjectName("pbRestore");
  pbRestore->setRange(0, 100);
  pbRestore->setValue(0);
  auto* barLabel = new QLabel(QStringLiteral("恢复进度"), this);
  barLabel->setBuddy(pbRestore);
  auto* form = new QHBoxLayout;
  form->addWidget(barLabel);
  form->addWidget(pbRestore, 1);

  btnRestore = new QPushButton(QStringLiteral("恢复(&R)"), this);
  btnRestore->setObjectName("btnRestore");
  btnRestore->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  Guard::connect(btnRestore, &QPushButton::clicked, this, &TfrmRestore::restore);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnRestore);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmRestore::restore() {
  // The start directory reuses the BkDir setting that the backup dialog writes, so the picker
  // opens where backups were last saved. The fallback here is the home directory without a forced
  // trailing slash.
  const QString file = FileDialog::getOpenFileName(this, QString(), MyFun::readIni("Backup", "BkDir", QDir::homePath()),
                                                   QStringLiteral("backup files(*.bak)"));
  if (file.isEmpty()) return;
  // Guards against a typed name that does not exist or that names a directory.
  if (!QFileInfo(file).isFile()) {
    MsgBox::error(QStringLiteral("文件不存在"), QStringLiteral("提示"), this);
    return;
  }
  if (!MsgBox::ask(QStringLiteral("确认要把文件") + "\n" + file + "\n" + QStringLiteral("恢复到系统中吗？"), this)) return;
  // A window still showing the old data could write it back over the restored.
  if (!TChildWindow::closeAll()) return;
  // Reset so that a repeated restore starts from an empty bar.
  pbRestore->setValue(0);
  Archive::Result r;
  {
    // The inner block limits the pause to the restore call itself. Its destructor runs as soon as
    // Archive::restore returns, before any message box is shown.
    ConnectionPause pause;
    r = Archive::restore(file, TdmMain::databasePath(), [this](int percent) {
      pbRestore->setValue(percent);
      // Forced repaint, because the restore runs on this thread and a queued update would only
      // paint after it finished.
      pbRestore->repaint();
    });
  }
  if (r.ok && r.files > 0)
    MsgBox::info(QStringLiteral("恢复完毕"), QStringLiteral("提示"), this);
  else
    MsgBox::error(QStringLiteral("恢复失败(") + r.error + ")", QStringLiteral("错误"), this);
}
