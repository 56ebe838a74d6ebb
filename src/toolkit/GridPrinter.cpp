/*
 * Lays a DataGrid out on printer pages. Table gathers once per call everything that is independent
 * of the page: fonts, column widths measured on the printer, the key columns repeated on each page
 * set, and the sums of the total line. Table::plan picks a scale and splits the columns into page
 * sets for a page width. setUpPage compares portrait and landscape with it, and render splits the
 * rows into blocks and prints each block once per page set. preview and printToPdf both set the
 * page up and then call render.
 */
#include "toolkit/GridPrinter.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QtMath>

#include "toolkit/DataGrid.h"

namespace {

// One printed column; width is in printer pixels at scale 1, padding on both sides included.
struct Column {
  int index;  // grid column; -1 for the blank column
  QString title;
  qreal width;
  Qt::Alignment align;
};

// Widths measured on the printer from the titles and the texts; rows beyond
// the first few hundred rarely widen a column and would only cost time. Texts
// are measured in the bold face too, the wider of the two.
QVector<Column> measure(DataGrid* grid, const QFontMetricsF& bold, qreal pad) {
  QVector<Column> out;
  DataSet* ds = grid->dataSet();
  const int rows = ds ? ds->recordCount() : 0;
  const int sample = qMin(rows, 500);
  for (int c : grid->visibleColumns()) {
    const GridColumn& gc = grid->column(c);
    Column col{c, gc.title, bold.horizontalAdvance(gc.title), gc.alignment};
    bool numeric = false;
    for (int r = 0; r < sample; ++r) {
      col.width = qMax(col.width, bold.horizontalAdvance(grid->cellText(r, c)));
      // A column counts as numeric once a sampled value is a number, unless gc.displayText is set.
      if (!numeric && isNumberValue(grid->cellValue(r, c))) numeric = !gc.displayText;
    }
    col.width += 2 * pad;
    // Only a column without its own horizontal alignment gets one here: right when numeric, else
    // left.
    if (!(col.align & Qt::AlignHorizontal_Mask))
      col.align = numeric ? Qt::AlignRight : Qt::AlignLeft;
    out << col;
  }
  return out;
}

// Everything the page layout needs that does not depend on the page.
struct Table {
  QFont bodyFont, titleFont;
  qreal pad = 0, mm = 0, textRow = 0;
  QVector<Column> cols;
  QVector<int> keys;             // positions in cols repeated on every page set
  QHash<int, QString> totals;    // position in cols -> printed sum
  int dataRows = 0;
  bool hasTotal = false;

  Table(QPrinter* printer, DataGrid* grid, const GridPrintOptions& o) {
    // Printer pixels per millimetre, e.g. 1200 / 25.4 ≈ 47.2 at 1200 dpi.
    mm = printer->resolution() / 25.4;
    bodyFont = grid ? grid->font() : QFont();
    bodyFont.setPointSizeF(qMax<qreal>(9, bodyFont.pointSizeF()));
    titleFont = bodyFont;
    titleFont.setBold(true);
    const QFontMetricsF body(bodyFont, printer), bold(titleFont, printer);
    pad = 1.2 * mm;
    textRow = qMax(body.height(), bold.height()) + 1.6 * mm;
    if (grid) cols = measure(grid, bold, pad);
    dataRows = grid && grid->dataSet() ? grid->dataSet()->recordCount() : 0;

    QStringList keyFields = o.keyFields;
    // Keys are the visible columns whose field is listed; when none is shown, the first column is
    // the key.
    if (keyFields.isEmpty()) keyFields = {"wkcode", "wkname"};
    for (int i = 0; i < cols.size(); ++i)
      if (keyFields.contains(grid->column(cols[i].index).field)) keys << i;
    if (keys.isEmpty() && !cols.isEmpty()) keys << 0;

    // A summed field with no value that converts to a number gets no entry and prints empty.
    hasTotal = !o.totalLabel.isEmpty() && !cols.isEmpty();
    if (hasTotal) {
      for (int i = 0; i < cols.size(); ++i) {
        const GridColumn& gc = grid->column(cols[i].index);
        if (!o.sumFields.contains(gc.field)) continue;
        double sum = 0;
        bool any = false;
        for (int r = 0; r < dataRows; ++r) {
          bool ok = false;
          const double v = grid->cellValue(r, cols[i].index).toDouble(&ok);
          if (ok) sum += v, any = true;
        }
        if (!any) continue;
        totals.insert(i, formatValue(sum, gc.displayFormat));
        cols[i].width = qMax(cols[i].width, bold.horizontalAdvance(totals[i]) + 2 * pad);
      }
      // The first column carries the total label, so it is widened to fit it.
      cols[0].width = qMax(cols[0].width, bold.horizontalAdvance(o.totalLabel) + 2 * pad);
    }
    // Appended after the keys are chosen, with index -1, so the blank column is never a key.
    if (!o.blankColumn.isEmpty() && !cols.isEmpty())
      cols << Column{-1, o.blankColumn, qMax(o.blankColumnMm * mm, bold.horizontalAdvance(o.blankColumn) + 2 * pad),
                     Qt::AlignLeft};
  }

