/*
 * Keeps a DataGrid's column visibility and widths in a named ini section, and exports its visible
 * columns to an Excel workbook. loadColumns applies what the section holds, then ties the grid to
 * a WidthKeeper that writes the widths the user drags back to that section. The TfrmSetup dialog
 * lists the columns as check boxes, and each change is applied to the grid and written at once.
 * exportGrid asks for a file name, then writeXlsx writes the workbook to the temporary path
 * FileDialog::replaceFile gives it, through writeWorkbook.
 */
#include "toolkit/Setup.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <utility>

#include "common/MyFun.h"
#include "toolkit/DataGrid.h"
#include "toolkit/FileDialog.h"
#include "toolkit/Workbook.h"
#include "toolkit/MsgBox.h"

namespace {
QString colKey(int i) { return QStringLiteral("col") + QString::number(i); }

// A column with no entry in the section is shown; the key is looked up in lower case.
bool shownIn(const QHash<QString, QString>& section, int i) {
  return section.value(colKey(i).toLower(), QStringLiteral("1")) == QLatin1String("1");
}

QString widthKey(int i) { return QStringLiteral("w") + QString::number(i); }
constexpr int kMinWidth = 8;
constexpr int kMaxWidth = 2000;

// Only saved widths from 8 to 2000 pixels are applied, and a width the column already has is left
// alone.
void applyWidths(const QHash<QString, QString>& section, DataGrid* grid) {
  for (int i = 0; i < grid->columnCount(); ++i) {
    bool ok = false;
    const int w = section.value(widthKey(i).toLower()).trimmed().toInt(&ok);
    if (ok && w >= kMinWidth && w <= kMaxWidth && w != grid->column(i).width)
      grid->updateColumn(i, [w](GridColumn& c) { c.width = w; });
  }
}

// Remembers the widths the user drags in a grid's header. A drag ends with
// the button's release; each column it resized is then kept by the grid and
// written once to the section the grid was last loaded with. Widths the
// program sets are not written.
class WidthKeeper : public QObject {
 public:
  // Sizes are recorded only while a mouse button is held on the header, so widths the program sets
  // between presses are never written.
  explicit WidthKeeper(DataGrid* grid) : QObject(grid), grid_(grid) {
    setObjectName("widthKeeper");
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
      if (pressed_ && width > 0 && !resized_.contains(column)) resized_ << column;
    });
    grid->horizontalHeader()->viewport()->installEventFilter(this);
  }
  static WidthKeeper* of(DataGrid* grid) {
    // The keeper is found by its object name among the grid's direct children, so each grid gets
    // one keeper however often loadColumns runs.
    auto* keeper = static_cast<WidthKeeper*>(grid->findChild<QObject*>("widthKeeper", Qt::FindDirectChildrenOnly));
    return keeper ? keeper : new WidthKeeper(grid);
  }
  QString section;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // A double-click counts as a press, so resizes it starts between press and release are
    // recorded too.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      pressed_ = true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      pressed_ = false;
      save();
    }
    // Returns false so the header still gets every mouse event.
    return false;
  }

 private:
  void save() {
    // The list is emptied before writing, and a failed write drops the columns not yet written.
    const QList<int> resized = std::exchange(resized_, {});
    for (int column : resized) {
      if (column >= grid_->columnCount() || grid_->isColumnHidden(column)) continue;
      const int width = grid_->columnWidth(column);
      if (width < kMinWidth) continue;
      grid_->updateColumn(column, [width](GridColumn& c) { c.width = width; });
      try {
        MyFun::writeIni(section, widthKey(column), QString::number(width));
      } catch (const std::exception& e) {
        MsgBox::error(QString::fromUtf8(e.what()), QStringLiteral("提示"), grid_);
        return;
      }
    }
  }

  DataGrid* grid_;
  bool pressed_ = false;
  QList<int> resized_;
};

// Excel sheet names: at most 31 characters, none of []:*?/\.
QString sheetNameFor(const QString& heading) {
  // The forbidden characters are removed, then the name is cut to 31 characters and trimmed:
  // "销售[月]报" becomes "销售月报".
  QString name = heading;
  name.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
  return name.left(31).trimmed();
}
}  // namespace

