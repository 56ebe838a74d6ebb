/*
 * Shows a DataSet as an editable table through three cooperating parts. A model reads cells from
 * the grid's column list, turning each column into a field index and then into a value formatted
 * by formatValue. A delegate creates a line edit or pick-list editor and checks numbers and
 * pick-list entries before anything reaches the set. The grid itself provides keyboard movement
 * and row appending. The model and delegate read the grid's private state (columns_, ds_,
 * readOnly_, refusing_). The current row is kept in step both ways between view and set, with
 * syncing_ stopping the echo. A data set must be given through setDataSet before cells are read.
 */
#include "toolkit/DataGrid.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "toolkit/GridFind.h"
#include "toolkit/MsgBox.h"
#include "toolkit/NumEdit.h"

namespace {
// Information fields (read-only, calculated) take the tooltip colours of
// the grid's palette, ground and text together, so a dark theme stays readable.
QColor infoBackground(const QWidget* grid) { return grid->palette().color(QPalette::ToolTipBase); }
QColor infoText(const QWidget* grid) { return grid->palette().color(QPalette::ToolTipText); }
}  // namespace

// Only the six numeric storage types count; a string such as "12" is not a number here.
bool isNumberValue(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default:
      return false;
  }
}

namespace {
// The text of a value that is the double nearest to n / 10^decimals for a
// whole n of at most 15 digits, written from n: the same as
// QString::number(value, 'f', decimals), or with trailing zeros trimmed as
// QString::number(value, 'g', 15), without a general conversion. The grid
// writes these for every cell it shows or searches. False for any other value.
bool decimalText(double value, int decimals, bool trimZeros, QString* text) {
  static const double kScale[] = {1, 10, 100, 1000, 10000};
  // kScale limits decimals to 0..4. Negative zero is left to the general conversion because n
  // would lose its sign.
  if (decimals < 0 || decimals > 4 || (value == 0 && std::signbit(value))) return false;
  const double scaled = value * kScale[decimals];
  // Written as a negated comparison so NaN and infinity fail too; it also keeps n within 15
  // digits.
  if (!(std::fabs(scaled) < 1e15)) return false;
  const qint64 n = std::llround(scaled);
  // Round-trip test. 0.1 at 4 decimals gives n = 1000, and 1000/10000 == 0.1, so it is accepted.
  // 0.12345 gives n = 1235 and 0.1235 != 0.12345, so it is refused and the caller converts in
  // general.
  if (double(n) / kScale[decimals] != value) return false;
  // 24 places hold a sign, 15 digits, a point and a leading zero with room to spare.
  char16_t out[24];
  int at = 24;  // written from the right
  quint64 rest = n < 0 ? quint64(-n) : quint64(n);
  bool fraction = false;
  // Fraction digits come off the right first. For n = -1250 at 4 decimals with trimming, the 0 is
  // skipped, then 5, 2 and 1 are written. The point follows, the whole part 0, then the sign,
  // giving "-0.125". Without trimming, 1250 at 2 decimals gives "12.50".
  for (int i = 0; i < decimals; ++i, rest /= 10) {
    const int digit = int(rest % 10);
    if (trimZeros && !fraction && digit == 0) continue;
    fraction = true;
    out[--at] = char16_t(u'0' + digit);
  }
  if (fraction) out[--at] = u'.';
  do {
    out[--at] = char16_t(u'0' + rest % 10);
    rest /= 10;
  } while (rest);
  if (n < 0) out[--at] = u'-';
  *text = QString(reinterpret_cast<const QChar*>(out + at), 24 - at);
  return true;
}
}  // namespace

