// The worker picker and the process split grid driven by the keyboard alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>

#include "Drive.h"
#include "reference/JjgxMdy.h"
#include "reference/SelWorker.h"
#include "support/TestEnv.h"
#include "toolkit/DataSet.h"
#include "toolkit/MsgBox.h"

namespace {

// The helpers below send their keys to whichever widget holds the focus at that moment, so input
// follows the focus as Enter and the arrows move it.
QWidget* focused() { return QApplication::focusWidget(); }
void press(Qt::Key key) { QTest::keyClick(focused(), key); }
void type(const QString& text) {
  // Each character is sent as its own key event carrying only its text, to the widget focused when
  // that character is sent.
  for (QChar c : text) QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Three departments; among their employees a few whose names share 明.
struct Roster {
  TestProgram p;
  MsgBox::Recorder rec;
  Roster() {
    p.exec("insert into depart values('01','一车间'),('02','二车间'),('03','仓库')");
    p.exec("insert into worker_tp values('01','组长'),('02','工人')");
    const char* names[] = {"张明", "李四", "王五", "赵明华", "钱七", "孙八", "周小明", "吴九"};
    // Codes 0001 to 0008, padded to four digits; the first three belong to 01, the rest to 02, and
    // 03 stays empty.
    for (int i = 0; i < 8; ++i)
      p.exec("insert into worker(wkcode,wkname,bmcode,tpcode) values(:p1,:p2,:p3,'02')",
             {QString("%1").arg(i + 1, 4, 10, QChar('0')), QString::fromUtf8(names[i]), i < 3 ? "01" : "02"});
  }
};

// Lists visible departments, each followed by ':' and its visible employees when expanded;
// collapsed ones appear with no colon.
QStringList shownTree(QTreeWidget* tv) {
  QStringList out;
  for (int i = 0; i < tv->topLevelItemCount(); ++i) {
    QTreeWidgetItem* d = tv->topLevelItem(i);
    if (d->isHidden()) continue;
    QStringList kids;
    for (int j = 0; d->isExpanded() && j < d->childCount(); ++j)
      if (!d->child(j)->isHidden()) kids << d->child(j)->text(0);
    out << d->text(0) + (d->isExpanded() ? ":" + kids.join(',') : QString());
  }
  return out;
}

}  // namespace

TEST(PickerKeyboard, TypingFiltersByNameOrCodeAndEnterTakesTheHighlighted) {
  Roster r;
  TfrmSelWorker picker;
  drive::show(&picker);
  auto* tv = picker.findChild<QTreeWidget*>("tvWorker");
  auto* find = picker.findChild<QLineEdit*>("edtFind");
  ASSERT_EQ(focused(), find);

  type("明");
  // Only departments holding a match remain, opened, and the first match becomes current.
  EXPECT_EQ(shownTree(tv), (QStringList{"[01]一车间:[0001]张明", "[02]二车间:[0004]赵明华,[0007]周小明"}));
  EXPECT_EQ(tv->currentItem()->text(0), "[0001]张明");

  // When QH_SHOTS names a directory, a picture of the filtered picker is saved there.
  QString shots = qEnvironmentVariable("QH_SHOTS");
  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    picker.grab().save(shots + "/picker_filter.png");
  }

  // the arrows walk the shown tree while the typing stays in the find box
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  EXPECT_EQ(tv->currentItem()->text(0), "[0004]赵明华");
  EXPECT_EQ(focused(), find);

  // a code fragment finds too; the empty box brings back the whole tree, closed
  find->selectAll();
  // "07" matches the code 0007, not a name.
  type("07");
  EXPECT_EQ(shownTree(tv), QStringList{"[02]二车间:[0007]周小明"});
  find->selectAll();
  press(Qt::Key_Delete);
  EXPECT_EQ(shownTree(tv), (QStringList{"[01]一车间", "[02]二车间", "[03]仓库"}));

  type("小明");
  // The filter leaves 周小明 as the one match and current, so Enter accepts with it.
  press(Qt::Key_Return);
  EXPECT_EQ(picker.result(), QDialog::Accepted);
  EXPECT_EQ(picker.wkcode(), "0007");
  EXPECT_EQ(picker.wkname(), "周小明");
}

TEST(PickerKeyboard, NoMatchTakesNothing) {
  Roster r;
  TfrmSelWorker picker;
  drive::show(&picker);
  // Nothing matches by name or code, so every department is hidden and Enter has nothing to take.
  type("无此人");
  EXPECT_TRUE(shownTree(picker.findChild<QTreeWidget*>("tvWorker")).isEmpty());
  press(Qt::Key_Return);
  EXPECT_TRUE(picker.isVisible());
  EXPECT_EQ(picker.wkcode(), "");
}

// The first key typed into the empty split grid starts its first row.
TEST(SplitKeyboard, TypingIntoTheEmptyGridStartsARow) {
  Roster r;
  TfrmJjgxMdy d;
  d.setGzcode("01");
  drive::show(&d);
  d.edtPrice->setFocus();
  type("2");
  // Enter moves from the price to the workers box and then into the grid.
  press(Qt::Key_Return);
  ASSERT_EQ(focused(), d.edtRs);
  press(Qt::Key_Return);
  ASSERT_EQ(focused(), d.grid);
  // The code 02 is resolved to [02]工人; Enter then moves to the ratio, and the row's price follows
  // as 2 × 0.4 = 0.8.
  type("02");
  press(Qt::Key_Return);
  type("0.4");
  press(Qt::Key_Return);
  EXPECT_TRUE(r.rec.texts().isEmpty()) << r.rec.texts().join(",").toStdString();
  ASSERT_EQ(d.tmpSplit->recordCount(), 1);
  EXPECT_EQ(d.tmpSplit->str("workertp"), "[02]工人");
  EXPECT_EQ(d.tmpSplit->num("bl"), 0.4);
  EXPECT_EQ(d.tmpSplit->num("price"), 0.8);
}