  qreal natural() const {
    qreal w = 0;
    for (const Column& c : cols) w += c.width;
    return w;
  }
  // Example: a 10 pt body font gives 0.7, so no text is drawn below 7 pt.
  qreal minScale() const { return GridPrinter::kMinPointSize / bodyFont.pointSizeF(); }

  // Page sets at a scale: the key columns, then as many of the others as fit.
  QVector<QVector<int>> setsAt(qreal scale, qreal pageWidth) const {
    // Unscaled room: at scale 0.5 a 1000-pixel page holds 2000 pixels of columns.
    const qreal room = pageWidth / scale;
    qreal keyWidth = 0;
    for (int k : keys) keyWidth += cols[k].width;
    QVector<QVector<int>> sets;
    QVector<int> current = keys;
    qreal used = keyWidth;
    bool hasOthers = false;
    for (int i = 0; i < cols.size(); ++i) {
      if (keys.contains(i)) continue;
      // A new set starts only once the current one has a non-key column, so each set gets at least
      // one, even one wider than the room; 0.01 absorbs rounding.
      if (hasOthers && used + cols[i].width > room + 0.01) {
        sets << current;
        current = keys;
        used = keyWidth;
      }
      current << i;
      used += cols[i].width;
      hasOthers = true;
    }
    sets << current;
    // Sorting by position restores grid order within each set.
    for (QVector<int>& s : sets) std::sort(s.begin(), s.end());
    return sets;
  }

  struct Plan {
    qreal scale = 1;
    QVector<QVector<int>> sets;
  };
  // The largest scale up to 1 that keeps the text readable, with as few page
  // sets as that size allows.
  Plan plan(qreal pageWidth) const {
    QVector<int> all;
    for (int i = 0; i < cols.size(); ++i) all << i;
    const qreal width = natural();
    // Fits at 1, or shrinks onto one set while that stays readable: 1400 wide on a 1000 page with
    // minScale 0.7 gives 1000/1400 ≈ 0.714.
    if (width <= pageWidth) return {1, {all}};
    if (pageWidth / width >= minScale()) return {pageWidth / width, {all}};
    // The set count at the smallest scale is the fewest possible; bisection finds the largest
    // scale needing no more, 30 halvings narrowing the interval to about a billionth.
    const int fewest = setsAt(minScale(), pageWidth).size();
    qreal lo = minScale(), hi = 1;
    for (int i = 0; i < 30; ++i) {
      const qreal mid = (lo + hi) / 2;
      (setsAt(mid, pageWidth).size() <= fewest ? lo : hi) = mid;
    }
    return {lo, setsAt(lo, pageWidth)};
  }
};

qreal pageWidthOf(const QPageLayout& layout, int resolution) {
  return layout.paintRectPixels(resolution).width();
}
}  // namespace

