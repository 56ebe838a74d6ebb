/*
 * Builds the dialog that edits the installation's system parameters, each an edit bound to one
 * params row by pid. The constructor builds the widgets from kWidths and the captions, fills them
 * through load, then wires the buttons. save checks every width first, then writes all eight rows
 * in one transaction on the shared qryExec query. The dialog closes only after a successful
 * commit; a refused value or a store failure leaves it open with the entries intact.
 */
#include "app/SysParam.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/ErrorText.h"
#include "store/DBFun.h"
#include "toolkit/EnterAsTab.h"
#include "toolkit/FieldRow.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Guard.h"

namespace {
constexpr int kOrgPid = 8;
constexpr int kAutoCodePid = 7;

// pid, caption, object name; the caption is also the row's description in params
const struct {
  int pid;
  const char* caption;
  const char* name;
} kWidths[6] = {
    {1, "计件工种编码宽度", "edtWidth1"}, {2, "计件系数编码宽度", "edtWidth2"}, {3, "职位编码宽度", "edtWidth3"},
    {4, "计件工序编码宽度", "edtWidth4"}, {5, "部门编码宽度", "edtWidth5"},     {6, "员工代码宽度", "edtWidth6"},
};
const char kOrgCaption[] = "使用单位";
const char kAutoCodeCaption[] = "新增员工时自动生成员工代码";

bool isWidth(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return true;
  for (QChar c : t)
    if (c < '0' || c > '9') return false;
  // The length test runs before toInt, so a long run of digits is refused instead of being
  // converted; "07" passes as 7, while "25" or "-1" fail. An empty text counts as valid.
  return t.size() <= 2 && t.toInt() <= TfrmSysParam::kMaxWidth;
}
}  // namespace

TfrmSysParam::TfrmSysParam(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmSysParam");
  setWindowTitle(QStringLiteral("系统参数"));

  auto* grpOrg = new QGroupBox(QStringLiteral("单位信息"), this);
  grpOrg->setObjectName("grpOrg");
  edtOrg = new QLineEdit(grpOrg);
  edtOrg->setObjectName("edtOrg");
  edtOrg->setMaxLength(60);
  edtOrg->setMinimumWidth(260);
  auto* orgGrid = new QGridLayout(grpOrg);
  addFieldRow(orgGrid, 0, QString::fromUtf8(kOrgCaption), edtOrg);

  auto* grpCodes = new QGroupBox(QStringLiteral("编码"), this);
  grpCodes->setObjectName("grpCodes");
  auto* codeGrid = new QGridLayout(grpCodes);
  for (int i = 0; i < 6; ++i) {
    edtWidth[i] = new QLineEdit(grpCodes);
    edtWidth[i]->setObjectName(kWidths[i].name);
    edtWidth[i]->setMaximumWidth(60);
    edtWidth[i]->setToolTip(QStringLiteral("新编码补足的位数，0 到 %1；空或 0 不补零").arg(kMaxWidth));
    addFieldRow(codeGrid, i, QString::fromUtf8(kWidths[i].caption), edtWidth[i]);
  }
  chkAutoCode = new QCheckBox(QString::fromUtf8(kAutoCodeCaption), grpCodes);
  chkAutoCode->setObjectName("chkAutoCode");
  codeGrid->addWidget(chkAutoCode, 6, 0, 1, 2);

  btnSave = new QPushButton(QStringLiteral("保存"), this);
  btnSave->setObjectName("btnSave");
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName("btnCancel");
  Guard::connect(btnSave, &QPushButton::clicked, this, &TfrmSysParam::save);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grpOrg);
  layout->addWidget(grpCodes);
  layout->addLayout(buttons);
  // The dialog takes its layout's size hint and cannot be resized by hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  new EnterAsTab(this);
  // load runs only after every edit exists, because it writes into all of them.
  load();
  edtOrg->setFocus();
}

void TfrmSysParam::load() {
  edtOrg->setText(DBFun::getParam(kOrgPid));
  // Widths are trimmed on load, but the organisation's name is shown as stored.
  for (int i = 0; i < 6; ++i) edtWidth[i]->setText(DBFun::getParam(kWidths[i].pid).trimmed());
  // Only an exact "1" checks the box; an empty or missing value leaves it unchecked.
  chkAutoCode->setChecked(DBFun::getParam(kAutoCodePid).trimmed() == QLatin1String("1"));
}

void TfrmSysParam::save() {
  for (int i = 0; i < 6; ++i) {
    // Every width is checked before anything is written, so one bad entry saves nothing. The first
    // bad field is focused and selected.
    if (isWidth(edtWidth[i]->text())) continue;
    MsgBox::error(QStringLiteral("“%1”应为 0 到 %2 的整数：%3")
                      .arg(QString::fromUtf8(kWidths[i].caption))
                      .arg(kMaxWidth)
                      .arg(edtWidth[i]->text()),
                  QStringLiteral("提示"), this);
    edtWidth[i]->setFocus();
    edtWidth[i]->selectAll();
    return;
  }

  struct Value {
    int pid;
    QString value;
    QString desc;
  };
  QList<Value> values;
  // Eight rows in all: the organisation, six widths and the flag, each carrying its caption as the
  // description.
  values.append({kOrgPid, edtOrg->text().trimmed(), QString::fromUtf8(kOrgCaption)});
  for (int i = 0; i < 6; ++i)
    values.append({kWidths[i].pid, edtWidth[i]->text().trimmed(), QString::fromUtf8(kWidths[i].caption)});
  values.append({kAutoCodePid, chkAutoCode->isChecked() ? "1" : "0", QString::fromUtf8(kAutoCodeCaption)});

  // The query is shared through dmMain, so it is closed on both the failure and the success path.
  Query& q = dmMain()->qryExec;
  try {
    // If a StoreError is thrown, commit is never reached.
    Transaction t(db());
    for (const Value& v : values) {
      // a row missing from an old database is added with its description
      q.setSql(
          "insert into params(pid,pvalue,pdesc) values(:pid,:pvalue,:pdesc) "
          "on conflict(pid) do update set pvalue=excluded.pvalue");
      q.bind("pid", v.pid).bind("pvalue", v.value).bind("pdesc", v.desc);
      q.exec();
    }
    t.commit();
  } catch (const StoreError& e) {
    q.close();
    MsgBox::error(QStringLiteral("保存失败(") + ErrorText::of(e) + ")", QStringLiteral("提示"), this);
    return;
  }
  q.close();
  MsgBox::info(QStringLiteral("保存成功"), QStringLiteral("提示"), this);
  // accept runs only after the commit and the success message.
  accept();
}
