/*
 * Dialog that edits the withholding table. The constructor copies the stored brackets into the
 * in-memory DataSet tmpRate, one row per bracket in order, and the grid edits it. On OK,
 * btnYesClick finishes any pending edit, rebuilds a TaxTable from the rows in grid order, and
 * refuses it with a message and the faulty row selected when TaxTable::problem reports one.
 * Otherwise it saves the table inside a transaction and closes the dialog.
 */
#include "payroll/TaxRate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MainDM.h"
#include "common/ErrorText.h"
#include "payroll/TaxTable.h"
#include "toolkit/DataGrid.h"
#include "toolkit/DataNavigator.h"
#include "toolkit/DataSet.h"
#include "toolkit/EnterAsTab.h"
#include "toolkit/Guard.h"
#include "toolkit/MsgBox.h"

TfrmTaxRate::TfrmTaxRate(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmTaxRate");
  setWindowTitle(QStringLiteral("个税税率表"));

  auto* note = new QLabel(
      QStringLiteral("工资薪金按累计预扣法预扣个人所得税：\n"
                     "本期应预扣 = 累计应纳税所得额 × 税率 − 速算扣除数 − 已预扣税额。\n"
                     "上限含本数，最后一级的上限为空（以上）；税率写作小数，3%写作0.03。\n"
                     "税率如有调整，请按税务机关公布的税率表修改。"),
      this);
  note->setObjectName("lblNote");
  note->setWordWrap(true);

  tmpRate = new DataSet(this);
  tmpRate->setObjectName("tmpRate");
  // sx, sl and kcs become upTo, rate and deduction; a null sx stands for the last bracket, which
  // has no upper bound.
  tmpRate->addField("sx", FieldType::Float);
  tmpRate->addField("sl", FieldType::Float);
  tmpRate->addField("kcs", FieldType::Float);
  tmpRate->createTable();

  grid = new DataGrid(this);
  grid->setObjectName("grid");
  GridColumn upTo{"sx", QStringLiteral("累计应纳税所得额上限"), 170};
  upTo.displayText = [](const QVariant& v) {
    return v.isNull() ? QStringLiteral("以上") : formatValue(v, "#,##0.00");
  };
  GridColumn rate{"sl", QStringLiteral("税率"), 80};
  GridColumn deduction{"kcs", QStringLiteral("速算扣除数"), 110};
  deduction.displayFormat = "#,##0.00";
  grid->setColumns({upTo, rate, deduction});
  grid->setDataSet(tmpRate);
  // Moving past the last row adds a new one, which is how a bracket is added.
  grid->setAutoAppend(true);
  nav = new DataNavigator(grid, this);
  nav->setDeleteQuestion(QStringLiteral("确定要删除吗？"));
  auto* lblGrid = new QLabel(QStringLiteral("税率表(&T)"), this);
  lblGrid->setBuddy(grid);

  btnYes = new QPushButton(QStringLiteral("确定"), this);
  btnYes->setObjectName("btnYes");
  btnYes->setAutoDefault(false);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  Guard::connect(btnYes, &QPushButton::clicked, this, &TfrmTaxRate::btnYesClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(lblGrid);
  top->addStretch();
  top->addWidget(nav);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnYes);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addLayout(top);
  layout->addWidget(grid, 1);
  layout->addLayout(buttons);
  resize(520, 400);
  new EnterAsTab(this);

  // An exception from load is not caught here; a stored row that cannot be parsed ends the list,
  // so only the brackets before it are shown.
  const TaxTable table = TaxTable::load(db());
  tmpRate->disableControls();
  for (const TaxBracket& b : table.brackets) {
    tmpRate->append();
    // The bracket without a bound keeps sx null, which the column shows as its "above" text.
    if (!b.unlimited) tmpRate->setValue("sx", b.upTo);
    tmpRate->setValue("sl", b.rate);
    tmpRate->setValue("kcs", b.deduction);
    tmpRate->post();
  }
  if (!tmpRate->isEmpty()) tmpRate->first();
  tmpRate->enableControls();
}

void TfrmTaxRate::btnYesClick() {
  // leaving the grid hands the cell being typed to its row
  btnYes->setFocus();
  if (tmpRate->isEditing()) {
    // A new row opened but never typed in is dropped instead of becoming a bracket of zeros; if
    // posting fails, the dialog stays open.
    if (tmpRate->state() == DataSet::Insert && !tmpRate->modified())
      tmpRate->cancel();
    else if (!tmpRate->post())
      return;
  }
  TaxTable table;
  for (int r = 0; r < tmpRate->recordCount(); ++r) {
    TaxBracket b;
    // Columns 0, 1 and 2 are sx, sl and kcs, in the order addField created them.
    const QVariant upTo = tmpRate->valueAt(r, 0);
    b.unlimited = upTo.isNull();
    // A null bound converts to 0, which is ignored because unlimited is set.
    b.upTo = upTo.toDouble();
    b.rate = tmpRate->valueAt(r, 1).toDouble();
    b.deduction = tmpRate->valueAt(r, 2).toDouble();
    table.brackets.append(b);
  }
  int at = -1;
  // at is a bracket index, and it is also the grid row, because brackets and rows correspond one
  // to one in order.
  const QString problem = table.problem(&at);
  if (!problem.isEmpty()) {
    MsgBox::error(problem, QStringLiteral("提示"), this);
    grid->setFocus();
    // at stays -1 for problems of the whole table, such as no brackets or too many, so only the
    // grid gets focus.
    if (at >= 0) grid->setCurrentCell(at, 0);
    return;
  }
  try {
    // save deletes the old rows and then inserts the new ones; the commit comes only after every
    // insert has run.
    Transaction t(db());
    table.save(db());
    t.commit();
  } catch (const std::exception& e) {
    MsgBox::error(QStringLiteral("保存失败(") + ErrorText::of(e) + ")", QStringLiteral("错误"), this);
    return;
  }
  MsgBox::info(QStringLiteral("保存成功"), QStringLiteral("提示"), this);
  accept();
}
