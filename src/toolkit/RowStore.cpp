/*
 * Holds a table's rows column by column, each column picking its storage from its field type at
 * reset: doubles or whole numbers with a null flag per row, texts as codes into a list of distinct
 * texts, or plain variants. Every column is kept at capacity_ rows, and rows past rows_ stay null,
 * so appendRow only moves the count. set checks whether a value fits the column's kind; one that
 * does not turns the whole column into variants for good. Texts are interned through a run of
 * lookups, from cheapest to dearest, that stops once a column proves to be nearly all distinct.
 */
#include "toolkit/RowStore.h"

#include <algorithm>
#include <cmath>

namespace {
// The number of distinct texts at which putText checks whether the column is nearly all different.
constexpr int kUniqueProbe = 1024;
}

// Dates are kept as texts and any other type as variants; rows and capacity drop to zero, so the
// next appendRow grows every column to 16 rows.
void RowStore::reset(const QVector<FieldType>& types) {
  columns_.clear();
  columns_.resize(size_t(types.size()));
  for (int f = 0; f < types.size(); ++f) {
    switch (types[f]) {
      case FieldType::Float: columns_[size_t(f)].kind = Kind::Numbers; break;
      case FieldType::Integer: columns_[size_t(f)].kind = Kind::Wholes; break;
      case FieldType::String:
      case FieldType::Date: columns_[size_t(f)].kind = Kind::Texts; break;
      default: columns_[size_t(f)].kind = Kind::Variants; break;
    }
  }
  rows_ = 0;
  capacity_ = 0;
}

// The field types are rebuilt from the kinds, so a column that had turned into variants comes back
// as Unknown and stays variants; its text list and lookups are dropped.
void RowStore::clear() {
  QVector<FieldType> types;
  for (const Column& c : columns_)
    types << (c.kind == Kind::Numbers ? FieldType::Float
              : c.kind == Kind::Wholes ? FieldType::Integer
              : c.kind == Kind::Texts  ? FieldType::String
                                       : FieldType::Unknown);
  reset(types);
}

void RowStore::reserve(int rows) {
  if (rows > capacity_) grow(rows);
}

// Rows added here are null (flag 1, text code 0, empty variant); a smaller capacity cuts rows off.
// Only the vectors of each column's kind are sized.
void RowStore::grow(int capacity) {
  const size_t n = size_t(capacity);
  for (Column& c : columns_) {
    switch (c.kind) {
      case Kind::Numbers:
        c.numbers.resize(n, 0);
        c.isNull.resize(n, 1);
        break;
      case Kind::Wholes:
        c.wholes.resize(n, 0);
        c.isNull.resize(n, 1);
        break;
      case Kind::Texts: c.texts.resize(n, 0); break;
      case Kind::Variants: c.variants.resize(n); break;
    }
  }
  capacity_ = capacity;
}

// grow(rows_) cuts every column to the rows in use and sets capacity_ to rows_, so the next
// appendRow doubles from there.
void RowStore::squeeze() {
  grow(rows_);
  for (Column& c : columns_) {
    c.numbers.shrink_to_fit();
    c.wholes.shrink_to_fit();
    c.isNull.shrink_to_fit();
    c.texts.shrink_to_fit();
    c.variants.shrink_to_fit();
  }
}

// The type id must match exactly: an Int variant does not fit a Wholes column, which takes only
// LongLong, so it turns the column into variants.
bool RowStore::fits(const Column& c, const QVariant& v) {
  switch (c.kind) {
    case Kind::Numbers: return v.typeId() == QMetaType::Double;
    case Kind::Wholes: return v.typeId() == QMetaType::LongLong;
    case Kind::Texts: return v.typeId() == QMetaType::QString;
    case Kind::Variants: return true;
  }
  return true;
}

QVariant RowStore::valueOf(const Column& c, int row) {
  const size_t r = size_t(row);
  switch (c.kind) {
    case Kind::Numbers: return c.isNull[r] ? QVariant() : QVariant(c.numbers[r]);
    case Kind::Wholes: return c.isNull[r] ? QVariant() : QVariant(c.wholes[r]);
    // Codes are one more than the list position: code 0 is null and code 3 reads distinct[2].
    case Kind::Texts: return c.texts[r] == 0 ? QVariant() : QVariant(c.distinct[int(c.texts[r] - 1)]);
    case Kind::Variants: return c.variants[r];
  }
  return {};
}