QString formatValue(const QVariant& value, const QString& format) {
  // Null or invalid values show as empty text.
  if (value.isNull() || !value.isValid()) return QString();
  if (format.isEmpty()) {
    // With no format, a double that is exact to 4 decimals is written directly with zeros trimmed
    // (2.5 gives "2.5"). Any other double is written to 15 significant digits (1/3 gives
    // "0.333333333333333").
    if (value.typeId() == QMetaType::Double) {
      // The type check guarantees double storage, so the value is read in place without
      // conversion.
      const double d = *static_cast<const double*>(value.constData());
      QString text;
      return decimalText(d, 4, true, &text) ? text : QString::number(d, 'g', 15);
    }
    return value.toString();
  }
  bool ok = isNumberValue(value);
  // Non-numeric variants are parsed from their trimmed text; text that is not a number is shown as
  // it is, unformatted.
  double d = ok ? value.toDouble() : value.toString().trimmed().toDouble(&ok);
  if (!ok) return value.toString();
  int dot = format.indexOf('.');
  // Decimals are the characters after the first point: "#,##0.00" gives 2, "0" gives 0.
  int decimals = dot < 0 ? 0 : format.size() - dot - 1;
  const double rounded = MyFun::roundTo(decimals, d);
  QString text;
  // The empty branch means decimalText has already written the text.
  if (decimalText(rounded, decimals, false, &text)) {
  } else if (std::fabs(rounded) < 9007199254740992.0) {
    text = QString::number(rounded, 'f', decimals);
  } else {
    // a whole number too large for a double's digits: its shortest digits,
    // not the binary expansion's noise (1.22222222222222e20 shows as
    // 122222222222222000000.00, not ...000128.00)
    text = QString::number(rounded, 'f', QLocale::FloatingPointShortest);
    if (decimals > 0) text += '.' + QString(decimals, '0');
  }
  // Any comma in the format groups the whole part in threes. "-1234567.50" loses its sign and gets
  // commas at 4 and then 1, giving "1,234,567.50", then the sign returns. The i > 0 bound means
  // "123.00" gets no leading comma.
  if (format.contains(',')) {
    bool negative = text.startsWith('-');
    if (negative) text.remove(0, 1);
    int point = text.indexOf('.');
    if (point < 0) point = text.size();
    for (int i = point - 3; i > 0; i -= 3) text.insert(i, ',');
    if (negative) text.prepend('-');
  }
  return text;
}

// ---------------------------------------------------------------- delegate

