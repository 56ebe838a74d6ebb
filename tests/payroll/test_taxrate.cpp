/*
 * Drives the tax-rate dialog TfrmTaxRate as a user would, opening it with the btnTax button of the
 * TfrmGzgs formula window. Each test starts from three brackets saved into params. It edits cells
 * of the dialog's grid, then checks the messages caught by MsgBox::Recorder and the rows left in
 * params from pid 101 to 199. A refused table must leave the stored rows unchanged and show the
 * bracket at fault. An operator without role 1511 cannot open the dialog.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "CellTyping.h"
#include "payroll/Gzgs.h"
#include "payroll/TaxRate.h"
#include "payroll/TaxTable.h"
#include "support/TestEnv.h"
#include "toolkit/DataGrid.h"
#include "toolkit/DataNavigator.h"
#include "toolkit/MsgBox.h"

namespace {

QStringList storedRows(TestProgram& env) {
  // The bracket rows in pid order, the order in which save writes them.
  return env.rows("select pvalue from params where pid between 101 and 199 order by pid");
}

// A three-bracket table stored; the dialog is opened from the formula window.
class TaxRateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three brackets are stored before every test, so each dialog opens on the same table.
    TaxTable t;
    for (const char* row : {"5000,0.05,0", "20000,0.1,250", ",0.2,2250"}) {
      TaxBracket b;
      TaxTable::parseRow(QString::fromLatin1(row), b);
      t.brackets.append(b);
    }
    Transaction tr(env.db());
    t.save(env.db());
    tr.commit();
  }

  void type(TfrmTaxRate* d, int row, int column, const QString& text) { typeInCell(d->grid, row, column, text); }

  // Opens the dialog through the formula window's toolbar and runs fn in it.
  void withDialog(const std::function<void(TfrmTaxRate*)>& fn) {
    TfrmGzgs w;
    w.show();
    bool seen = false;
    // The handler is registered before the click because the dialog runs modally and the click
    // only returns once it closes.
    whenModal("TfrmTaxRate", [&](QWidget* m) {
      seen = true;
      auto* d = qobject_cast<TfrmTaxRate*>(m);
      ASSERT_NE(d, nullptr);
      fn(d);
      // A dialog that fn left open is rejected, so the modal call ends and the test can go on.
      if (d->isVisible()) d->reject();
    });
    w.btnTax->click();
    // Fails when the button never opened the dialog, as happens when the permission is missing.
    EXPECT_TRUE(seen);
  }

  TestProgram env;
  MsgBox::Recorder msg;
};

TEST_F(TaxRateTest, ShowsTheStoredTableAndSavesWhatIsTyped) {
  withDialog([&](TfrmTaxRate* d) {
    EXPECT_EQ(d->windowTitle(), "个税税率表");
    DataGrid* g = d->grid;
    ASSERT_EQ(d->tmpRate->recordCount(), 3);
    EXPECT_EQ(g->column(0).title, "累计应纳税所得额上限");
    // Upper limits show with thousands separators and two decimals; the unlimited bracket shows a
    // word instead of a number.
    EXPECT_EQ(g->cellText(1, 0), "20,000.00");
    EXPECT_EQ(g->cellText(2, 0), "以上");
    EXPECT_EQ(g->cellText(2, 1), "0.2");
    EXPECT_EQ(g->cellText(2, 2), "2,250.00");
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->buddy()) {
        EXPECT_EQ(l->buddy(), g);
      }

    type(d, 0, 1, "0.03");
    type(d, 1, 0, "30000");
    type(d, 1, 2, "900");
    // Only the typed cells change; row 0 keeps its 5000 limit and row 2 stays as stored.
    d->btnYes->click();
  });
  EXPECT_EQ(msg.texts(), QStringList{"保存成功"});
  EXPECT_EQ(storedRows(env), (QStringList{"5000,0.03,0", "30000,0.1,900", ",0.2,2250"}));
}

TEST_F(TaxRateTest, BracketsAreAddedAndRemovedWithTheNavigator) {
  withDialog([&](TfrmTaxRate* d) {
    d->tmpRate->moveTo(1);
    // The delete asks for confirmation first; the queued yes lets it go ahead.
    msg.answerYes();
    d->nav->nbDelete->click();
    ASSERT_EQ(d->tmpRate->recordCount(), 2);
    d->btnYes->click();
  });
  EXPECT_EQ(msg.texts(), (QStringList{"确定要删除吗？", "保存成功"}));
  EXPECT_EQ(storedRows(env), (QStringList{"5000,0.05,0", ",0.2,2250"}));
}

struct Refusal {
  int row, column;
  const char* typed;
  const char* message;
};

class TaxRateRefusals : public TaxRateTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TaxRateRefusals, KeepTheStoredTable) {
  const Refusal& r = GetParam();
  const QStringList before = storedRows(env);
  withDialog([&](TfrmTaxRate* d) {
    // For example, 5000 typed as row 1's limit equals row 0's 5000 and is refused just as 4000 is;
    // a limit typed on row 2, the last, is refused because the top bracket stays open.
    type(d, r.row, r.column, QString::fromUtf8(r.typed));
    d->btnYes->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->tmpRate->recNo(), r.row);  // the bracket at fault is shown
  });
  EXPECT_EQ(msg.texts(), QStringList{QString::fromUtf8(r.message)});
  EXPECT_EQ(msg.shown.value(0).caption, "提示");
  EXPECT_EQ(storedRows(env), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TaxRateRefusals,
    ::testing::Values(Refusal{1, 0, "5000", "第2级的上限应大于第1级的上限"},
                      Refusal{1, 0, "4000", "第2级的上限应大于第1级的上限"},
                      Refusal{0, 0, "0", "第1级的上限应大于0"},
                      Refusal{1, 0, "", "第2级的上限不能为空，只有最后一级不设上限"},
                      Refusal{2, 0, "90000", "最后一级（第3级）不设上限，上限应为空"},
                      Refusal{0, 1, "3", "第1级的税率应在0到1之间（3%写作0.03）"},
                      Refusal{2, 1, "-0.1", "第3级的税率应在0到1之间（3%写作0.03）"},
                      Refusal{1, 2, "-5", "第2级的速算扣除数不能为负数"}));

TEST_F(TaxRateTest, NeedsTheFormulaPermission) {
  env.exec("insert into operator(operno,opername,pwd) values('02','小王','')");
  env.login("小王", "02");
  TfrmGzgs w;
  w.btnTax->click();
  // Without the role, the button shows only the no-permission message and opens nothing.
  EXPECT_EQ(msg.texts(), QStringList{"本功能无操作权限"});
  // Role 1511 grants the permission the button checks, so the same operator can now open the
  // dialog.
  env.exec("insert into rolelist(opername,roleid) values('小王',1511)");
  msg.clear();
  withDialog([&](TfrmTaxRate* d) { d->btnCancel->click(); });
  EXPECT_TRUE(msg.texts().isEmpty());
}

}  // namespace