namespace Setup {

void loadColumns(const QString& section, DataGrid* grid) {
  if (!grid) return;
  const QHash<QString, QString> saved = MyFun::readIniSection(section);
  for (int i = 0; i < grid->columnCount(); ++i)
    if (grid->column(i).tag == 0) grid->setColumnVisible(i, shownIn(saved, i));
  applyWidths(saved, grid);
  // Later drags are written to this section, the last one loaded for the grid.
  WidthKeeper::of(grid)->section = section;
}

void showDialog(QWidget* parent, const QString& section, DataGrid* grid) {
  TfrmSetup dlg(parent);
  dlg.setSection(section);
  dlg.setGrid(grid);
  dlg.exec();
}

}  // namespace Setup

namespace {
bool writeWorkbook(DataGrid* grid, const QString& tmpPath, const Setup::ExportInfo& info, QString* error) {
  Workbook wb(tmpPath);
  // A workbook that could not be opened still goes through close, whose result and error are
  // returned.
  if (!wb.isOpen()) return wb.close(error);
  lxw_worksheet* ws = wb.addSheet(sheetNameFor(info.heading));
  lxw_format* head = wb.heading();

  const QVector<int> cols = grid->visibleColumns();
  DataSet* ds = grid->dataSet();
  const int rows = ds ? ds->recordCount() : 0;
  int top = 0;  // the row of the column titles
  if (!info.heading.isEmpty()) {
    lxw_format* title = wb.add();
    format_set_bold(title);
    format_set_font_size(title, 14);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    // A full-width space joins the heading and the period on the title row.
    const QByteArray text =
        (info.period.isEmpty() ? info.heading : info.heading + QStringLiteral("　") + info.period).toUtf8();
    // The title is merged across as many cells as there are visible columns, or written into A1
    // when there is only one.
    if (cols.size() > 1)
      worksheet_merge_range(ws, 0, 0, 0, lxw_col_t(cols.size() - 1), text.constData(), title);
    else
      worksheet_write_string(ws, 0, 0, text.constData(), title);
    worksheet_set_row(ws, 0, 24, nullptr);
    top = 1;
  }
  for (int c = 0; c < cols.size(); ++c) {
    const GridColumn& col = grid->column(cols[c]);
    // Pixel widths become Excel character widths at 7 pixels a character, kept from 6 to 60: 140
    // pixels gives 20 and 700 gives 60.
    worksheet_set_column(ws, c, c, qBound(6.0, col.width / 7.0, 60.0), nullptr);
    worksheet_write_string(ws, top, c, col.title.toUtf8().constData(), head);
  }
  for (int r = 0; r < rows; ++r) {
    // Data starts on the row below the titles, row 2 when there is a heading and row 1 when there
    // is not.
    const lxw_row_t row = lxw_row_t(top + 1 + r);
    for (int c = 0; c < cols.size(); ++c) {
      const GridColumn& col = grid->column(cols[c]);
      const QVariant v = grid->cellValue(r, cols[c]);
      if (v.isNull() || !v.isValid()) continue;
      // Numbers are written as numbers in the column's display format unless the column shows
      // text; anything else goes in as the grid's cell text, and empty texts are left out.
      if (!col.displayText && isNumberValue(v)) {
        worksheet_write_number(ws, row, c, v.toDouble(), wb.numberFormat(col.displayFormat));
      } else {
        const QByteArray text = grid->cellText(r, cols[c]).toUtf8();
        if (!text.isEmpty()) worksheet_write_string(ws, row, c, text.constData(), nullptr);
      }
    }
  }
  // Freezing below the title row keeps the column titles in view while scrolling.
  worksheet_freeze_panes(ws, top + 1, 0);
  return wb.close(error);
}
}  // namespace