namespace GridPrinter {

void setUpPage(QPrinter* printer, DataGrid* grid, const GridPrintOptions& options) {
  QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                     QPageLayout::Millimeter);
  if (options.orientation == GridPrintOptions::Landscape) {
    layout.setOrientation(QPageLayout::Landscape);
  } else if (options.orientation == GridPrintOptions::Auto) {
    const Table table(printer, grid, options);
    const auto portrait = table.plan(pageWidthOf(layout, printer->resolution()));
    layout.setOrientation(QPageLayout::Landscape);
    const auto landscape = table.plan(pageWidthOf(layout, printer->resolution()));
    // Landscape wins only with a larger scale or fewer page sets; a tie stays portrait.
    const bool larger = landscape.scale > portrait.scale + 1e-6 || landscape.sets.size() < portrait.sets.size();
    if (!larger) layout.setOrientation(QPageLayout::Portrait);
  }
  printer->setPageLayout(layout);
}

bool render(QPrinter* printer, DataGrid* grid, const GridPrintOptions& options) {
  QPainter p;
  if (!p.begin(printer)) return false;

  const QRectF page(QPointF(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
  const Table t(printer, grid, options);
  const qreal mm = t.mm;
  const Table::Plan plan = t.plan(page.width());
  const qreal scale = plan.scale;
  // minRowMm is divided by the scale so rows keep that height on paper: 8 mm at scale 0.8 becomes
  // 10 mm unscaled.
  const qreal rowH = qMax(t.textRow, options.minRowMm * mm / scale);
  const QFontMetricsF body(t.bodyFont, printer);

  const QFontMetricsF headM(options.headerFont, printer);
  const QFontMetricsF textM(options.textFont, printer);
  const qreal headerH = options.pageHeader.isEmpty() ? 0 : headM.height() + 3 * mm;
  const qreal beforeH = options.textBefore.isEmpty() ? 0 : textM.height() + 2 * mm;
  const qreal footerH = options.pageNumbers ? body.height() + 2 * mm : 0;
  const int afterLines = options.textAfter.isEmpty() ? 0 : options.textAfter.count('\n') + 1;
  const qreal afterH = afterLines ? afterLines * textM.height() + 6 * mm : 0;

  // Row blocks: the rows of one page, printed once per page set.
  const int rows = t.dataRows + (t.hasTotal ? 1 : 0);
  // Room is the page less header, footer, the text before on the first block and the text after
  // when asked; e.g. 250 mm with 7 mm rows at scale 1 gives 35 - 1 = 34 rows.
  auto capacity = [&](int block, bool last) {
    const qreal room = page.height() - headerH - footerH - (block == 0 ? beforeH : 0) - (last ? afterH : 0);
    return qMax(1, int(room / (rowH * scale)) - 1);  // one row is the title row
  };
  QVector<QPair<int, int>> blocks;
  // At least one block is made, so a table without rows still prints its title row.
  for (int start = 0; start < rows || blocks.isEmpty();) {
    const int n = qMin(rows - start, capacity(blocks.size(), false));
    blocks.append({start, start + n});
    start += n;
  }
  // The text under the table needs room on the last page; else the last few
  // rows go on with it to a page of their own, so it never stands alone.
  if (afterH > 0) {
    auto& last = blocks.last();
    const int n = last.second - last.first;
    if (n > 1 && n > capacity(blocks.size() - 1, true)) {
      // Up to five rows move, at least one stays, and no more than a new page holds with the text
      // after; 34 rows with room for 30 move 5.
      const int moved = qBound(1, qMin(5, n - 1), capacity(blocks.size(), true));
      const int end = last.second;
      last.second -= moved;
      blocks.append({last.second, end});
    }
  }
  // Pages run block by block, each through every set: 3 blocks and 2 sets print 6 pages.
  const int pages = blocks.size() * plan.sets.size();

  const QPen gridPen(QColor(0x40, 0x40, 0x40), qMax<qreal>(1, 0.15 * mm));
  int pageNo = 0;
  for (int b = 0; b < blocks.size(); ++b) {
    for (int s = 0; s < plan.sets.size(); ++s, ++pageNo) {
      if (pageNo > 0) printer->newPage();
      const QVector<int>& set = plan.sets[s];
      QVector<qreal> widths;
      qreal setWidth = 0;
      for (int c : set) setWidth += t.cols[c].width;
      // A set narrower than the page spreads the spare width evenly, so each page set fills the
      // page width.
      const qreal extra = setWidth * scale < page.width() ? (page.width() / scale - setWidth) / set.size() : 0;
      for (int c : set) widths << t.cols[c].width + extra;

      qreal y = 0;
      p.setPen(Qt::black);
      if (headerH > 0) {
        p.setFont(options.headerFont);
        p.drawText(QRectF(0, y, page.width(), headM.height()), Qt::AlignHCenter | Qt::AlignTop, options.pageHeader);
        y += headerH;
      }
      if (b == 0 && beforeH > 0) {
        p.setFont(options.textFont);
        p.drawText(QRectF(0, y, page.width(), textM.height()), Qt::AlignLeft | Qt::AlignVCenter, options.textBefore);
        y += beforeH;
      }

      p.save();
      p.translate(0, y);
      // From here to restore everything is drawn scaled, so widths, rowH and textRow are unscaled
      // units.
      p.scale(scale, scale);
      p.setPen(gridPen);
      qreal x = 0;
      p.setFont(t.titleFont);
      for (int i = 0; i < set.size(); ++i) {
        const QRectF cell(x, 0, widths[i], t.textRow);
        p.fillRect(cell, QColor(0xe8, 0xe8, 0xe8));
        p.drawRect(cell);
        p.drawText(cell.adjusted(t.pad, 0, -t.pad, 0), Qt::AlignCenter, t.cols[set[i]].title);
        x += widths[i];
      }
      qreal ry = t.textRow;
      for (int row = blocks[b].first; row < blocks[b].second; ++row, ry += rowH) {
        // Rows at or past dataRows are the appended total line.
        const bool total = row >= t.dataRows;
        const bool bold = total || (options.lastRowBold && row == t.dataRows - 1);
        p.setFont(bold ? t.titleFont : t.bodyFont);
        x = 0;
        for (int i = 0; i < set.size(); ++i) {
          const Column& c = t.cols[set[i]];
          const QRectF cell(x, ry, widths[i], rowH);
          p.drawRect(cell);
          QString text;
          // On the total line the first column of each set shows the label instead of a value; the
          // blank column stays empty.
          if (total) text = i == 0 ? options.totalLabel : t.totals.value(set[i]);
          else if (c.index >= 0) text = grid->cellText(row, c.index);
          const Qt::Alignment align = total && i == 0 ? Qt::AlignHCenter : c.align;
          p.drawText(cell.adjusted(t.pad, 0, -t.pad, 0), align | Qt::AlignVCenter, text);
          x += widths[i];
        }
      }
      p.restore();
      // ry is unscaled, so it is scaled back to continue below the table.
      y += ry * scale;

      // The text after goes only on the very last page: the last set of the last block.
      if (pageNo == pages - 1 && afterLines) {
        p.setFont(options.textFont);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y + 4 * mm, page.width(), afterH), Qt::AlignLeft | Qt::AlignTop, options.textAfter);
      }
      if (options.pageNumbers) {
        p.setFont(t.bodyFont);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, page.height() - body.height(), page.width(), body.height()), Qt::AlignCenter,
                   QStringLiteral("第 %1 页 共 %2 页").arg(pageNo + 1).arg(pages));
      }
    }
  }
  return p.end();
}

void preview(QWidget* parent, DataGrid* grid, const GridPrintOptions& options) {
  QPrinter printer(QPrinter::HighResolution);
  setUpPage(&printer, grid, options);
  QPrintPreviewDialog dlg(&printer, parent);
  dlg.setObjectName("GridPrintPreview");
  dlg.setWindowTitle(options.pageHeader.isEmpty() ? QStringLiteral("打印预览") : options.pageHeader);
  // The page is the printer's as it stands, so the orientation buttons and
  // the page setup of the preview take effect at once.
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                   [grid, options](QPrinter* pr) { render(pr, grid, options); });
  dlg.exec();
}

bool printToPdf(DataGrid* grid, const GridPrintOptions& options, const QString& pdfPath) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdfPath);
  setUpPage(&printer, grid, options);
  if (!render(&printer, grid, options)) return false;
  // A render that ended fine but left an empty or missing file still fails.
  return QFileInfo(pdfPath).size() > 0;
}

}  // namespace GridPrinter
