#pragma once
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QByteArrayView>
#include <cstdint>
#include <string>
#include <vector>

#include "store/Store.h"

// The rows of a DataSet, held by column: a Float field's values as doubles,
// an Integer field's as whole numbers, a text or date field's as numbers into
// the column's own list of distinct texts, each text held once. A column that
// is given a value of another type (a number in a text field, say, from a
// statement's untyped column) holds variants from then on, so every value
// reads back exactly as it was put.
class RowStore {
 public:
  // Forgets every row and takes these field types.
  void reset(const QVector<FieldType>& types);
  void clear();  // every row goes, the field types stay
  void reserve(int rows);
  void squeeze();  // gives back what growing row by row left unused

  int size() const { return rows_; }
  int fieldCount() const { return int(columns_.size()); }

  QVariant value(int row, int field) const;
  void set(int row, int field, const QVariant& value);
  // The same for a number or a text, without a variant where the field
  // holds numbers or texts.
  void setNumber(int row, int field, double value);
  void setText(int row, int field, const QString& text);
  // A text given as UTF-8: the same bytes as the text put last in the
  // column are that text again, without decoding them.
  void setUtf8(int row, int field, QByteArrayView utf8);
  // The least and the greatest number the field holds; false when it holds none.
  bool numberRange(int field, double* low, double* high) const;
  QVector<QVariant> row(int row) const;
  void setRow(int row, const QVector<QVariant>& values);  // missing values are null
  int appendRow();                                         // of nulls; returns its number
  // The field's texts are nearly all different (codes, names, one a row):
  // they are kept as they come, not looked up among those before.
  void expectDistinct(int field);
  void removeRow(int row);

 private:
  enum class Kind : std::uint8_t { Numbers, Wholes, Texts, Variants };
  struct Column {
    Kind kind = Kind::Variants;
    std::vector<double> numbers;
    std::vector<qint64> wholes;
    std::vector<std::uint8_t> isNull;  // of numbers and wholes
    std::vector<std::uint32_t> texts;  // 0: null, else 1 + position in the list
    QVector<QString> distinct;
    QHash<QString, std::uint32_t> positions;
    QHash<const QChar*, std::uint32_t> byCharacters;  // of the texts in the list
    std::uint32_t lastText = 0;                       // the text last put, as in texts
    std::string lastUtf8;                             // the UTF-8 of the text lastUtf8Text
    std::uint32_t lastUtf8Text = 0;
    bool unique = false;                              // texts seldom repeat (codes, names): no longer looked up
    std::vector<QVariant> variants;
  };
  static bool fits(const Column& c, const QVariant& v);  // of a value not null
  static void toVariants(Column& c, int capacity);
  static QVariant valueOf(const Column& c, int row);
  static void put(Column& c, int row, const QVariant& v, bool null);
  static void putText(Column& c, size_t row, const QString& text);
  static void stopLookingUp(Column& c);

  void grow(int capacity);

  // Every column holds capacity_ rows, those from rows_ on null, so that
  // adding a row touches no column.
  std::vector<Column> columns_;
  int rows_ = 0;
  int capacity_ = 0;
};
