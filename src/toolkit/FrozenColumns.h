#pragma once
#include <QTableView>

// The leading columns of a table view that stay in place when it scrolls
// right, so a row can still be told by its code and name: a second view over
// the same model and selection, laid over the view's left edge. It follows
// the view's column widths, hidden columns, row heights and vertical scroll,
// and keeps the current cell from hiding under it. Owned by the view.
class FrozenColumns : public QTableView {
  Q_OBJECT
 public:
  FrozenColumns(QTableView* view, int count);
  int count() const { return count_; }
  int frozenWidth() const;  // of the visible frozen columns

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void updateGeometries() override;

 private:
  void sync();
  void place();
  bool hiddenDiffer() const;
  // After the view has scrolled to a cell right of the frozen columns,
  // scrolls on until the cell is clear of them.
  void uncover(const QModelIndex& index);

  QTableView* view_;
  int count_;
};
