/*
 * Edits which roles each non-admin operator holds. The constructor fills the combo with operator
 * names and builds one check box per role with flag 0, laid out in three columns. Each box is
 * tagged with its roleid and a loaded flag. loadTicks resets every box, then ticks and marks as
 * loaded those listed in rolelist for the selected name. save compares each box with its loaded
 * flag and issues only the matching insert or delete, all in one transaction.
 */
#include "operators/OperatorRole.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/ErrorText.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"

TfrmOperatorRole::TfrmOperatorRole(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmOperatorRole");
  setWindowTitle(QStringLiteral("权限设定"));

  cboName = new QComboBox(this);
  cboName->setObjectName("cboName");
  cboName->setEditable(false);
  cboName->setMinimumWidth(160);
  auto* nameLabel = new QLabel(QStringLiteral("操作员名称"), this);
  nameLabel->setBuddy(cboName);
  auto button = [this](const QString& text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  btnAll = button(QStringLiteral("全选"), "btnAll");
  btnClear = button(QStringLiteral("全清"), "btnClear");
  btnSave = button(QStringLiteral("保存"), "btnSave");
  btnClose = button(QStringLiteral("退出"), "btnClose");
  // Tick all and clear all only change the boxes; nothing is written until save.
  connect(btnAll, &QPushButton::clicked, this, [this] { tickAll(true); });
  connect(btnClear, &QPushButton::clicked, this, [this] { tickAll(false); });
  Guard::connect(btnSave, &QPushButton::clicked, this, &TfrmOperatorRole::save);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(nameLabel);
  top->addWidget(cboName);
  top->addStretch();
  for (QPushButton* b : {btnAll, btnClear, btnSave, btnClose}) top->addWidget(b);

  auto* group = new QGroupBox(QStringLiteral("权限列表"), this);
  auto* scroll = new QScrollArea(group);
  scroll->setObjectName("clbRoles");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* boxes = new QWidget(scroll);
  roleGrid_ = new QGridLayout(boxes);
  scroll->setWidget(boxes);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(scroll);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(group, 1);
  resize(560, 420);

  Query& q = dmMain()->qryExec;
  // lower(opername)<>'admin' leaves out the administrator in any letter case, so its roles are
  // never offered for editing here.
  q.open("select opername from operator where lower(opername)<>'admin' order by operno");
  for (q.first(); !q.eof(); q.next()) cboName->addItem(q.str("opername"));
  q.close();

  // Three columns filled top to bottom, as a check list with columns does.
  q.open("select * from roles where flag=0 order by roleid");
  // Rounds up: 7 roles give (7+2)/3 = 3 per column, so the columns hold 3, 3 and 1. With no roles
  // perColumn is 0, but the loop that divides by it never runs.
  const int perColumn = (q.recordCount() + 2) / 3;
  for (q.first(); !q.eof(); q.next()) {
    auto* box = new QCheckBox(q.str("rolename").trimmed(), boxes);
    box->setObjectName("chkRole" + QString::number(q.integer("roleid")));
    box->setProperty("roleid", q.integer("roleid"));
    box->setProperty("loaded", false);
    const int i = roleBoxes.size();
    // Boxes fill a column downwards before moving right: with 3 per column, box 4 lands at row 1,
    // column 1.
    roleGrid_->addWidget(box, i % perColumn, i / perColumn);
    roleBoxes << box;
  }
  q.close();
  // A stretching row under the last one keeps the boxes packed at the top.
  roleGrid_->setRowStretch(perColumn, 1);

  // With no operators the index stays -1, and loadTicks only clears.
  if (cboName->count() > 0) cboName->setCurrentIndex(0);
  loadTicks();
  // Connected after the boxes exist and the first load has run, so the index change caused by the
  // first addItem does not load into an empty box list.
  Guard::connect(cboName, &QComboBox::currentIndexChanged, this, &TfrmOperatorRole::loadTicks);
}

void TfrmOperatorRole::loadTicks() {
  for (QCheckBox* box : roleBoxes) {
    // Every box is reset first, so ticks from the previous operator do not carry over.
    box->setChecked(false);
    box->setProperty("loaded", false);
  }
  if (cboName->currentIndex() < 0) return;
  Query& q = dmMain()->qryExec;
  q.setSql("select * from rolelist where opername=:opername order by roleid");
  q.bind("opername", cboName->currentText());
  q.open();
  for (q.first(); !q.eof(); q.next()) {
    for (QCheckBox* box : roleBoxes) {
      // A rolelist row whose roleid has no box, such as a role with a flag other than 0, is
      // ignored.
      if (box->property("roleid").toLongLong() == q.integer("roleid")) {
        box->setChecked(true);
        box->setProperty("loaded", true);
        break;
      }
    }
  }
  q.close();
}

void TfrmOperatorRole::tickAll(bool on) {
  for (QCheckBox* box : roleBoxes) box->setChecked(on);
}

void TfrmOperatorRole::save() {
  // With no operator selected there is nothing to save.
  if (cboName->currentIndex() < 0) return;
  const QString name = cboName->currentText();
  Query& q = dmMain()->qryExec;
  try {
    // Only the boxes that changed write anything, all of them or none.
    Transaction t(db());
    for (QCheckBox* box : roleBoxes) {
      const bool was = box->property("loaded").toBool();
      // Unchanged boxes are skipped. A box loaded ticked and now cleared deletes its row, one
      // loaded clear and now ticked inserts one, and one loaded and left ticked writes nothing.
      if (box->isChecked() == was) continue;
      q.setSql(was ? "delete from rolelist where opername=:opername and roleid=:roleid"
                   : "insert into rolelist(opername,roleid) values(:opername,:roleid)");
      q.bind("opername", name).bind("roleid", box->property("roleid"));
      q.exec();
    }
    q.close();
    // An exception jumps past this commit, so the Transaction leaves scope uncommitted.
    t.commit();
  } catch (const StoreError& e) {
    q.close();
    MsgBox::error(QStringLiteral("保存失败(") + ErrorText::of(e) + ")", QStringLiteral("提示"), this);
    return;
  }
  MsgBox::info(QStringLiteral("权限保存成功"), QStringLiteral("提示"), this);
  // The dialog closes after a successful save, so the loaded flags never need refreshing against
  // the new state.
  accept();
}