namespace Setup {

bool writeXlsx(DataGrid* grid, const QString& path, QString* error, const ExportInfo& info) {
  return FileDialog::replaceFile(
      path, [&](const QString& tmpPath, QString* why) { return writeWorkbook(grid, tmpPath, info, why); }, error);
}

void exportGrid(DataGrid* grid, QWidget* parent, const ExportInfo& given) {
  if (!grid || !grid->dataSet() || !grid->dataSet()->isActive()) return;
  ExportInfo info = given;
  if (info.heading.isEmpty() && parent) info.heading = parent->windowTitle();
  // Heading "月报" and period "一季度" give "月报-一季度.xlsx"; with no heading and no parent title the name
  // is "导出.xlsx".
  if (info.fileName.isEmpty())
    info.fileName = (info.heading.isEmpty() ? QStringLiteral("导出") : info.heading) +
                    (info.period.isEmpty() ? QString() : "-" + info.period) + QStringLiteral(".xlsx");
  const QString name = FileDialog::getExportFileName(parent, QStringLiteral("Excel"), info.fileName,
                                                     QStringLiteral("Excel 工作簿 (*.xlsx)"));
  if (name.isEmpty()) return;
  QString why;
  if (!writeXlsx(grid, name, &why, info)) {
    MsgBox::error(QStringLiteral("导出失败(") + why + ")", QStringLiteral("提示"), parent);
    return;
  }
  FileDialog::exported(parent, name);
}

}  // namespace Setup

// ---------------------------------------------------------------- dialog

TfrmSetup::TfrmSetup(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmSetup");
  setWindowTitle(QStringLiteral("项目显示设置"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  grpItems = new QGroupBox(QStringLiteral("项目列表"), this);
  grpItems->setObjectName("grpItems");
  chkList = new QListWidget(grpItems);
  chkList->setObjectName("chkList");
  // two columns of entries, filled row by row
  chkList->setViewMode(QListView::ListMode);
  chkList->setFlow(QListView::LeftToRight);
  chkList->setWrapping(true);
  chkList->setResizeMode(QListView::Adjust);
  chkList->setMovement(QListView::Static);
  chkList->setTextElideMode(Qt::ElideNone);
  chkList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Each check change applies and writes every column; filling_ keeps the calls that fill fires
  // from doing so.
  connect(chkList, &QListWidget::itemChanged, this, [this] { apply(); });

  auto* inner = new QVBoxLayout(grpItems);
  inner->addWidget(chkList);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(grpItems);
  setFixedSize(390, 360);
}

void TfrmSetup::showEvent(QShowEvent* event) {
  // The list is refilled on every show, so it follows the section as it is now; the dialog is
  // centred on its screen after the base showEvent.
  fill();
  QDialog::showEvent(event);
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

void TfrmSetup::fill() {
  filling_ = true;
  chkList->clear();
  if (grid_) {
    QFont bold = chkList->font();
    bold.setBold(true);
    const QHash<QString, QString> saved = MyFun::readIniSection(section_);
    for (int i = 0; i < grid_->columnCount(); ++i) {
      auto* item = new QListWidgetItem(grid_->column(i).title, chkList);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
      item->setFont(bold);
      item->setForeground(Qt::blue);
      item->setSizeHint(QSize(155, 24));
      item->setCheckState(shownIn(saved, i) ? Qt::Checked : Qt::Unchecked);
    }
  }
  filling_ = false;
}

void TfrmSetup::apply() {
  if (filling_ || !grid_) return;
  try {
    for (int i = 0; i < chkList->count() && i < grid_->columnCount(); ++i) {
      // Columns with tag 1 are left as they are and are not written.
      if (grid_->column(i).tag == 1) continue;
      const bool on = chkList->item(i)->checkState() == Qt::Checked;
      grid_->setColumnVisible(i, on);
      // An exception from the write stops the loop, so the columns after it keep their old state
      // and the error is shown.
      MyFun::writeIni(section_, colKey(i), on ? QStringLiteral("1") : QStringLiteral("0"));
    }
  } catch (const std::exception& e) {
    MsgBox::error(QString::fromUtf8(e.what()), QStringLiteral("错误"), this);
  }
}
