#include "toolkit/RowStore.h"

namespace {
constexpr int kUniqueProbe = 1024;
}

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
}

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
  for (Column& c : columns_) {
    switch (c.kind) {
      case Kind::Numbers: c.numbers.reserve(size_t(rows)); c.isNull.reserve(size_t(rows)); break;
      case Kind::Wholes: c.wholes.reserve(size_t(rows)); c.isNull.reserve(size_t(rows)); break;
      case Kind::Texts: c.texts.reserve(size_t(rows)); break;
      case Kind::Variants: c.variants.reserve(size_t(rows)); break;
    }
  }
}

void RowStore::squeeze() {
  for (Column& c : columns_) {
    c.numbers.shrink_to_fit();
    c.wholes.shrink_to_fit();
    c.isNull.shrink_to_fit();
    c.texts.shrink_to_fit();
    c.variants.shrink_to_fit();
  }
}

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
    case Kind::Texts: return c.texts[r] == 0 ? QVariant() : QVariant(c.distinct[int(c.texts[r] - 1)]);
    case Kind::Variants: return c.variants[r];
  }
  return {};
}

void RowStore::toVariants(Column& c, int rows) {
  std::vector<QVariant> values(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) values[size_t(r)] = valueOf(c, r);
  c = Column();
  c.variants = std::move(values);
}

// The value goes into a row the column already has; it is null or fits.
void RowStore::put(Column& c, int row, const QVariant& v, bool null) {
  const size_t r = size_t(row);
  switch (c.kind) {
    case Kind::Numbers:
      c.isNull[r] = null;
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
  auto same = [&](std::uint32_t position) {
    const QString& held = c.distinct[int(position)];
    return held.constData() == chars && held.size() == text.size();
  };
  if (c.lastText > 0 && (same(c.lastText - 1) || c.distinct[int(c.lastText - 1)] == text)) {
    c.texts[r] = c.lastText;
    return;
  }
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
    c.unique = true;
    c.positions = {};
    c.byCharacters = {};
    return;
  }
  c.positions.insert(text, position);
  c.byCharacters.insert(c.distinct.last().constData(), position);
}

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

QVariant RowStore::value(int row, int field) const {
  if (row < 0 || row >= rows_ || field < 0 || field >= fieldCount()) return {};
  return valueOf(columns_[size_t(field)], row);
}

void RowStore::set(int row, int field, const QVariant& value) {
  Column& c = columns_[size_t(field)];
  const bool null = value.isNull();
  if (!null && !fits(c, value)) toVariants(c, rows_);
  put(c, row, value, null);
}

QVector<QVariant> RowStore::row(int row) const {
  QVector<QVariant> out(fieldCount());
  for (int f = 0; f < fieldCount(); ++f) out[f] = valueOf(columns_[size_t(f)], row);
  return out;
}

void RowStore::setRow(int row, const QVector<QVariant>& values) {
  for (int f = 0; f < fieldCount(); ++f) set(row, f, values.value(f));
}

int RowStore::appendRow() {
  for (Column& c : columns_) {
    switch (c.kind) {
      case Kind::Numbers: c.numbers.push_back(0); c.isNull.push_back(1); break;
      case Kind::Wholes: c.wholes.push_back(0); c.isNull.push_back(1); break;
      case Kind::Texts: c.texts.push_back(0); break;
      case Kind::Variants: c.variants.emplace_back(); break;
    }
  }
  return rows_++;
}

void RowStore::removeRow(int row) {
  const auto at = [row](auto& v) { v.erase(v.begin() + row); };
  for (Column& c : columns_) {
    switch (c.kind) {
      case Kind::Numbers: at(c.numbers); at(c.isNull); break;
      case Kind::Wholes: at(c.wholes); at(c.isNull); break;
      case Kind::Texts: at(c.texts); break;
      case Kind::Variants: at(c.variants); break;
    }
  }
  --rows_;
}