class DataGridDelegate : public QStyledItemDelegate {
 public:
  // Owned by the grid, but deleted explicitly in ~DataGrid.
  explicit DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    // A column with a pick list gets a combo box, free to type in unless pickListOnly. Every other
    // column gets a line edit, with a square "..." button for ellipsis columns.
    const GridColumn& c = grid_->column(index.column());
    if (!c.pickList.isEmpty()) {
      auto* combo = new QComboBox(parent);
      combo->setEditable(!c.pickListOnly);
      combo->addItems(c.pickList);
      combo->setObjectName("gridPickList");
      return combo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName("gridEditor");
    if (c.ellipsis) {
      auto* button = new QToolButton(edit);
      button->setObjectName("gridEllipsis");
      button->setText("...");
      button->setCursor(Qt::ArrowCursor);
      button->setFocusPolicy(Qt::NoFocus);
      int h = option.rect.height();
      button->setFixedSize(h, h);
      // The right margin the width of the button keeps typed text from running under it.
      edit->setTextMargins(0, 0, h, 0);
      // The click goes through clickEditButton, which emits editButtonClicked for the current
      // column.
      QObject::connect(button, &QToolButton::clicked, grid_, [g = grid_] { g->clickEditButton(); });
      edit->installEventFilter(const_cast<DataGridDelegate*>(this));
      // Read by eventFilter to let Ctrl+Enter open the picker.
      edit->setProperty("ellipsis", true);
    }
    return edit;
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override {
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // Keeps the button square and at the right edge whenever the view resizes the editor.
    if (auto* b = editor->findChild<QToolButton*>("gridEllipsis")) {
      int h = editor->height();
      b->setFixedSize(h, h);
      b->move(editor->width() - h, 0);
    }
  }

  // The "opened" property lets each editor load the cell's text only once.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // the row may change under an open editor; what was typed stays
      if (combo->property("opened").toBool()) return;
      combo->setProperty("opened", true);
      // An exact match selects the item and an editable combo otherwise shows the text. A fixed
      // combo with no match keeps the first item that addItems made current.
      int i = combo->findText(text);
      if (i >= 0)
        combo->setCurrentIndex(i);
      else if (combo->isEditable())
        combo->setEditText(text);
      // a key that opens the cell replaces its text, as in a plain cell
      if (combo->lineEdit()) combo->lineEdit()->selectAll();
      return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      // a key that opened the editor has already been typed into it
      if (!edit->property("opened").toBool()) {
        edit->setText(text);
        edit->setProperty("opened", true);
      }
    }
  }

  // Combo text is normalised by pickEntry before it is written. Refusals are shown from the event
  // loop after the commit returns, not from inside it.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      QString text = combo->currentText();
      if (!grid_->pickEntry(index.column(), &text)) {
        // left with the mouse: the cell keeps its value and the user is told
        QString refusal = grid_->pickRefusal(index.column(), combo->currentText());
        QTimer::singleShot(0, grid_, [g = grid_, refusal] { MsgBox::error(refusal, QStringLiteral("提示"), g); });
        return;
      }
      model->setData(index, text, Qt::EditRole);
      return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      // "1,000" and full-width digits go in as the number they are
      QString text = edit->text();
      // numberText may rewrite the text into the form the set takes. If refusing_ is set, a
      // refusal dialog is already on screen and a second message would only repeat it.
      if (!grid_->numberText(index.column(), &text)) {
        // left with the mouse: the cell keeps its value and the user is told,
        // once (a refusal being shown already said it)
        if (grid_->refusing_) return;
        QString refusal = grid_->numberRefusal(index.column(), edit->text());
        QTimer::singleShot(0, grid_, [g = grid_, refusal] { MsgBox::error(refusal, QStringLiteral("提示"), g); });
        return;
      }
      // Written only when changed. EditRole gives doubles as 'g' 15 text, the form numberText
      // produces, so leaving "1000.5" untouched writes nothing and does not mark the row modified.
      if (text != index.data(Qt::EditRole).toString()) model->setData(index, text, Qt::EditRole);
    }
  }

 protected:
  // While refuse() has its message up, FocusOut is swallowed so the base filter does not commit
  // and close the editor behind it.
  bool eventFilter(QObject* object, QEvent* event) override {
    // The message of a refused cell takes the focus for a moment; the editor
    // stays open with what was typed instead of handing it in and closing.
    if (event->type() == QEvent::FocusOut && grid_->refusing_) return true;
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Ctrl+Enter opens the picker of an ellipsis cell
      if (object->property("ellipsis").toBool() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          (key->modifiers() & Qt::ControlModifier)) {
        grid_->clickEditButton();
        return true;
      }
      auto* editor = qobject_cast<QWidget*>(object);
      auto* self = const_cast<DataGridDelegate*>(this);
      const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // Enter is validated first. A refusal eats the key and leaves the editor open; success
          // commits and asks for the next item, which DataGrid::closeEditor turns into moveNext.
          if (!grid_->takeEditorText(editor)) return true;
          emit self->commitData(editor);
          emit self->closeEditor(editor, QAbstractItemDelegate::EditNextItem);
          return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
          // A valid Tab goes on to the base filter, which commits and closes. Its EditNextItem
          // hint then likewise ends in moveNext.
          if (!grid_->takeEditorText(editor)) return true;
          break;
        case Qt::Key_Up:
        case Qt::Key_Down:
          // column-wise entry: the value goes in and the same column of the
          // row above or below is next; a drop-down keeps its arrows
          if (!plain || qobject_cast<QComboBox*>(editor)) break;
          // Up and Down with no modifiers commit and close without a hint, then moveVertical
          // moves, which can append a row below the last.
          if (!grid_->takeEditorText(editor)) return true;
          emit self->commitData(editor);
          emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
          grid_->moveVertical(key->key() == Qt::Key_Down ? 1 : -1);
          return true;
        default:
          break;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  DataGrid* grid_;
};

// ---------------------------------------------------------------- model

