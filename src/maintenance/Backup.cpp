/*
 * Builds the backup dialog: a directory field with a browse button, a progress bar, and Backup and
 * Cancel buttons. The field starts from the Backup/BkDir setting, and chooseDir updates both the
 * field and that setting. backup checks the field, asks Archive for a timestamped file name, and
 * writes the database into that directory while the bar follows the reported percentage. Success
 * needs both r.ok and at least one file written; anything else shows r.error.
 */
#include "maintenance/Backup.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/MyFun.h"
#include "maintenance/Archive.h"
#include "maintenance/Maintain.h"
#include "toolkit/FileDialog.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"

namespace {
const char* const kChooseCaption = "请选择备份文件存放的目录";

// Appends a slash only when one is missing, so "/home/u" and "/home/u/" both become "/home/u/" and
// a file name can be joined by plain concatenation.
QString withSlash(QString dir) {
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}
}  // namespace

TfrmBackup::TfrmBackup(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmBackup");
  setWindowTitle(QStringLiteral("数据备份"));

  auto* group = new QGroupBox(QStringLiteral("提示"), this);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(makeHintPanel(group, {QStringLiteral("为安全起见，建议每天备份数据！"),
                                               QStringLiteral("备份文件的后缀为 .bak，压缩格式，支持winzip，winrar解压"),
                                               QStringLiteral("备份文件名份格式为：jjgzyyyyMMdd_HHmmss.bak。")}));

  edtDir = new QLineEdit(this);
  edtDir->setObjectName("edtDir");
  btnDir = new QToolButton(this);
  btnDir->setObjectName("btnDir");
  btnDir->setText(QStringLiteral("..."));
  btnDir->setToolTip(QString::fromUtf8(kChooseCaption));
  pbBackup = new QProgressBar(this);
  pbBackup->setObjectName("pbBackup");
  pbBackup->setRange(0, 100);
  pbBackup->setValue(0);
  auto* dirLabel = new QLabel(QStringLiteral("备份至->"), this);
  dirLabel->setBuddy(edtDir);
  auto* barLabel = new QLabel(QStringLiteral("备份进度"), this);
  barLabel->setBuddy(pbBackup);

  auto* dirRow = new QHBoxLayout;
  dirRow->setSpacing(0);
  dirRow->addWidget(edtDir);
  dirRow->addWidget(btnDir);
  auto* form = new QGridLayout;
  form->addWidget(dirLabel, 0, 0);
  form->addLayout(dirRow, 0, 1);
  form->addWidget(barLabel, 1, 0);
  form->addWidget(pbBackup, 1, 1);

  btnBackup = new QPushButton(QStringLiteral("备份(&B)"), this);
  btnBackup->setObjectName("btnBackup");
  btnBackup->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  Guard::connect(btnDir, &QToolButton::clicked, this, &TfrmBackup::chooseDir);
  Guard::connect(btnBackup, &QPushButton::clicked, this, &TfrmBackup::backup);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnBackup);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // Fixed size: the dialog takes its layout's size hint and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // There are no drive letters here; the home directory is the natural start.
  edtDir->setText(MyFun::readIni("Backup", "BkDir", withSlash(QDir::homePath())));
}

void TfrmBackup::chooseDir() {
  // The picker opens at whatever the field holds now. An empty result means the user cancelled,
  // and the field and the setting stay as they were.
  QString dir = FileDialog::getExistingDirectory(this, QString::fromUtf8(kChooseCaption), edtDir->text());
  if (dir.isEmpty()) return;
  dir = withSlash(dir);
  edtDir->setText(dir);
  // Puts the cursor at the end so the tail of a long path stays visible.
  edtDir->setCursorPosition(dir.size());
  // Only a browsed directory is saved; text typed straight into the field is used by backup but is
  // not written back.
  MyFun::writeIni("Backup", "BkDir", dir);
}

void TfrmBackup::backup() {
  QString dir = edtDir->text();
  if (dir.isEmpty()) {
    MsgBox::error(QString::fromUtf8(kChooseCaption), QStringLiteral("提示"), this);
    return;
  }
  // Rejects a path that does not exist or that names a file. The slash is added only after this
  // check.
  if (!QFileInfo(dir).isDir()) {
    MsgBox::error(QStringLiteral("目录不正确"), QStringLiteral("提示"), this);
    return;
  }
  dir = withSlash(dir);
  const QString name = Archive::backupFileName(QDateTime::currentDateTime());
  // Reset so that a second backup from the same dialog starts from an empty bar.
  pbBackup->setValue(0);
  // The copy is read through the store's own backup, so the connection stays open.
  const Archive::Result r = Archive::writeBackup(TdmMain::databasePath(), dir + name, [this](int percent) {
    pbBackup->setValue(percent);
    // repaint rather than update, because the write runs on this thread and a queued paint would
    // not happen until writeBackup returns.
    pbBackup->repaint();
  });
  // A result marked ok but with zero files is still reported as a failure.
  if (r.ok && r.files > 0)
    MsgBox::info(QStringLiteral("备份成功，文件名为：") + "\n" + name, QStringLiteral("提示"), this);
  else
    MsgBox::error(QStringLiteral("备份失败(") + r.error + ")", QStringLiteral("错误"), this);
}
