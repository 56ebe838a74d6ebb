/*
 * Lays a second, read-only table view over the left edge of a given view, sharing its model and
 * selection model, and keeps the two matched. sync copies the header sizes and the hidden state
 * and widths of the first count_ columns, then place sets the overlay's geometry; header signals,
 * model resets and inserts, and the view's show, resize and header-paint events trigger them.
 * Vertical scroll values are mirrored both ways, and uncover scrolls the view when the current
 * cell lands under the overlay.
 */
#include "toolkit/FrozenColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

// QTableView(view) makes the overlay a child of the view, so it is deleted with it.
FrozenColumns::FrozenColumns(QTableView* view, int count) : QTableView(view), view_(view), count_(count) {
  setObjectName("frozenColumns");
  setModel(view->model());
  setSelectionModel(view->selectionModel());
  setFocusPolicy(Qt::NoFocus);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setDefaultAlignment(view->horizontalHeader()->defaultAlignment());
  horizontalHeader()->setHighlightSections(false);
  setSelectionMode(view->selectionMode());
  setSelectionBehavior(view->selectionBehavior());
  // Per-pixel scrolling on both views keeps the mirrored vertical values in the same unit.
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The view's viewport goes beneath the overlay, so the frozen cells cover the same cells of the
  // view.
  view->viewport()->stackUnder(this);

  connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { sync(); });
  // not while the view goes: hiding its header on the way out reports new geometries
  connect(view->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] {
    if (view_->isVisible()) sync();
  });
  connect(view->verticalHeader(), &QHeaderView::sectionResized, this,
          [this](int row, int, int size) { setRowHeight(row, size); });
  connect(model(), &QAbstractItemModel::modelReset, this, [this] { sync(); });
  connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { sync(); });
  // connected after the view's own handling, which scrolls to the cell first
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { uncover(current); });
  // Each scroll bar sets the other; setValue emits only on an actual change, so the pair settles
  // instead of looping.
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, view->verticalScrollBar(), &QScrollBar::setValue);
  view->installEventFilter(this);
  // hiding a column emits nothing; the header repaints, and that is caught
  view->horizontalHeader()->viewport()->installEventFilter(this);
  sync();
  show();
}

int FrozenColumns::frozenWidth() const {
  int width = 0;
  // Bounded by the model's column count, so a count beyond the table adds nothing; hidden leading
  // columns add no width.
  for (int c = 0; c < count_ && c < model()->columnCount(); ++c)
    if (!view_->isColumnHidden(c)) width += view_->columnWidth(c);
  return width;
}

void FrozenColumns::sync() {
  verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
  horizontalHeader()->setFixedHeight(view_->horizontalHeader()->height());
  for (int c = 0; c < model()->columnCount(); ++c) {
    // Every column from count_ on is hidden in the overlay, so only frozen ones show.
    const bool hidden = c >= count_ || view_->isColumnHidden(c);
    setColumnHidden(c, hidden);
    if (!hidden) setColumnWidth(c, view_->columnWidth(c));
  }
  place();
}

void FrozenColumns::place() {
  horizontalHeader()->setFixedHeight(view_->horizontalHeader()->height());
  const int frame = view_->frameWidth();
  const int left = frame + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
  // Starts right of the view's frame and vertical header and spans viewport plus header height, so
  // its own header lines up with the view's.
  setGeometry(left, frame, frozenWidth(), view_->viewport()->height() + view_->horizontalHeader()->height());
  verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
}

void FrozenColumns::uncover(const QModelIndex& index) {
  if (!index.isValid() || index.column() < count_) return;
  // Example: frozen width 150 and the cell's left edge at 90 give 60, so the scroll value drops by
  // 60 and the cell moves to the overlay's edge.
  const int hiddenBy = frozenWidth() - view_->visualRect(index).left();
  if (hiddenBy > 0) view_->horizontalScrollBar()->setValue(view_->horizontalScrollBar()->value() - hiddenBy);
}

// Not while the view is hidden: when it goes, its model outlives the rest of
// it, and hiding this header on the way out would ask the model for titles.
void FrozenColumns::updateGeometries() {
  if (view_->isVisible()) QTableView::updateGeometries();
}

bool FrozenColumns::hiddenDiffer() const {
  // Only the frozen columns are compared; a difference means one was hidden or shown in the view.
  for (int c = 0; c < count_ && c < model()->columnCount(); ++c)
    if (isColumnHidden(c) != view_->isColumnHidden(c)) return true;
  return false;
}

bool FrozenColumns::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Show) sync();
  if (watched == view_ && event->type() == QEvent::Resize) place();
  if (watched == view_->horizontalHeader()->viewport() && event->type() == QEvent::Paint && hiddenDiffer()) sync();
  return QTableView::eventFilter(watched, event);
}