DataGridModel::DataGridModel(DataGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

// Drops the links to the previous set so its signals stop reaching this model, then resets with
// the new count. A null set leaves an empty model.
void DataGridModel::attach(DataSet* ds) {
  for (auto& l : links_) disconnect(l);
  links_.clear();
  beginResetModel();
  rows_ = ds ? ds->recordCount() : 0;
  endResetModel();
  if (!ds) return;
  // On the set's reset: recount, widen columns for the new figures, and put the current cell back
  // on the set's record.
  links_ << connect(ds, &DataSet::reset, this, [this, ds] {
    beginResetModel();
    rows_ = ds->recordCount();
    endResetModel();
    grid_->widenForFigures();
    grid_->followDataSet();
  });
  links_ << connect(ds, &DataSet::rowChanged, this, [this](int row) {
    // Rows beyond the model's count are ignored.
    if (row < 0 || row >= rows_) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    grid_->widenForFigures(row);
  });
  links_ << connect(ds, &DataSet::rowInserted, this, [this](int row) {
    // rows_ is kept here rather than asked of the set, so the count views see changes only inside
    // each begin/end pair.
    beginInsertRows({}, row, row);
    ++rows_;
    endInsertRows();
  });
  links_ << connect(ds, &DataSet::rowRemoved, this, [this](int row) {
    beginRemoveRows({}, row, row);
    --rows_;
    endRemoveRows();
  });
  // With the grid as context, this link also ends when the grid goes.
  links_ << connect(ds, &DataSet::currentChanged, grid_, [this] { grid_->followDataSet(); });
}

// Columns live in the grid; the reset makes views read columnCount again.
void DataGridModel::columnsChanged() {
  beginResetModel();
  endResetModel();
}

int DataGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : grid_->columns_.size();
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !grid_->ds_) return {};
  const GridColumn& c = grid_->columns_[index.column()];
  switch (role) {
    case Qt::DisplayRole:
      return grid_->cellText(index.row(), index.column());
    case Qt::EditRole: {
      QVariant v = grid_->cellValue(index.row(), index.column());
      // Doubles are given in 'g' 15 form, matching what numberText writes back, so the comparison
      // in setModelData holds.
      if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
      return v.toString();
    }
    case Qt::BackgroundRole:
      if (c.infoColor) return infoBackground(grid_);
      return {};
    case Qt::ForegroundRole:
      if (c.infoColor) return infoText(grid_);
      return {};
    case Qt::TextAlignmentRole: {
      // An explicit column alignment wins. Otherwise formatted columns and Float or Integer fields
      // are right-aligned and the rest left-aligned.
      if (c.alignment) return int(c.alignment | Qt::AlignVCenter);
      int f = grid_->fieldOfColumn(index.column());
      bool numeric = f >= 0 && (grid_->ds_->fieldDef(f).type == FieldType::Float ||
                                grid_->ds_->fieldDef(f).type == FieldType::Integer);
      if (!c.displayFormat.isEmpty() || numeric) return int(Qt::AlignRight | Qt::AlignVCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !grid_->ds_) return false;
  DataSet* ds = grid_->ds_;
  // an editor still open on a row that was just cancelled away has nowhere to go
  if (index.row() >= ds->recordCount()) return false;
  const GridColumn& c = grid_->columns_[index.column()];
  try {
    // setValue is given only a field, so the set is moved to the edited row first; a refused move
    // fails the write.
    if (ds->recNo() != index.row() && !ds->moveTo(index.row())) return false;
    ds->setValue(c.field, value);
  } catch (const std::exception& e) {
    // Errors are shown and the write reports false, so the cell keeps its old text.
    MsgBox::error(ErrorText::of(e), QStringLiteral("错误"), grid_);
    return false;
  }
  return true;
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section >= 0 && section < grid_->columns_.size()) {
    if (role == Qt::DisplayRole) return grid_->columns_[section].title;
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role == Qt::ToolTipRole) {
      // a title its column is too narrow for shows whole in a tooltip
      const QString& title = grid_->columns_[section].title;
      const QHeaderView* header = grid_->horizontalHeader();
      // The tooltip appears only when the title's width plus both header margins exceeds the
      // section.
      const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
      if (header->fontMetrics().horizontalAdvance(title) + margins > header->sectionSize(section)) return title;
      return {};
    }
  }
  // Row headers carry no text, which fits their fixed 14-pixel width.
  if (orientation == Qt::Vertical && role == Qt::DisplayRole) return QString();
  return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // A cell is editable only when neither the grid nor its column is read-only.
  if (!grid_->readOnly_ && !grid_->columns_[index.column()].readOnly) f |= Qt::ItemIsEditable;
  return f;
}

// ---------------------------------------------------------------- grid

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new DataGridModel(this)) {
  setModel(model_);
  setItemDelegate(new DataGridDelegate(this));
  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::DoubleClicked);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setHighlightSections(false);
  // Row height is the font's height plus 8 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  verticalHeader()->setFixedWidth(14);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAlternatingRowColors(false);
  GridFind::install(this);
}

