/*
 * Implements the DataSet: rows live in a RowStore with a current row index, a browse, edit or
 * insert state, and a snapshot (old_) of the row being edited. Fields come from addField or from
 * the statement's columns in open, and each change re-indexes names and takes a new fieldsVersion.
 * Navigation goes through moveTo, which posts a modified pending edit or cancels an untouched one
 * before moving; setValueAt puts a browsing row into edit. post and remove write to the table only
 * when setTable gave one. While disabled_ counts above zero no view signals go out, and the last
 * enableControls resets the views.
 */
#include "toolkit/DataSet.h"

#include "common/MyFun.h"

DataSet::DataSet(QObject* parent) : QObject(parent) {}

// ---------------------------------------------------------------- definition

void DataSet::clearFields() {
  // close comes first, so the rows and the Inactive state no longer belong to the old fields when
  // they are dropped.
  close();
  fields_.clear();
  indexFields();
}

void DataSet::addField(const QString& name, FieldType type, int size) {
  fields_.append({name, type, size});
  indexFields();
}

void DataSet::indexFields() {
  // One counter is shared by every DataSet, so a version is never handed out twice, whether to two
  // sets or to one set over time.
  static quint64 versions = 0;
  fieldsVersion_ = ++versions;
  fieldPositions_.clear();
  // Walking backwards lets the lowest position win for a duplicated name: with fields a, b, a the
  // hash maps a to 0.
  for (int i = fields_.size() - 1; i >= 0; --i) fieldPositions_.insert(fields_[i].name, i);
}

QVector<FieldType> DataSet::fieldTypes() const {
  QVector<FieldType> types;
  for (const FieldDef& f : fields_) types << f.type;
  return types;
}

void DataSet::createTable() {
  rows_.reset(fieldTypes());
  cur_ = -1;
  eof_ = bof_ = true;
  modified_ = false;
  setState(Browse);
  if (!disabled_) emit reset();
}

void DataSet::emptyTable() {
  // An inactive set is created instead, so emptyTable also leaves it active.
  if (!isActive()) {
    createTable();
    return;
  }
  rows_.reset(fieldTypes());
  cur_ = -1;
  eof_ = bof_ = true;
  modified_ = false;
  setState(Browse);
  if (!disabled_) emit reset();
}

void DataSet::showNewRows(RowStore&& rows) {
  rows_ = std::move(rows);
  rows_.squeeze();
  // cur_ is set directly rather than through setCurrent, so afterScroll does not run here; views
  // learn of the row from the currentChanged emitted below.
  cur_ = isEmpty() ? -1 : 0;
  bof_ = true;
  eof_ = isEmpty();
  modified_ = false;
  setState(Browse);
  if (!disabled_) {
    emit reset();
    emit currentChanged(cur_);
  }
}

void DataSet::setRows(const QVector<QVector<QVariant>>& rows) {
  setRows(int(rows.size()), [&rows](int row, QVector<QVariant>& values) {
    // value(f) gives a null QVariant when a source row has fewer entries than there are fields.
    for (int f = 0; f < values.size(); ++f) values[f] = rows[row].value(f);
  });
}

void DataSet::setRows(int count, const std::function<void(int row, QVector<QVariant>& values)>& fill) {
  RowStore rows;
  rows.reset(fieldTypes());
  rows.reserve(count);
  QVector<QVariant> values(fields_.size());
  for (int r = 0; r < count; ++r) {
    // values is not cleared between rows, so a fill that leaves a field alone passes on the
    // previous row's value.
    fill(r, values);
    rows.setRow(rows.appendRow(), values);
  }
  showNewRows(std::move(rows));
}

void DataSet::setRows(Query& query, const std::function<void(const StepRow& row, RowStore& rows, int r)>& fill) {
  RowStore rows;
  rows.reset(fieldTypes());
  // Rows are built in a local store and moved into rows_ only after query.open returns, so a throw
  // from open leaves the current rows as they were.
  query.open([&](const StepRow& row) { fill(row, rows, rows.appendRow()); });
  showNewRows(std::move(rows));
}

void DataSet::setTable(const QString& table, const QStringList& keyFields) {
  table_ = table;
  keys_ = keyFields;
}

void DataSet::setSql(const QString& sql) {
  sql_ = sql;
  params_.clear();
}

DataSet& DataSet::bind(const QString& name, const QVariant& value) {
  for (auto& p : params_)
    if (p.first == name) {
      p.second = value;
      return *this;
    }
  params_.append({name, value});
  return *this;
}

