/*
 * A dialog for adding or changing one employee of a department. The constructor builds a
 * two-column form and fills the position drop-down from worker_tp. btnSaveClick collects the form
 * into a Roster::Employee and stores it through Roster::saveEmployee. mode_ and bmcode_ are not
 * set here and must be set before Save is pressed. With mode_ 1 the code must not exist yet, and
 * the dialog stays open for the next entry. Any other mode closes the dialog once the save
 * succeeds.
 */
#include "reference/WorkerMdy.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "reference/Roster.h"
#include "store/DBFun.h"
#include "toolkit/EnterAsTab.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"

TfrmWorkerMdy::TfrmWorkerMdy(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("TfrmWorkerMdy");
  setWindowTitle(QStringLiteral("员工信息修改"));

  lblBm = new QLabel(QStringLiteral("所属部门："), this);
  lblBm->setObjectName("lblBm");
  QFont bold = lblBm->font();
  bold.setBold(true);
  lblBm->setFont(bold);

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(8);
  fields->setVerticalSpacing(8);
  int at = 0;
  // Each call takes a slot: two field pairs per grid row, with the label in column 0 or 2 and the
  // control in column 1 or 3. A wide control spans columns 1 to 3 and uses two slots. The twelve
  // plain fields fill slots 0 to 11, so 备注 gets slot 12, which is row 6, column 0.
  auto place = [&](const QString& caption, QWidget* control, bool wide = false) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(control);
    int row = at / 2, col = (at % 2) * 2;
    fields->addWidget(label, row, col, Qt::AlignRight);
    if (wide) {
      fields->addWidget(control, row, col + 1, 1, 3);
      at += 2;
    } else {
      fields->addWidget(control, row, col + 1);
      at += 1;
    }
  };
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  auto combo = [this](const char* name, const QStringList& items) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->addItems(items);
    return c;
  };

  edtCode = edit("edtCode");
  edtName = edit("edtName");
  // The empty first item lets the sex be left blank; its text is stored as it is.
  cboSex = combo("cboSex", {QString(), QStringLiteral("男"), QStringLiteral("女")});
  // Index 0 stays the empty choice; the positions are appended after it further down, so index 0
  // means "no position" in btnSaveClick.
  cboTp = combo("cboTp", {QString()});
  edtSfid = edit("edtSfid");
  edtXl = edit("edtXl");
  edtAddr = edit("edtAddr");
  edtPhone = edit("edtPhone");
  dtpIndate = new QDateEdit(this);
  dtpIndate->setObjectName("dtpIndate");
  dtpIndate->setDisplayFormat("yyyy-MM-dd");
  dtpIndate->setCalendarPopup(true);
  edtBankacc = edit("edtBankacc");
  // The item index is what gets stored: 0 for the first item, 1 for the second. The order of these
  // items must stay as it is.
  cboGztp = combo("cboGztp", {QStringLiteral("计件"), QStringLiteral("按月")});
  cboState = combo("cboState", {QStringLiteral("在职"), QStringLiteral("离职")});
  edtMm = edit("edtMm");

  place(QStringLiteral("员工代码"), edtCode);
  place(QStringLiteral("员工姓名"), edtName);
  place(QStringLiteral("性  别"), cboSex);
  place(QStringLiteral("职位名称"), cboTp);
  place(QStringLiteral("身份证号"), edtSfid);
  place(QStringLiteral("学历"), edtXl);
  place(QStringLiteral("地址"), edtAddr);
  place(QStringLiteral("电话"), edtPhone);
  place(QStringLiteral("入职日期"), dtpIndate);
  place(QStringLiteral("银行帐号"), edtBankacc);
  place(QStringLiteral("工资类型"), cboGztp);
  place(QStringLiteral("状  态"), cboState);
  place(QStringLiteral("备  注"), edtMm, true);
  fields->setColumnMinimumWidth(1, 170);
  fields->setColumnMinimumWidth(3, 170);

  btnSave = new QPushButton(QStringLiteral("保存"), this);
  btnSave->setObjectName("btnSave");
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblBm);
  layout->addSpacing(4);
  layout->addLayout(fields);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // The dialog takes the layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  QWidget* order[] = {edtCode,   edtName,    cboSex,  cboTp,    edtSfid, edtXl,   edtAddr,  edtPhone,
                      dtpIndate, edtBankacc, cboGztp, cboState, edtMm,   btnSave, btnCancel};
  // Links each widget to the next one, giving 14 links for the 15 widgets.
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  new EnterAsTab(this);
  Guard::connect(btnSave, &QPushButton::clicked, this, &TfrmWorkerMdy::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Entries are "[code]name" in code order and follow the empty item added above.
  cboTp->addItems(DBFun::codeNames("worker_tp", "tpcode", "tpname"));
  dtpIndate->setDate(QDate::currentDate());
  cboSex->setCurrentIndex(0);
  cboTp->setCurrentIndex(0);
  cboGztp->setCurrentIndex(0);
  cboState->setCurrentIndex(0);
}

void TfrmWorkerMdy::btnSaveClick() {
  QString code = edtCode->text();
  // Only emptiness is tested here; other checks are left to Roster::saveEmployee.
  if (code.isEmpty() || edtName->text().isEmpty()) {
    MsgBox::error(QStringLiteral("请填写员工代码和姓名"), QStringLiteral("提示"), this);
    return;
  }
  // Only mode 1 is checked against existing codes; any other mode saves over the code that is
  // entered.
  if (mode_ == 1 && DBFun::workerExists(code)) {
    MsgBox::error(QStringLiteral("员工代码已存在"), QStringLiteral("提示"), this);
    return;
  }
  // The value is null only when the combo has no current item (index -1). Otherwise it is the
  // index, so 0 is a real choice.
  auto indexOrNull = [](QComboBox* c) { return c->currentIndex() < 0 ? QVariant() : QVariant(c->currentIndex()); };
  Roster::Employee e;
  e.wkcode = code;
  e.wkname = edtName->text();
  e.bmcode = bmcode_;
  e.sex = cboSex->currentText();
  // With the empty first item chosen, no position is stored; any other entry is reduced to its
  // code by MyFun::codeOf.
  e.tpcode = cboTp->currentIndex() > 0 ? QVariant(MyFun::codeOf(cboTp->currentText())) : QVariant();
  e.sfid = edtSfid->text();
  e.xl = edtXl->text();
  e.addr = edtAddr->text();
  e.phone = edtPhone->text();
  e.indate = dtpIndate->date();
  e.bankacc = edtBankacc->text();
  e.gztp = indexOrNull(cboGztp);
  e.state = indexOrNull(cboState);
  e.mm = edtMm->text();
  try {
    // A StoreError leaves the form as it is and the dialog open, so the clerk can correct the
    // entry and press Save again.
    Roster::saveEmployee(db(), e, mode_ == 1);
  } catch (const StoreError& err) {
    MsgBox::error(QStringLiteral("保存失败(") + ErrorText::of(err) + ")", QStringLiteral("错误"), this);
    return;
  }
  MsgBox::info(QStringLiteral("保存成功"), QStringLiteral("提示"), this);
  // Only mode 1 keeps the dialog open, ready for the next employee.
  if (mode_ != 1) {
    accept();
    return;
  }
  // With params row 7 at "1", the next code is proposed. Otherwise the saved code stays in the
  // field for the clerk to change.
  if (DBFun::getParam(7) == "1") edtCode->setText(DBFun::nextWorkerCode());
  edtName->clear();
  edtCode->setFocus();
}