// Views laid over the grid (frozen columns) share its model, which reads the
// grid's columns: they go before the columns do, not when QWidget later hides
// and deletes the children. So does the delegate: hiding the grid moves the
// focus away from an open editor, and the delegate's filter would then read
// a grid that is no longer there.
DataGrid::~DataGrid() {
  for (QTableView* over : findChildren<QTableView*>(QString(), Qt::FindDirectChildrenOnly)) delete over;
  delete itemDelegate();
}

// ds_ is set before attach because the model reads it during the reset. Columns and the current
// cell follow.
void DataGrid::setDataSet(DataSet* ds) {
  ds_ = ds;
  model_->attach(ds);
  applyColumns();
  followDataSet();
}

void DataGrid::setColumns(const QVector<GridColumn>& columns) {
  columns_ = columns;
  model_->columnsChanged();
  applyColumns();
  followDataSet();
}

// Unlike setColumns, this does not move the current cell.
void DataGrid::addColumn(const GridColumn& column) {
  columns_.append(column);
  model_->columnsChanged();
  applyColumns();
}

void DataGrid::clearColumns() { setColumns({}); }

// i must be an existing column. There is no model reset, so the change may not alter the column
// count; header and cells are only repainted.
void DataGrid::updateColumn(int i, const std::function<void(GridColumn&)>& change) {
  change(columns_[i]);
  applyColumns();
  viewport()->update();
  horizontalHeader()->viewport()->update();
}

// Case-insensitive match; the first column with the field wins, and -1 means none.
int DataGrid::columnOfField(const QString& field) const {
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void DataGrid::setColumnVisible(int i, bool visible) {
  columns_[i].visible = visible;
  setColumnHidden(i, !visible);
  // A column that appears is widened for the figures of every row.
  if (visible) widenForFigures(-1, i);
}

bool DataGrid::isColumnVisible(int i) const { return i >= 0 && i < columns_.size() && columns_[i].visible; }

// Walks visual positions, so a column the user dragged to the front comes first.
QVector<int> DataGrid::visibleColumns() const {
  QVector<int> out;
  for (int v = 0; v < columns_.size(); ++v) {
    int logical = horizontalHeader()->logicalIndex(v);
    if (logical >= 0 && columns_[logical].visible) out << logical;
  }
  return out;
}

void DataGrid::applyColumns() {
  // Emptying the cache makes its size differ from the column count, so the next fieldOfColumn
  // rebuilds it.
  fieldOf_.clear();
  for (int i = 0; i < columns_.size(); ++i) {
    setColumnHidden(i, !columns_[i].visible);
    setColumnWidth(i, columns_[i].width);
  }
  widenForFigures();
}

// A figure cut short ("-14427…") cannot be trusted; a text may be.
void DataGrid::widenForFigures(int row, int column) {
  // row -1 measures each column's whole range from numberRange; otherwise only that row's value is
  // measured. column -1 means every column. Columns only ever grow here.
  if (!ds_) return;
  const QFontMetrics metrics(font());
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
  // a figure is digits, a sign, a point and commas: its width is theirs added
  const int digit = metrics.horizontalAdvance(QChar(u'8')), minus = metrics.horizontalAdvance(QChar(u'-'));
  const int point = metrics.horizontalAdvance(QChar(u'.')), comma = metrics.horizontalAdvance(QChar(u','));
  // Text made only of figure characters is measured from the summed glyph widths; any other
  // character falls back to measuring the whole text.
  auto widthOf = [&](const QString& text) {
    int width = 0;
    for (QChar ch : text) {
      if (ch.isDigit())
        width += digit;  // the widest digit stands for every one
      else if (ch == u'-')
        width += minus;
      else if (ch == u'.')
        width += point;
      else if (ch == u',')
        width += comma;
      else
        return metrics.horizontalAdvance(text);
    }
    return width;
  };
  const int from = column < 0 ? 0 : column, to = column < 0 ? int(columns_.size()) : column + 1;
  for (int i = from; i < to; ++i) {
    const GridColumn& c = columns_[i];
    const int f = fieldOfColumn(i);
    // Hidden, unformatted and custom-text columns, and those with no field, are left at their
    // width.
    if (!c.visible || c.displayFormat.isEmpty() || c.displayText || f < 0) continue;
    double low = 0, high = 0;
    if (row >= 0) {
      const QVariant v = ds_->valueAt(row, f);
      if (!isNumberValue(v)) continue;
      low = high = v.toDouble();
    } else if (!ds_->numberRange(f, &low, &high)) {
      continue;
    }
    int needed = 0;
    // The widest text comes from the value of largest magnitude, which is always one of the two
    // ends. For a range of -14427.5 to 300 with "#,##0.00", "-14,427.50" decides the width.
    for (double figure : {low, high}) needed = qMax(needed, widthOf(formatValue(figure, c.displayFormat)) + margins);
    if (needed > columnWidth(i)) setColumnWidth(i, needed);
  }
}

void DataGrid::setGridReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                           : QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::DoubleClicked);
}