void DataSet::open() {
  Query q(conn_);
  q.setSql(sql_);
  for (const auto& p : params_) q.bind(p.first, p.second);
  // the statement's rows go straight into the set's own; its columns are
  // known from the first row on
  QVector<FieldDef> fields;
  RowStore rows;
  auto define = [&] {
    QVector<FieldType> types;
    for (int i = 0; i < q.fieldCount(); ++i) {
      fields.append({q.fieldName(i), q.fieldType(i), 0});
      types << q.fieldType(i);
    }
    rows.reset(types);
  };
  q.open([&](const StepRow& row) {
    // Column names and types are read from the statement on its first row.
    if (fields.isEmpty()) define();
    const int r = rows.appendRow();
    for (int f = 0; f < fields.size(); ++f) rows.set(r, f, row.value(f));
  });
  // A statement that yields no row still defines the fields from the query.
  if (fields.isEmpty()) define();
  // Fields and rows are replaced only after the query has finished, so a StoreError from q.open
  // leaves both unchanged.
  fields_ = fields;
  indexFields();
  showNewRows(std::move(rows));
}

void DataSet::refresh() {
  int row = cur_;
  open();
  // open resets the current row to 0, so the old number is restored, clamped: on row 7 with five
  // rows returned, the set ends on row 4.
  if (!isEmpty()) setCurrent(qBound(0, row, rows_.size() - 1));
}

void DataSet::close() {
  rows_.reset(fieldTypes());
  old_.clear();
  cur_ = -1;
  eof_ = bof_ = true;
  modified_ = false;
  setState(Inactive);
  if (!disabled_) emit reset();
}

// ---------------------------------------------------------------- navigation

void DataSet::setCurrent(int row) {
  // append, cancel and remove set cur_ to -2 first, so this early return never swallows their
  // notice.
  if (row == cur_) return;
  cur_ = row;
  if (!disabled_) emit currentChanged(cur_);
  if (afterScroll && !disabled_) afterScroll(*this);
}

bool DataSet::moveTo(int row) {
  // An empty set has nowhere to move and counts as a success.
  if (isEmpty()) return true;
  row = qBound(0, row, rows_.size() - 1);
  if (row != cur_ && isEditing()) {
    // a row left untouched after append or edit is dropped, not written
    if (modified_) {
      if (!post()) return false;
    } else {
      int before = rows_.size();
      cancel();
      // If the cancel removed an inserted row, a target past the new end is pulled back to the
      // last row; with no rows left there is nowhere to go.
      if (rows_.size() < before && row >= rows_.size()) row = rows_.size() - 1;
      if (row < 0) return true;
    }
  }
  setCurrent(row);
  return true;
}

bool DataSet::first() {
  if (!moveTo(0)) return false;
  bof_ = true;
  // eof is true here only for an empty set.
  eof_ = isEmpty();
  return true;
}

bool DataSet::last() {
  if (!moveTo(rows_.size() - 1)) return false;
  eof_ = true;
  bof_ = isEmpty();
  return true;
}

bool DataSet::next() {
  if (cur_ + 1 < rows_.size()) {
    if (!moveTo(cur_ + 1)) return false;
    eof_ = false;
  } else {
    // On the last row next does not move and only sets eof, so a loop that runs until eof() visits
    // each row once.
    eof_ = true;
  }
  bof_ = false;
  return true;
}

bool DataSet::prior() {
  if (cur_ > 0) {
    if (!moveTo(cur_ - 1)) return false;
    bof_ = false;
  } else {
    bof_ = true;
  }
  eof_ = false;
  return true;
}

// ---------------------------------------------------------------- values

