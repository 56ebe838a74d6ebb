#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "support/TestEnv.h"
#include "toolkit/FileDialog.h"
#include "toolkit/ImportFile.h"
#include "toolkit/ImportPreview.h"

// Drives an import as the clerk does: the file chooser answers with a file
// written by the test, the preview is looked at and left by a button.
namespace importing {

inline QString workbook(const QTemporaryDir& dir, const QString& name, const QStringList& titles,
                        const QVector<QVector<QVariant>>& rows) {
  const QString path = dir.filePath(name);
  QString why;
  EXPECT_TRUE(ImportFile::writeWorkbook(path, titles, rows, &why)) << why.toStdString();
  return path;
}

// Every row of the preview grid: its cells as shown, joined by "|".
inline QStringList shown(TfrmImport* d) {
  QStringList out;
  DataGrid* g = d->grid;
  for (int r = 0; r < g->model()->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < g->columnCount(); ++c) cells << g->cellText(r, c);
    out << cells.join('|');
  }
  return out;
}

// The reason column of every row.
inline QStringList reasons(TfrmImport* d) {
  QStringList out;
  const int c = d->grid->columnOfField("reason");
  for (int r = 0; r < d->grid->model()->rowCount(); ++r) out << d->grid->cellText(r, c);
  return out;
}

// Answers the file chooser with path, starts the import with start and hands
// the preview to look; the preview is closed at the end whatever happened.
// False when no preview came.
inline bool preview(FileDialog::Script& files, const QString& path, const std::function<void()>& start,
                    const std::function<void(TfrmImport*)>& look) {
  files.answer(path);
  bool seen = false;
  whenModal("TfrmImport", [&](QWidget* w) {
    seen = true;
    struct Close {
      QWidget* w;
      ~Close() {
        if (w->isVisible()) w->close();
      }
    } guard{w};
    look(static_cast<TfrmImport*>(w));
  });
  start();
  return seen;
}

inline void press(TfrmImport* d, QPushButton* b) {
  ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
  QTest::mouseClick(b, Qt::LeftButton);
  Q_UNUSED(d);
}

}  // namespace importing