QVariant DataGrid::cellValue(int row, int column) const {
  if (!ds_ || column < 0 || column >= columns_.size()) return {};
  int f = fieldOfColumn(column);
  return f < 0 ? QVariant() : ds_->valueAt(row, f);
}

// Looked up once while the columns and the set's fields stay as they are:
// painting and searching ask for every cell.
int DataGrid::fieldOfColumn(int column) const {
  // Rebuilt when the set reports a new fieldsVersion or the column count differs. ds_ must not be
  // null here.
  if (fieldsSeen_ != ds_->fieldsVersion() || fieldOf_.size() != columns_.size()) {
    fieldOf_.resize(columns_.size());
    for (int c = 0; c < columns_.size(); ++c) fieldOf_[c] = ds_->fieldIndex(columns_[c].field);
    fieldsSeen_ = ds_->fieldsVersion();
  }
  return fieldOf_[column];
}

QString DataGrid::cellText(int row, int column) const {
  if (column < 0 || column >= columns_.size()) return {};
  QVariant v = cellValue(row, column);
  const GridColumn& c = columns_[column];
  // A column's displayText function overrides its format.
  if (c.displayText) return c.displayText(v);
  return formatValue(v, c.displayFormat);
}

int DataGrid::currentColumn() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

void DataGrid::setCurrentCell(int row, int column) { setCurrentIndex(model_->index(row, column)); }

// Puts the view's current cell on the set's record, keeping the column or taking the first visible
// one. syncing_ stops currentChanged from moving the set back.
void DataGrid::followDataSet() {
  if (!ds_ || syncing_) return;
  int row = ds_->recNo();
  // No record (-1) or one the model does not yet show leaves the view where it is.
  if (row < 0 || row >= model_->rowCount()) return;
  int col = currentIndex().isValid() ? currentIndex().column() : -1;
  if (col < 0 || isColumnHidden(col)) {
    QVector<int> vis = visibleColumns();
    col = vis.isEmpty() ? 0 : vis.first();
  }
  if (currentIndex().row() == row && currentIndex().column() == col) return;
  syncing_ = true;
  setCurrentIndex(model_->index(row, col));
  syncing_ = false;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // Only a change the view made to a different row moves the set.
  if (syncing_ || !ds_ || !current.isValid() || current.row() == ds_->recNo()) return;
  try {
    ds_->moveTo(current.row());
  } catch (const std::exception& e) {
    MsgBox::error(ErrorText::of(e), QStringLiteral("错误"), this);
  }
  // the move may have been refused or may have dropped an empty new row
  if (ds_->recNo() != current.row() || !ds_->isActive()) {
    // Run after the view finishes its own change, so the cell returns to the row the set really
    // holds.
    QTimer::singleShot(0, this, [this] { followDataSet(); });
  }
}

bool DataGrid::appendRow() {
  if (!ds_ || readOnly_ || !ds_->isActive()) return false;
  // An untouched inserted row already exists, so no second empty row is added.
  if (ds_->state() == DataSet::Insert && !ds_->modified()) return false;
  try {
    if (!ds_->append()) return false;
  } catch (const std::exception& e) {
    MsgBox::error(ErrorText::of(e), QStringLiteral("错误"), this);
    return false;
  }
  QVector<int> vis = visibleColumns();
  setCurrentCell(ds_->recNo(), vis.isEmpty() ? 0 : vis.first());
  return true;
}