int DataSet::fieldIndex(const QString& name) const {
  // The exact name is tried through the hash; otherwise a case-insensitive scan returns the first
  // matching position.
  const auto it = fieldPositions_.constFind(name);
  if (it != fieldPositions_.constEnd()) return *it;
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QStringList DataSet::fieldNames() const {
  QStringList n;
  for (const FieldDef& f : fields_) n << f.name;
  return n;
}

QVariant DataSet::value(const QString& field) const {
  int f = fieldIndex(field);
  if (f < 0) throw StoreError(QStringLiteral("field '%1' not found").arg(field));
  // An unknown field throws even without a current row; a known field reads as null when there is
  // no row.
  if (cur_ < 0 || cur_ >= rows_.size()) return QVariant();
  return rows_.value(cur_, f);
}

QVariant DataSet::oldValue(const QString& field) const {
  int f = fieldIndex(field);
  if (f < 0) throw StoreError(QStringLiteral("field '%1' not found").arg(field));
  // While editing, old_ holds the values from edit(); after append it is all nulls.
  if (isEditing()) return old_.value(f);
  return value(field);
}

QVariant DataSet::valueAt(int row, int column) const {
  return rows_.value(row, column);
}

QVariant DataSet::convert(int f, const QVariant& v) const {
  // Null or invalid input becomes null for every field type.
  if (v.isNull() || !v.isValid()) return QVariant();
  const FieldDef& def = fields_[f];
  bool isText = v.typeId() == QMetaType::QString;
  // Text is trimmed, so blank text becomes null for number and date fields.
  QString text = isText ? v.toString().trimmed() : QString();
  switch (def.type) {
    case FieldType::Float:
      if (isText) {
        if (text.isEmpty()) return QVariant();
        bool ok = false;
        double d = text.toDouble(&ok);
        if (!ok) throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return d;
      }
      return v.toDouble();
    case FieldType::Integer:
      if (isText) {
        if (text.isEmpty()) return QVariant();
        bool ok = false;
        qint64 n = text.toLongLong(&ok);
        if (!ok) throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return n;
      }
      // Doubles are rounded for integer fields: 2.6 is stored as 3.
      if (v.typeId() == QMetaType::Double) return qRound64(v.toDouble());
      return v.toLongLong();
    case FieldType::Date:
      // Dates are kept as text in yyyy-MM-dd form.
      if (v.typeId() == QMetaType::QDate) return v.toDate().toString("yyyy-MM-dd");
      if (isText && text.isEmpty()) return QVariant();
      return v.toString();
    case FieldType::String:
      // 'g' with 15 significant digits: 0.1 becomes "0.1", 1e20 becomes "1e+20".
      if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
      if (v.typeId() == QMetaType::QDate) return v.toDate().toString("yyyy-MM-dd");
      return v.toString();
    default:
      return v;
  }
}

void DataSet::setValue(const QString& field, const QVariant& v) {
  int f = fieldIndex(field);
  if (f < 0) throw StoreError(QStringLiteral("field '%1' not found").arg(field));
  setValueAt(f, v);
}

void DataSet::setValueAt(int f, const QVariant& v) {
  if (f < 0 || f >= fields_.size()) throw StoreError(QStringLiteral("field index %1 out of range").arg(f));
  if (!isActive()) throw StoreError("dataset is not open");
  if (cur_ < 0) throw StoreError("dataset has no current row");
  // Converting before edit() means a ConvertError leaves the state and the row untouched.
  QVariant converted = convert(f, v);
  // edit() takes the old_ snapshot before the first write to the row.
  if (state_ == Browse) edit();
  rows_.set(cur_, f, converted);
  // Values set inside onNewRecord are not counted, so an appended row filled only by onNewRecord
  // is cancelled, not posted, when moveTo leaves it.
  if (!inNewRecord_) modified_ = true;
  if (!disabled_) emit rowChanged(cur_);
  if (onFieldChange) onFieldChange(*this, fields_[f].name);
}

// ---------------------------------------------------------------- editing

void DataSet::setState(State s) {
  if (s == state_) return;
  state_ = s;
  if (!disabled_) emit stateChanged();
}

bool DataSet::append() {
  if (!isActive()) throw StoreError("dataset is not open");
  // A pending edit is handled as in moveTo: posted if modified, cancelled if not.
  if (isEditing()) {
    if (modified_) {
      if (!post()) return false;
    } else {
      cancel();
    }
  }
  const int row = rows_.appendRow();
  old_ = QVector<QVariant>(fields_.size());
  modified_ = false;
  setState(Insert);
  eof_ = bof_ = false;
  if (!disabled_) emit rowInserted(row);
  // With cur_ at -2, setCurrent cannot treat the new row as the current one, so currentChanged and
  // afterScroll always follow an append.
  cur_ = -2;  // force the change notice
  setCurrent(row);
  if (onNewRecord) {
    inNewRecord_ = true;
    try {
      onNewRecord(*this);
    } catch (...) {
      // inNewRecord_ is cleared on both paths, so a throwing onNewRecord does not leave later user
      // values uncounted.
      inNewRecord_ = false;
      throw;
    }
    inNewRecord_ = false;
  }
  return true;
}

void DataSet::edit() {
  // Only a browsing set with a current row enters Edit.
  if (state_ != Browse || cur_ < 0) return;
  old_ = rows_.row(cur_);
  modified_ = false;
  setState(Edit);
}

bool DataSet::post() {
  if (!isEditing()) return true;
  // A refusal leaves the state at Edit or Insert, with the values kept.
  if (beforePost && !beforePost(*this)) return false;
  if (!table_.isEmpty()) {
    // The write comes before the state change, so a StoreError leaves the row still in its edit
    // state; a set with no table only returns to Browse.
    if (state_ == Insert)
      writeInsert(rows_.row(cur_));
    else
      writeUpdate(rows_.row(cur_), old_);
  }
  modified_ = false;
  setState(Browse);
  if (!disabled_) emit rowChanged(cur_);
  return true;
}

void DataSet::cancel() {
  if (state_ == Edit) {
    // Edit is undone by restoring the old_ snapshot.
    rows_.setRow(cur_, old_);
    modified_ = false;
    setState(Browse);
    if (!disabled_) emit rowChanged(cur_);
  } else if (state_ == Insert) {
    int row = cur_;
    rows_.removeRow(row);
    modified_ = false;
    setState(Browse);
    if (!disabled_) emit rowRemoved(row);
    cur_ = -2;
    // The row that moved into the removed row's place becomes current: removing row 3 of 4 leaves
    // the set on row 2.
    setCurrent(isEmpty() ? -1 : qMin(row, rows_.size() - 1));
    eof_ = bof_ = isEmpty();
  }
}

void DataSet::remove() {
  if (state_ == Insert) {
    // An unposted insert is only cancelled; nothing is written.
    cancel();
    return;
  }
  if (cur_ < 0) return;
  // A pending edit is undone first, so the delete is keyed on the stored values.
  if (state_ == Edit) cancel();
  // The delete runs before the row is dropped, so a throw from the store keeps the row.
  if (!table_.isEmpty()) writeDelete(rows_.row(cur_));
  int row = cur_;
  rows_.removeRow(row);
  if (!disabled_) emit rowRemoved(row);
  cur_ = -2;
  setCurrent(isEmpty() ? -1 : qMin(row, rows_.size() - 1));
  eof_ = bof_ = isEmpty();
}

bool DataSet::locate(const QString& field, const QVariant& value) {
  int f = fieldIndex(field);
  if (f < 0) throw StoreError(QStringLiteral("field '%1' not found").arg(field));
  // Values are compared as text after conversion, so locate on an integer field with "7" finds 7;
  // null matches only null.
  QVariant wanted = convert(f, value);
  for (int r = 0; r < rows_.size(); ++r) {
    const QVariant v = rows_.value(r, f);
    bool same = (v.isNull() && wanted.isNull()) ||
                (!v.isNull() && !wanted.isNull() && v.toString() == wanted.toString());
    if (same) return moveTo(r);
  }
  return false;
}

void DataSet::disableControls() { ++disabled_; }

void DataSet::enableControls() {
  // Disables nest: only the call that brings the count back to zero resets the views, and an
  // unmatched enable does nothing.
  if (disabled_ > 0 && --disabled_ == 0) {
    emit reset();
    emit currentChanged(cur_);
    emit stateChanged();
  }
}

// ---------------------------------------------------------------- store

QString DataSet::keyWhere() const {
  QStringList parts;
  // Two keys give "a is :k0 and b is :k1".
  for (int k = 0; k < keys_.size(); ++k) parts << keys_[k] + " is :k" + QString::number(k);
  return parts.join(" and ");
}

void DataSet::bindKeys(Query& q, const QVector<QVariant>& row) const {
  for (int k = 0; k < keys_.size(); ++k) {
    int f = fieldIndex(keys_[k]);
    // A key field the set lacks is bound as null.
    q.bind("k" + QString::number(k), f >= 0 ? row[f] : QVariant());
  }
}

void DataSet::writeInsert(const QVector<QVariant>& row) {
  QStringList cols, params;
  Query q(conn_);
  QVector<std::pair<QString, QVariant>> values;
  for (int f = 0; f < fields_.size(); ++f) {
    // Fields whose name contains a dot are left out; parameters are numbered by field position, so
    // :v3 stays field 3 even when an earlier field is skipped.
    if (fields_[f].name.contains('.')) continue;
    cols << fields_[f].name;
    params << ":v" + QString::number(f);
    values.append({"v" + QString::number(f), row[f]});
  }
  q.setSql("insert into " + table_ + "(" + cols.join(',') + ") values(" + params.join(',') + ")");
  for (const auto& v : values) q.bind(v.first, v.second);
  q.exec();
}

void DataSet::writeUpdate(const QVector<QVariant>& row, const QVector<QVariant>& old) {
  QStringList sets;
  Query q(conn_);
  QVector<std::pair<QString, QVariant>> values;
  for (int f = 0; f < fields_.size(); ++f) {
    if (fields_[f].name.contains('.')) continue;
    // A field is written only when its value or its nullness differs from the snapshot.
    if (row[f] == old.value(f) && row[f].isNull() == old.value(f).isNull()) continue;
    sets << fields_[f].name + "=:v" + QString::number(f);
    values.append({"v" + QString::number(f), row[f]});
  }
  // An edit that changed nothing sends no statement.
  if (sets.isEmpty()) return;
  q.setSql("update " + table_ + " set " + sets.join(',') + " where " + keyWhere());
  for (const auto& v : values) q.bind(v.first, v.second);
  // Keys are bound from the snapshot, so a row whose key field was changed is still found by its
  // stored key.
  bindKeys(q, old);
  q.exec();
}

void DataSet::writeDelete(const QVector<QVariant>& row) {
  Query q(conn_);
  // The whole row is chosen by its key fields alone.
  q.setSql("delete from " + table_ + " where " + keyWhere());
  bindKeys(q, row);
  q.exec();
}