// Every row up to capacity is read through the old kind before the column is replaced, so its text
// list and lookups go. Rows past rows_ come back null. fits is always true for variants, so the
// column never changes back.
void RowStore::toVariants(Column& c, int capacity) {
  std::vector<QVariant> values(static_cast<size_t>(capacity));
  for (int r = 0; r < capacity; ++r) values[size_t(r)] = valueOf(c, r);
  c = Column();
  c.variants = std::move(values);
}

// The value goes into a row the column already has; it is null or fits.
void RowStore::put(Column& c, int row, const QVariant& v, bool null) {
  const size_t r = size_t(row);
  switch (c.kind) {
    case Kind::Numbers:
      c.isNull[r] = null;
      // fits has already checked, in set, that the variant holds a double, so its data is read
      // without any conversion.
      c.numbers[r] = null ? 0 : *static_cast<const double*>(v.constData());
      break;
    case Kind::Wholes:
      c.isNull[r] = null;
      c.wholes[r] = null ? 0 : *static_cast<const qint64*>(v.constData());
      break;
    case Kind::Texts:
      if (null)
        c.texts[r] = 0;
      else
        putText(c, r, *static_cast<const QString*>(v.constData()));
      break;
    case Kind::Variants: c.variants[r] = v; break;
  }
}

void RowStore::putText(Column& c, size_t r, const QString& text) {
  // A text that shares its characters with one of the list is that text:
  // the list keeps them from being freed and reused. Rows in order often
  // repeat the text of the row before, and names come from one lookup.
  const QChar* chars = text.constData();
  // Compares only the character buffers, so it matches a text that is a shared copy of the held
  // one.
  auto same = [&](std::uint32_t position) {
    const QString& held = c.distinct[int(position)];
    return held.constData() == chars && held.size() == text.size();
  };
  // The cheapest case comes first: the same text as the last one put in this column.
  if (c.lastText > 0 && (same(c.lastText - 1) || c.distinct[int(c.lastText - 1)] == text)) {
    c.texts[r] = c.lastText;
    return;
  }
  // Once a column is unique, each text is appended without a lookup, so repeats take new entries
  // in the list.
  if (c.unique) {
    c.distinct.append(text);
    c.texts[r] = c.lastText = std::uint32_t(c.distinct.size());
    return;
  }
  auto shared = c.byCharacters.constFind(chars);
  if (shared != c.byCharacters.constEnd() && same(*shared)) {
    c.texts[r] = c.lastText = *shared + 1;
    return;
  }
  // Equal characters in another buffer are found by hashing the text.
  auto it = c.positions.constFind(text);
  if (it != c.positions.constEnd()) {
    c.texts[r] = c.lastText = *it + 1;
    return;
  }
  c.distinct.append(text);
  const auto position = std::uint32_t(c.distinct.size() - 1);
  c.texts[r] = c.lastText = position + 1;
  // A column whose first thousand rows are nearly all different holds codes
  // or names: looking each text up would cost more than it saves.
  if (c.distinct.size() == kUniqueProbe && r < size_t(kUniqueProbe) * 11 / 10) {
    stopLookingUp(c);
    return;
  }
  c.positions.insert(text, position);
  // The pointer is taken from the list's own copy, whose characters the list keeps alive.
  c.byCharacters.insert(c.distinct.last().constData(), position);
}

void RowStore::expectDistinct(int field) { stopLookingUp(columns_[size_t(field)]); }

// The list stays, so the codes already stored still read back.
void RowStore::stopLookingUp(Column& c) {
  c.unique = true;
  c.positions = {};
  c.byCharacters = {};
}

// A column of another kind goes through set, where a double in a Wholes or Texts column turns the
// column into variants.
void RowStore::setNumber(int row, int field, double value) {
  Column& c = columns_[size_t(field)];
  if (c.kind != Kind::Numbers) {
    set(row, field, value);
    return;
  }
  c.isNull[size_t(row)] = 0;
  c.numbers[size_t(row)] = value;
}

void RowStore::setText(int row, int field, const QString& text) {
  Column& c = columns_[size_t(field)];
  if (c.kind != Kind::Texts) {
    set(row, field, text);
    return;
  }
  putText(c, size_t(row), text);
}

