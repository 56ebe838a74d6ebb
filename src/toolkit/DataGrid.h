#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QMenu>
#include <QTableView>
#include <QVector>
#include <functional>

#include "toolkit/DataSet.h"

// One column of a data grid. Every member has its default, so a column is
// written with its leading members only: {field, title, width, format}.
struct GridColumn {
  QString field{};
  QString title{};
  int width = 80;
  QString displayFormat{};  // "0.00", "0.0000", "#,##0.00"; empty shows the value as it is
  bool readOnly = false;
  bool infoColor = false;  // shaded like an information field (read-only look)
  int tag = 0;             // 0 ordinary, 1 fixed: its visibility is the window's business
  bool visible = true;
  QStringList pickList{};     // a drop-down of choices
  bool pickListOnly = false;  // the drop-down takes no typed text
  bool ellipsis = false;   // an ellipsis button while the cell is edited
  std::function<QString(const QVariant&)> displayText{};  // e.g. words for stored codes
  Qt::Alignment alignment = {};  // default: numbers right, text left
};

// Formats a value the way a column with that display format shows it.
QString formatValue(const QVariant& value, const QString& displayFormat);
// A value the grid shows as a number: right-aligned, in its column's format;
// printouts and exports treat it the same way.
bool isNumberValue(const QVariant& v);

class DataGridModel;

// A grid over a DataSet. Typing starts an edit, moving to another row posts
// (a refused post keeps the row), Enter moves on as Tab does, and with
// auto-append moving past the last row appends one.
class DataGrid : public QTableView {
  Q_OBJECT
 public:
  explicit DataGrid(QWidget* parent = nullptr);
  ~DataGrid() override;

  using QTableView::edit;
  void setDataSet(DataSet* dataSet);
  DataSet* dataSet() const { return ds_; }

  void setColumns(const QVector<GridColumn>& columns);
  void addColumn(const GridColumn& column);
  void clearColumns();
  int columnCount() const { return columns_.size(); }
  const GridColumn& column(int i) const { return columns_[i]; }
  // Changes a column in place (title, format, flags); the view follows.
  void updateColumn(int i, const std::function<void(GridColumn&)>& change);
  int columnOfField(const QString& field) const;  // -1 when absent
  void setColumnVisible(int i, bool visible);
  bool isColumnVisible(int i) const;
  QVector<int> visibleColumns() const;  // in grid order

  void setGridReadOnly(bool readOnly);
  bool isGridReadOnly() const { return readOnly_; }
  void setAutoAppend(bool on) { autoAppend_ = on; }

  QString cellText(int row, int column) const;  // as the grid shows it
  QVariant cellValue(int row, int column) const;
  int currentColumn() const;
  void setCurrentCell(int row, int column);
  void moveNext();           // what Enter does
  // What Up and Down do in a cell editor: the same column of the row above or
  // below; past the last row of an auto-appending grid, a new row.
  void moveVertical(int delta);
  void clickEditButton();    // the ellipsis button of the current cell
  void setPopupMenu(QMenu* menu);  // shown on a right click in the grid

  // Hands an open cell editor's text to the row and closes it, as leaving the
  // cell does; false, with the editor kept and the user told, when the text is
  // refused. What a save runs before it reads the rows.
  bool commitEditor();
  // A drop-down cell that takes typed text takes an entry of its list: the
  // entry itself, its code with or without brackets, or its name. Empty text
  // stays empty. False when the text names no entry.
  bool pickEntry(int column, QString* text) const;
  QString pickRefusal(int column, const QString& typed) const;
  QString numberRefusal(int column, const QString& typed) const;
  // The editor's text as the cell will take it: a number cell takes what a
  // number box takes ("1,000", full-width digits), written plainly. False
  // after telling the user why it is refused; the editor keeps the focus.
  bool takeEditorText(QWidget* editor);
  // For a number cell, the typed text as a plain number; false when it is none.
  bool numberText(int column, QString* text) const;
  // The first visible column that can be typed into.
  int firstEditableColumn() const;

 signals:
  void editButtonClicked(int column);
  // A key was typed on a cell that cannot be changed (in a grid that can).
  void readOnlyCellTyped(int column);

 protected:
  // Opening a cell editor puts a browsing row into editing, as typing does.
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  friend class DataGridModel;
  friend class DataGridDelegate;
  // Shows why a cell's text is refused; meanwhile the editor keeps its text.
  void refuse(const QString& message);
  void applyColumns();
  // Widens a column of figures too narrow for the widest it shows (of one
  // row, or of all; in one column, or in all); it never narrows one, and the
  // width kept stays.
  void widenForFigures(int row = -1, int column = -1);
  void followDataSet();
  bool appendRow();
  int fieldOfColumn(int column) const;  // -1 when the set lacks its field

  QPointer<DataSet> ds_;
  DataGridModel* model_;
  QVector<GridColumn> columns_;
  bool readOnly_ = false;
  bool autoAppend_ = false;
  bool syncing_ = false;
  bool refusing_ = false;  // a refused cell's message is being shown
  mutable QVector<int> fieldOf_;    // of each column
  mutable quint64 fieldsSeen_ = 0;  // the set's fieldsVersion() they are of
};

class DataGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DataGridModel(DataGrid* grid);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void attach(DataSet* ds);
  void columnsChanged();

 private:
  DataGrid* grid_;
  int rows_ = 0;
  QList<QMetaObject::Connection> links_;
};
