#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <exception>
#include <functional>

#include "store/Store.h"
#include "toolkit/RowStore.h"

struct FieldDef {
  QString name;
  FieldType type = FieldType::String;
  int size = 0;
};

// An editable set of rows addressed by field name, with browse, edit and
// insert states. Either an in-memory table (define fields, createTable) or
// the rows of a query over one table whose posts and deletes are written to
// that table at once (setTable, open).
//
// Moving to another row while editing posts first. beforePost may refuse a
// post (it shows its own message and returns false); a move or append whose
// post was refused returns false and leaves the set on its row, still being
// edited. onNewRecord fills a freshly appended row; onFieldChange follows
// every value set.
class DataSet : public QObject {
  Q_OBJECT
 public:
  enum State { Inactive, Browse, Edit, Insert };

  explicit DataSet(QObject* parent = nullptr);

  // -- in-memory table
  void clearFields();
  void addField(const QString& name, FieldType type, int size = 0);
  void createTable();  // active and empty
  void emptyTable();   // removes every row, keeps the fields
  // Replaces every row of an in-memory table at once, each row's values in
  // field order and already of the fields' types; for copies of large results.
  void setRows(const QVector<QVector<QVariant>>& rows);
  // The same without a copy of every row: fill(row, values) gives the values
  // of each of count rows in turn, in a vector of the fields' size that still
  // holds the row before's values (nulls for the first).
  void setRows(int count, const std::function<void(int row, QVector<QVariant>& values)>& fill);
  // The same for every row the query steps to, which is not held on the way:
  // fill(row, rows, r) reads the statement's row and sets the values of the
  // new row r, of nulls, of the fields' types. A store error leaves the rows
  // as they were.
  void setRows(Query& query, const std::function<void(const StepRow& row, RowStore& rows, int r)>& fill);

  // -- rows of one table
  void setConnection(Connection* connection) { conn_ = connection; }
  void setTable(const QString& table, const QStringList& keyFields);
  QString table() const { return table_; }
  void setSql(const QString& sql);
  DataSet& bind(const QString& name, const QVariant& value);
  void open();     // runs the statement; throws StoreError
  void refresh();  // runs it again, keeping the current row number where possible
  void close();

  bool isActive() const { return state_ != Inactive; }
  State state() const { return state_; }
  bool isEditing() const { return state_ == Edit || state_ == Insert; }
  // A value was set by the user (not by onNewRecord) since edit or append.
  bool modified() const { return modified_; }

  int recordCount() const { return rows_.size(); }
  bool isEmpty() const { return rows_.size() == 0; }
  int recNo() const { return cur_; }  // -1 when empty
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  // Each false when the pending edit's post was refused: nothing moved and,
  // for next() and prior(), eof() and bof() are as they were.
  bool first();
  bool last();
  bool next();
  bool prior();
  bool moveTo(int row);  // posts a pending edit first

  int fieldCount() const { return fields_.size(); }
  const FieldDef& fieldDef(int i) const { return fields_[i]; }
  int fieldIndex(const QString& name) const;  // -1 when absent, case-insensitive
  QStringList fieldNames() const;
  // Changes whenever the fields do; never the same for two sets' fields.
  quint64 fieldsVersion() const { return fieldsVersion_; }

  QVariant value(const QString& field) const;
  FieldValue field(const QString& name) const { return FieldValue(value(name)); }
  QString str(const QString& name) const { return field(name).asString(); }
  double num(const QString& name) const { return field(name).asFloat(); }
  QVariant oldValue(const QString& field) const;
  QVariant valueAt(int row, int column) const;
  // The least and the greatest number in a field; false when it holds none.
  bool numberRange(int field, double* low, double* high) const { return rows_.numberRange(field, low, high); }
  // Puts the set in edit state when it browses; converts to the field's type
  // (empty text is NULL); throws ConvertError for text that is not a number.
  void setValue(const QString& field, const QVariant& value);
  // The same by field index, for loops over many rows and fields.
  void setValueAt(int field, const QVariant& value);

  bool append();  // false when the pending edit's post was refused
  void edit();
  // false when beforePost refused; throws StoreError when the store refused
  // (the row stays in its edit state).
  bool post();
  void cancel();
  void remove();  // deletes the current row (from the table too)
  // false when no row holds the value or the move to it was refused
  bool locate(const QString& field, const QVariant& value);

  // While disabled, views are not told of each change; enabling resets them.
  void disableControls();
  void enableControls();
  bool controlsDisabled() const { return disabled_ > 0; }

  std::function<bool(DataSet&)> beforePost;
  std::function<void(DataSet&)> onNewRecord;
  std::function<void(DataSet&, const QString& field)> onFieldChange;
  std::function<void(DataSet&)> afterScroll;

 signals:
  void reset();               // rows replaced or fields changed
  void rowChanged(int row);   // values of a row changed
  void rowInserted(int row);
  void rowRemoved(int row);
  void currentChanged(int row);
  void stateChanged();

 private:
  QVariant convert(int field, const QVariant& v) const;
  void writeInsert(const QVector<QVariant>& row);
  void writeUpdate(const QVector<QVariant>& row, const QVector<QVariant>& old);
  void writeDelete(const QVector<QVariant>& row);
  QString keyWhere() const;
  void bindKeys(Query& q, const QVector<QVariant>& row) const;
  void setCurrent(int row);
  void setState(State s);
  void showNewRows(RowStore&& rows);  // browsing from the first row

  Connection* conn_ = nullptr;
  QString table_;
  QStringList keys_;
  QString sql_;
  QVector<std::pair<QString, QVariant>> params_;

  void indexFields();
  QVector<FieldType> fieldTypes() const;

  QVector<FieldDef> fields_;
  QHash<QString, int> fieldPositions_;  // by the name as defined
  quint64 fieldsVersion_ = 0;
  RowStore rows_;
  QVector<QVariant> old_;
  int cur_ = -1;
  bool eof_ = true, bof_ = true;
  State state_ = Inactive;
  bool modified_ = false;
  bool inNewRecord_ = false;
  int disabled_ = 0;
};