// Right along the visible columns, then the first column of the next row, and past the last cell a
// new row when autoAppend_ is set. With no current cell it starts at the first row.
void DataGrid::moveNext() {
  QModelIndex cur = currentIndex();
  QVector<int> vis = visibleColumns();
  if (vis.isEmpty()) return;
  if (!cur.isValid()) {
    if (model_->rowCount() > 0) setCurrentCell(0, vis.first());
    return;
  }
  int pos = vis.indexOf(cur.column());
  if (pos >= 0 && pos + 1 < vis.size()) {
    setCurrentCell(cur.row(), vis[pos + 1]);
    return;
  }
  if (cur.row() + 1 < model_->rowCount()) {
    setCurrentCell(cur.row() + 1, vis.first());
  } else if (autoAppend_) {
    appendRow();
  }
}

// The first visible column that is not read-only, else the first visible one, else 0.
int DataGrid::firstEditableColumn() const {
  for (int c : visibleColumns())
    if (!columns_[c].readOnly) return c;
  QVector<int> vis = visibleColumns();
  return vis.isEmpty() ? 0 : vis.first();
}

void DataGrid::moveVertical(int delta) {
  QModelIndex cur = currentIndex();
  if (!cur.isValid()) return;
  int row = cur.row() + delta;
  if (row < 0) return;
  if (row >= model_->rowCount()) {
    if (autoAppend_) appendRow();
    return;
  }
  setCurrentCell(row, cur.column());
}

// A typed "[03]", "03", "[03]学徒" or "学徒" names the entry "[03]学徒".
bool DataGrid::pickEntry(int column, QString* text) const {
  const GridColumn& c = columns_[column];
  QString typed = text->trimmed();
  // Columns without a pick list or with pickListOnly accept any text; empty text is cleared and
  // accepted.
  if (c.pickList.isEmpty() || c.pickListOnly || typed.isEmpty()) {
    if (typed.isEmpty()) text->clear();
    return true;
  }
  if (c.pickList.contains(typed)) {
    *text = typed;
    return true;
  }
  // Matching tries the exact entry first, then the bracketed code as MyFun::codeOf gives it, then
  // the name after ']'. On no match the text is left as typed and false is returned.
  QString code = typed.startsWith('[') ? MyFun::codeOf(typed) : typed;
  for (const QString& entry : c.pickList)
    if (entry.startsWith('[') && MyFun::codeOf(entry) == code) {
      *text = entry;
      return true;
    }
  for (const QString& entry : c.pickList) {
    int close = entry.indexOf(']');
    if (close >= 0 && entry.mid(close + 1) == typed) {
      *text = entry;
      return true;
    }
  }
  return false;
}

QString DataGrid::pickRefusal(int column, const QString& typed) const {
  return QStringLiteral("“%1”不在“%2”的列表中，请从列表中选择").arg(typed.trimmed(), columns_[column].title);
}

// Non-numeric fields and blank text pass unchanged. Integer fields need a whole number, so 12.0 is
// written "12" and 12.5 is refused. Float fields are written in 'g' 15 form.
bool DataGrid::numberText(int column, QString* text) const {
  const int f = ds_ ? ds_->fieldIndex(columns_[column].field) : -1;
  if (f < 0) return true;
  const FieldType type = ds_->fieldDef(f).type;
  if (type != FieldType::Float && type != FieldType::Integer) return true;
  if (text->trimmed().isEmpty()) return true;
  double d;
  if (!NumEdit::readNumber(*text, &d)) return false;
  if (type == FieldType::Integer) {
    if (d != std::floor(d) || std::fabs(d) > 9e15) return false;
    *text = QString::number(qint64(d));
  } else {
    *text = QString::number(d, 'g', 15);
  }
  return true;
}

QString DataGrid::numberRefusal(int column, const QString& typed) const {
  return QStringLiteral("“%1”不是有效的数值：%2").arg(columns_[column].title, typed.trimmed());
}

// refusing_ is held for as long as the modal message is up, for the delegate's filter and
// setModelData to read.
void DataGrid::refuse(const QString& message) {
  refusing_ = true;
  MsgBox::error(message, QStringLiteral("提示"), this);
  refusing_ = false;
}

