/*
 * Builds the About dialog: an icon, the program name, its version with the build date, the
 * database path taken from TdmMain, and the licence text read from compiled-in resources. All the
 * pictures and text come from the "about" resource, which is initialised first; Close accepts the
 * dialog.
 */
#include "app/About.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MainDM.h"

// Parsed with the C locale so the English month abbreviation is read regardless of the user's
// locale; an unparsable date is invalid, and toString then gives an empty string.
QString TfrmAbout::buildDate() {
  // __DATE__ is "Mmm dd yyyy", with a blank before a one-digit day
  const QDate d = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
  return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The dialog's resources live in a static library: linked in on first use.
static void loadAboutResources() { Q_INIT_RESOURCE(about); }

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  // Must run before the pixmap and licence file below are read from ":/about/".
  loadAboutResources();
  setObjectName("TfrmAbout");
  setWindowTitle(QStringLiteral("关于"));

  auto* icon = new QLabel(this);
  icon->setObjectName("imgIcon");
  // Fits the image within 96 by 96 without distorting it.
  icon->setPixmap(QPixmap(QStringLiteral(":/about/qinghe.png")).scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));

  lblName = new QLabel(QStringLiteral("青禾工资管理系统"), this);
  lblName->setObjectName("lblName");
  QFont big = lblName->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  lblName->setFont(big);

  lblVersion = new QLabel(
      QStringLiteral("版本：V2010（%1）\n编译日期：%2").arg(QLatin1String(QH_VERSION), buildDate()), this);
  lblVersion->setObjectName("lblVersion");

  lblDatabase = new QLabel(QStringLiteral("数据库：") + QDir::toNativeSeparators(TdmMain::databasePath()), this);
  lblDatabase->setObjectName("lblDatabase");
  // Selectable so the user can copy the path.
  lblDatabase->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblDatabase->setWordWrap(true);

  auto* lblLicences = new QLabel(QStringLiteral("使用的程序库及其许可证"), this);
  memLicences = new QPlainTextEdit(this);
  memLicences->setObjectName("memLicences");
  memLicences->setReadOnly(true);
  memLicences->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFile licences(QStringLiteral(":/about/licences.txt"));
  // If the resource cannot be opened, the box stays empty and no error is shown.
  if (licences.open(QIODevice::ReadOnly)) memLicences->setPlainText(QString::fromUtf8(licences.readAll()));
  memLicences->setMinimumSize(520, 190);
  lblLicences->setBuddy(memLicences);

  btnClose = new QPushButton(QStringLiteral("关闭"), this);
  btnClose->setObjectName("btnClose");
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  auto* head = new QGridLayout;
  // The icon spans the three text rows beside it.
  head->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  head->addWidget(lblName, 0, 1);
  head->addWidget(lblVersion, 1, 1);
  head->addWidget(lblDatabase, 2, 1);
  head->setColumnStretch(1, 1);
  head->setHorizontalSpacing(16);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addSpacing(8);
  layout->addWidget(lblLicences);
  // Stretch 1 gives the licence text any extra height.
  layout->addWidget(memLicences, 1);
  layout->addLayout(buttons);
}
