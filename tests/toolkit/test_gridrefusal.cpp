// A refused number cell, with real message boxes: the recorder seam shows
// nothing and so never takes the focus from the cell editor, a real box does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>

#include "toolkit/DataGrid.h"
#include "toolkit/DataSet.h"

namespace {
// Closes every message box that comes up and keeps its text.
struct BoxCloser {
  // Texts of the boxes closed so far, in the order they appeared.
  QStringList seen;
  QTimer timer;
  BoxCloser() {
    // A box's exec blocks the test, but its own event loop still runs this timer, which closes the
    // box from inside.
    QObject::connect(&timer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
          seen << b->text();
          b->accept();
        }
    });
    timer.start(50);
  }
};

// Two rows, each with je at 5.0, so a refused edit can be seen to leave the stored value alone.
struct Sheet {
  DataSet ds;
  DataGrid grid;
  Sheet() {
    ds.addField("wkname", FieldType::String, 20);
    ds.addField("je", FieldType::Float);
    ds.createTable();
    for (const char* name : {"甲", "乙"}) {
      ds.append();
      ds.setValue("wkname", QString::fromUtf8(name));
      ds.setValue("je", 5.0);
      ds.post();
    }
    grid.setDataSet(&ds);
    grid.setColumns({GridColumn{"wkname", QStringLiteral("员工姓名")}, GridColumn{"je", QStringLiteral("金额")}});
    grid.resize(400, 200);
    grid.show();
    // The window must be active for the editor to take the focus that the tests check.
    grid.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
  }
  QLineEdit* typeInto(int row, const QString& text) {
    QModelIndex idx = grid.model()->index(row, 1);
    grid.setFocus();
    grid.setCurrentIndex(idx);
    // The editor opens on the je column. Null is returned when it is not a line edit.
    grid.edit(idx);
    auto* e = qobject_cast<QLineEdit*>(grid.indexWidget(idx));
    if (!e) return nullptr;
    e->setFocus();
    // Selecting all means the typed text replaces the shown 5.00 instead of adding to it.
    e->selectAll();
    QTest::keyClicks(e, text);
    return e;
  }
};
}  // namespace

TEST(GridRefusal, EnterOnWordsSaysSoOnceAndKeepsTheEditor) {
  Sheet s;
  QLineEdit* e = s.typeInto(0, "abc");
  ASSERT_NE(e, nullptr);
  BoxCloser boxes;
  QTest::keyClick(e, Qt::Key_Return);
  // 300 ms gives the closer several ticks, so a second box would also be caught and recorded.
  QTest::qWait(300);
  EXPECT_EQ(boxes.seen, QStringList{"“金额”不是有效的数值：abc"});
  QWidget* editor = s.grid.indexWidget(s.grid.currentIndex());
  ASSERT_EQ(editor, e) << "the editor was closed";
  EXPECT_EQ(e->text(), "abc");
  EXPECT_EQ(s.grid.currentIndex().row(), 0);
  EXPECT_EQ(s.ds.valueAt(0, 1).toDouble(), 5.0);
}

TEST(GridRefusal, LeavingWordsWithTheMouseSaysSoOnceAndKeepsTheValue) {
  Sheet s;
  QLineEdit* e = s.typeInto(0, "abc");
  ASSERT_NE(e, nullptr);
  BoxCloser boxes;
  const QRect other = s.grid.visualRect(s.grid.model()->index(1, 0));
  // Clicking the name cell of row 1 takes the focus away from the editor without any key press.
  QTest::mouseClick(s.grid.viewport(), Qt::LeftButton, {}, other.center());
  QTest::qWait(300);
  EXPECT_EQ(boxes.seen, QStringList{"“金额”不是有效的数值：abc"});
  EXPECT_EQ(s.ds.valueAt(0, 1).toDouble(), 5.0);
}
