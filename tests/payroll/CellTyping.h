#pragma once
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "toolkit/DataGrid.h"

// Types into a grid cell as a clerk does: the cell made current, its editor
// opened, the text typed over what was there (Backspace for no text), Enter.
inline void typeInCell(DataGrid* g, int row, int column, const QString& text) {
  QModelIndex idx = g->model()->index(row, column);
  g->setFocus();
  g->setCurrentIndex(idx);
  g->edit(idx);
  auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(idx));
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  if (text.isEmpty())
    QTest::keyClick(editor, Qt::Key_Backspace);
  else
    QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
}