bool DataGrid::takeEditorText(QWidget* editor) {
  auto* combo = qobject_cast<QComboBox*>(editor);
  int column = currentColumn();
  // With no current column nothing is checked.
  if (column < 0) return true;
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    QString text = edit->text();
    if (numberText(column, &text)) {
      if (text != edit->text()) edit->setText(text);
      return true;
    }
    refuse(numberRefusal(column, edit->text()));
    // After a refusal, focus and selection go back to the editor so the entry can be retyped.
    edit->setFocus();
    edit->selectAll();
    return false;
  }
  if (!combo) return true;
  QString text = combo->currentText();
  if (pickEntry(column, &text)) {
    if (text != combo->currentText()) combo->setEditText(text);
    return true;
  }
  refuse(pickRefusal(column, combo->currentText()));
  combo->setFocus();
  if (combo->lineEdit()) combo->lineEdit()->selectAll();
  return false;
}

// Hands in an open editor on request. False when its text is refused, and the editor then stays
// open.
bool DataGrid::commitEditor() {
  QWidget* editor = indexWidget(currentIndex());
  if (!editor) return true;
  if (!takeEditorText(editor)) return false;
  emit itemDelegate()->commitData(editor);
  emit itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
  return true;
}

// Tab walks the cells; past the last cell (or before the first) it leaves the
// grid, so a keyboard reaches the buttons after it.
bool DataGrid::focusNextPrevChild(bool next) {
  // At the first or last cell, outside editing, focus leaves the grid through the widget chain
  // rather than QTableView's cell walk.
  QModelIndex cur = currentIndex();
  QVector<int> vis = visibleColumns();
  bool edge = !cur.isValid() || vis.isEmpty() ||
              (next ? cur.row() == model_->rowCount() - 1 && cur.column() == vis.last()
                    : cur.row() == 0 && cur.column() == vis.first());
  if (edge && state() != QAbstractItemView::EditingState) return QAbstractScrollArea::focusNextPrevChild(next);
  return QTableView::focusNextPrevChild(next);
}

void DataGrid::clickEditButton() {
  int col = currentColumn();
  if (col >= 0 && columns_[col].ellipsis) emit editButtonClicked(col);
}

void DataGrid::setPopupMenu(QMenu* menu) {
  // The menu opens where the click was, mapped from viewport coordinates.
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, menu,
          [this, menu](const QPoint& at) { menu->popup(viewport()->mapToGlobal(at)); });
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (hint == QAbstractItemDelegate::EditNextItem) {
    // The next-item hint is dropped and replaced by moveNext, so Enter and Tab follow the grid's
    // own order and may append.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    moveNext();
    return;
  }
  QTableView::closeEditor(editor, hint);
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (!QTableView::edit(index, trigger, event)) return false;
  // Once the view has opened an editor on the set's current row, a browsing set is put into edit
  // state.
  if (ds_ && ds_->state() == DataSet::Browse && index.row() == ds_->recNo()) ds_->edit();
  return true;
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter outside an editor moves like moveNext instead of opening the cell.
      if (state() != QAbstractItemView::EditingState) {
        moveNext();
        return;
      }
      break;
    case Qt::Key_Down:
      // Down on the last row, or in an empty grid, appends when autoAppend_ is set.
      if (autoAppend_ && currentIndex().isValid() && currentIndex().row() == model_->rowCount() - 1) {
        appendRow();
        return;
      }
      if (autoAppend_ && model_->rowCount() == 0) {
        appendRow();
        return;
      }
      break;
    case Qt::Key_Escape:
      // Escape outside an editor cancels the set's pending changes; inside an editor the view
      // closes the editor instead.
      if (ds_ && ds_->isEditing() && state() != QAbstractItemView::EditingState) {
        ds_->cancel();
        return;
      }
      break;
    default: {
      // Typing means printable text without Ctrl, Alt or Meta.
      const bool typing = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                          !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
      if (!typing || readOnly_ || state() == QAbstractItemView::EditingState) break;
      // the first key typed into an empty line grid starts a line
      if (autoAppend_ && model_->rowCount() == 0) {
        // In an empty line grid the first key appends a row and moves to its first editable
        // column. The key then reaches the view, which opens that cell with it.
        if (!appendRow()) return;
        setCurrentCell(ds_->recNo(), firstEditableColumn());
        break;
      }
      // keys on a cell that cannot change are not a search for another row
      if (currentIndex().isValid() && !(model_->flags(currentIndex()) & Qt::ItemIsEditable)) {
        // The key is reported instead of reaching the view's keyboard search, which would jump to
        // another row.
        emit readOnlyCellTyped(currentIndex().column());
        return;
      }
      break;
    }
  }
  QTableView::keyPressEvent(event);
}