// The bytes are reused only while lastUtf8Text equals lastText, that is, when the text put last in
// this column came from these bytes; a setText call in between changes lastText and turns the
// shortcut off.
void RowStore::setUtf8(int row, int field, QByteArrayView utf8) {
  Column& c = columns_[size_t(field)];
  if (c.kind == Kind::Texts && c.lastText != 0 && c.lastUtf8Text == c.lastText &&
      QByteArrayView(c.lastUtf8.data(), qsizetype(c.lastUtf8.size())) == utf8) {
    c.texts[size_t(row)] = c.lastText;
    return;
  }
  setText(row, field, QString::fromUtf8(utf8));
  // Columns that hold variants or are unique keep no bytes to compare.
  if (c.kind != Kind::Texts || c.unique) return;
  c.lastUtf8.assign(utf8.data(), size_t(utf8.size()));
  c.lastUtf8Text = c.lastText;
}

// Rows past rows_ read as an invalid variant, even though every column stores rows up to capacity.
QVariant RowStore::value(int row, int field) const {
  if (row < 0 || row >= rows_ || field < 0 || field >= fieldCount()) return {};
  return valueOf(columns_[size_t(field)], row);
}

// A null value is stored in any kind without conversion; only a non-null value that does not fit
// turns the column into variants.
void RowStore::set(int row, int field, const QVariant& value) {
  Column& c = columns_[size_t(field)];
  const bool null = value.isNull();
  if (!null && !fits(c, value)) toVariants(c, capacity_);
  put(c, row, value, null);
}

// NaN is skipped and text columns hold no numbers. For example 3, NaN and -1 give low -1 and high
// 3; a variant column takes only Double, LongLong and Int values.
bool RowStore::numberRange(int field, double* low, double* high) const {
  if (field < 0 || field >= fieldCount()) return false;
  const Column& c = columns_[size_t(field)];
  const size_t rows = size_t(rows_);
  bool any = false;
  auto take = [&](double v) {
    if (std::isnan(v)) return;
    *low = any ? std::min(*low, v) : v;
    *high = any ? std::max(*high, v) : v;
    any = true;
  };
  switch (c.kind) {
    case Kind::Numbers:
      for (size_t r = 0; r < rows; ++r)
        if (!c.isNull[r]) take(c.numbers[r]);
      break;
    case Kind::Wholes:
      for (size_t r = 0; r < rows; ++r)
        if (!c.isNull[r]) take(double(c.wholes[r]));
      break;
    case Kind::Texts: break;
    case Kind::Variants:
      for (size_t r = 0; r < rows; ++r) {
        const int type = c.variants[r].typeId();
        if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int)
          take(c.variants[r].toDouble());
      }
      break;
  }
  return any;
}

QVector<QVariant> RowStore::row(int row) const {
  QVector<QVariant> out(fieldCount());
  for (int f = 0; f < fieldCount(); ++f) out[f] = valueOf(columns_[size_t(f)], row);
  return out;
}

// values.value(f) gives an empty variant past the end, so the missing fields are set to null.
void RowStore::setRow(int row, const QVector<QVariant>& values) {
  for (int f = 0; f < fieldCount(); ++f) set(row, f, values.value(f));
}

int RowStore::appendRow() {
  // Capacity doubles, from 0 to 16 and then to 32 and 64; the new row is already null because grow
  // filled it.
  if (rows_ == capacity_) grow(std::max(16, capacity_ * 2));
  return rows_++;
}

// Later rows move up by one, and the null added at the end keeps each vector at capacity_ rows. A
// removed text stays in the list.
void RowStore::removeRow(int row) {
  // the row goes, and a null one joins those past the last
  const auto at = [row](auto& v, auto null) {
    v.erase(v.begin() + row);
    v.push_back(null);
  };
  for (Column& c : columns_) {
    switch (c.kind) {
      case Kind::Numbers:
        at(c.numbers, 0.0);
        at(c.isNull, std::uint8_t(1));
        break;
      case Kind::Wholes:
        at(c.wholes, qint64(0));
        at(c.isNull, std::uint8_t(1));
        break;
      case Kind::Texts: at(c.texts, std::uint32_t(0)); break;
      case Kind::Variants: at(c.variants, QVariant()); break;
    }
  }
  --rows_;
}
