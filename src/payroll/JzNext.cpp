/*
 * A dialog that picks a source month and a target month, then carries the source month's salary
 * rows into the target through SalaryMonth::carryOver. The constructor builds two month pickers
 * and preselects the default period and the month after it. btnYesClick first checks that the
 * source month has salary data and that the two months differ. It then asks for confirmation, and
 * asks again before overwriting a target month that already has data. Finally it reports either
 * success or the error text. The dialog stays open afterwards, because neither path calls
 * accept().
 */
#include "payroll/JzNext.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/ErrorText.h"
#include "payroll/SalaryMonth.h"
#include "store/DBFun.h"
#include "toolkit/EnterAsTab.h"
#include "toolkit/Guard.h"
#include "toolkit/MonthPicker.h"
#include "toolkit/MsgBox.h"

TfrmJzNext::TfrmJzNext(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmJzNext");
  setWindowTitle(QStringLiteral("结转下月"));

  auto* group = new QGroupBox(QStringLiteral("月份选择"), this);
  auto* lblFrom = new QLabel(QStringLiteral("转出月份"), group);
  edtFrom = new MonthPicker(group, QStringLiteral("yyyy年MM月"));
  edtFrom->setObjectName("edtFrom");
  lblFrom->setBuddy(edtFrom);
  auto* lblTo = new QLabel(QStringLiteral("转入月份"), group);
  edtTo = new MonthPicker(group, QStringLiteral("yyyy年MM月"));
  edtTo->setObjectName("edtTo");
  lblTo->setBuddy(edtTo);
  auto* g = new QGridLayout(group);
  g->addWidget(lblFrom, 0, 0);
  g->addWidget(edtFrom, 0, 1);
  g->addWidget(lblTo, 1, 0);
  g->addWidget(edtTo, 1, 1);

  auto* btnYes = new QPushButton(QStringLiteral("结转"), this);
  btnYes->setObjectName("btnYes");
  // With autoDefault off on both buttons, neither becomes the dialog's default button, so Enter
  // does not trigger carry-over or cancel on its own.
  btnYes->setAutoDefault(false);
  auto* btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  Guard::connect(btnYes, &QPushButton::clicked, this, &TfrmJzNext::btnYesClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnYes);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  new EnterAsTab(this);

  int year = 0, month = 0;
  DBFun::defaultPeriod(year, month);
  edtFrom->setYearMonth(year, month);
  // The target defaults to the month after the default period and wraps at December: month 12 of
  // year Y gives month 1 of Y+1, and month 5 gives month 6 of the same year.
  edtTo->setYearMonth(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1);
}

void TfrmJzNext::btnYesClick() {
  const int y1 = edtFrom->year(), m1 = edtFrom->month();
  const int y2 = edtTo->year(), m2 = edtTo->month();
  // The source must already hold salary rows; an empty source is refused before any other question
  // is asked.
  if (!DBFun::monthHasSalary(y1, m1)) {
    MsgBox::error(QStringLiteral("转出月份没有工资数据"), QStringLiteral("错误"), this);
    return;
  }
  // Both months are compared as month counts (year×12+month), so the test fails only when year and
  // month are both equal.
  if (y1 * 12 + m1 == y2 * 12 + m2) {
    MsgBox::error(QStringLiteral("转出转入月份不能是同一个月"), QStringLiteral("错误"), this);
    return;
  }
  // The general confirmation comes first; the overwrite question appears only when the target
  // month already has rows, and declining either one changes nothing.
  if (!MsgBox::ask(QStringLiteral("确认要结转吗？"), this)) return;
  if (DBFun::monthHasSalary(y2, m2) &&
      !MsgBox::ask(QStringLiteral("转入月份工资数据已存在，覆盖吗？"), this))
    return;
  // carryOver does its own work in one transaction and refuses equal months itself, so batch
  // callers get the same guard; any std::exception becomes the error box below.
  try {
    SalaryMonth::carryOver(db(), y1, m1, y2, m2);
  } catch (const std::exception& e) {
    MsgBox::error(QStringLiteral("结转失败(") + ErrorText::of(e) + ")", QStringLiteral("错误"), this);
    return;
  }
  MsgBox::info(QStringLiteral("结转成功"), QStringLiteral("提示"), this);
}
