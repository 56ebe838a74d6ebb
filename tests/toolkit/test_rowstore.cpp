#include <gtest/gtest.h>

#include "TestEnv.h"
#include "app/MainDM.h"
#include "toolkit/DataSet.h"
#include "toolkit/RowStore.h"

namespace {
QString shown(const QVariant& v) {
  return v.isNull() ? QStringLiteral("<null>") : QString("%1:%2").arg(v.typeName(), v.toString());
}
QStringList rowsOf(const DataSet& ds) {
  QStringList out;
  for (int r = 0; r < ds.recordCount(); ++r) {
    QStringList cells;
    for (int f = 0; f < ds.fieldCount(); ++f) cells << shown(ds.valueAt(r, f));
    out << cells.join('|');
  }
  return out;
}
}  // namespace

// Rows are held by column (numbers, whole numbers, shared texts); every value
// reads back with the type and value it was given, through edits, cancels,
// removals and values of another type than the field's.
TEST(DataSetRows, ValuesReadBackAsTheyWerePut) {
  DataSet ds;
  ds.addField("n", FieldType::Float);
  ds.addField("i", FieldType::Integer);
  ds.addField("t", FieldType::String, 10);
  ds.createTable();
  ds.setRows(3, [](int r, QVector<QVariant>& v) {
    v[0] = r == 1 ? QVariant() : QVariant(r * 1.5);
    v[1] = qint64(r);
    v[2] = r == 2 ? QVariant() : QVariant(r ? QStringLiteral("乙") : QString());
  });
  EXPECT_EQ(rowsOf(ds), (QStringList{"double:0|qlonglong:0|QString:", "<null>|qlonglong:1|QString:乙",
                                     "double:3|qlonglong:2|<null>"}));
  ds.moveTo(1);
  ds.setValue("n", "2.25");
  ds.setValue("t", "丙");
  ds.cancel();
  EXPECT_EQ(rowsOf(ds)[1], "<null>|qlonglong:1|QString:乙");
  ds.setValue("t", "丙");
  ds.post();
  ds.append();
  ds.setValue("i", 7);
  ds.post();
  ds.moveTo(0);
  ds.remove();
  EXPECT_EQ(rowsOf(ds), (QStringList{"<null>|qlonglong:1|QString:丙", "double:3|qlonglong:2|<null>",
                                     "<null>|qlonglong:7|<null>"}));
  // a value of another type in a typed field is kept as it is
  ds.setRows(2, [](int r, QVector<QVariant>& v) {
    v[0] = r ? QVariant(QStringLiteral("abc")) : QVariant(0.5);
    v[2] = r ? QVariant(42) : QVariant(QStringLiteral("x"));
  });
  EXPECT_EQ(rowsOf(ds), (QStringList{"double:0.5|<null>|QString:x", "QString:abc|<null>|int:42"}));
}

// A column of codes (every row its own text) and one of repeated texts read
// back exactly, on both sides of the point where the codes stop being looked up.
TEST(DataSetRows, CodesAndRepeatedTextsReadBack) {
  DataSet ds;
  ds.addField("code", FieldType::String);
  ds.addField("dept", FieldType::String);
  ds.createTable();
  const int rows = 3000;
  auto code = [](int r) { return r % 1000 == 999 ? QString("0001") : QString("%1").arg(r, 4, 10, QChar('0')); };
  auto dept = [](int r) { return QStringList{"生产部", "管理部", "后勤部"}[r / 7 % 3]; };
  ds.setRows(rows, [&](int r, QVector<QVariant>& v) {
    v[0] = code(r);
    v[1] = dept(r);
  });
  for (int r = 0; r < rows; ++r) {
    ASSERT_EQ(ds.valueAt(r, 0).toString(), code(r)) << r;
    ASSERT_EQ(ds.valueAt(r, 1).toString(), dept(r)) << r;
  }
  ds.moveTo(2500);
  ds.setValue("code", "X1");
  ds.post();
  EXPECT_EQ(ds.valueAt(2500, 0).toString(), "X1");
  EXPECT_EQ(ds.valueAt(2501, 0).toString(), code(2501));
}

// Texts given as UTF-8 read back as given, however they alternate with texts
// given as text; rows added after a removal start out empty.
TEST(DataSetRows, Utf8TextsAndRowsAfterARemoval) {
  RowStore rows;
  rows.reset({FieldType::String, FieldType::Float});
  struct Put {
    bool utf8;
    QString text;
  };
  const QVector<Put> puts = {{true, "甲"},  {true, "甲"}, {false, "乙"}, {true, "甲"},
                             {false, "甲"}, {true, "乙"}, {true, ""},    {false, "甲"}};
  for (const Put& put : puts) {
    const int r = rows.appendRow();
    if (put.utf8)
      rows.setUtf8(r, 0, put.text.toUtf8());
    else
      rows.setText(r, 0, put.text);
    rows.setNumber(r, 1, r);
  }
  for (int r = 0; r < puts.size(); ++r) EXPECT_EQ(rows.value(r, 0).toString(), puts[r].text) << r;

  rows.removeRow(0);
  EXPECT_EQ(rows.value(0, 1), QVariant(1.0));
  for (int added = 0; added < 40; ++added) {  // past what the rows had room for
    const int r = rows.appendRow();
    ASSERT_TRUE(rows.value(r, 0).isNull() && rows.value(r, 1).isNull()) << r;
  }
  EXPECT_EQ(rows.size(), int(puts.size()) - 1 + 40);
}

// A statement's rows, whatever the columns' declared types hold.
TEST(DataSetRows, StatementRowsKeepTheirTypes) {
  TestProgram p;
  DataSet ds;
  ds.setConnection(&p.db());
  p.exec("insert into jjxs values('01','一等',1.2),('02','二等','高')");
  ds.setSql("select xscode, xs, length(xsname) as n from jjxs order by xscode");
  ds.open();
  EXPECT_EQ(rowsOf(ds), (QStringList{"QString:01|double:1.2|qlonglong:2", "QString:02|QString:高|qlonglong:2"}));
  EXPECT_EQ(ds.fieldIndex("XS"), 1);  // names in any letter case
}

// Rows read straight from a statement replace the set's rows only once the
// statement has run to its end: a reader's error keeps the rows before.
TEST(DataSetRows, StepsAStatementIntoTheRowsOrKeepsThem) {
  TestProgram p;
  p.exec("insert into jjxs values('01','一等',1.2),('02','二等',0.8)");
  DataSet ds;
  ds.addField("code", FieldType::String);
  ds.addField("twice", FieldType::Float);
  ds.createTable();
  Query q(&p.db());
  q.setSql("select xscode, xs from jjxs order by xscode");
  auto fill = [](const StepRow& row, RowStore& rows, int r) {
    rows.setText(r, 0, row.str(0));
    rows.setNumber(r, 1, row.num(1) * 2);
  };
  ds.setRows(q, fill);
  EXPECT_EQ(rowsOf(ds), (QStringList{"QString:01|double:2.4", "QString:02|double:1.6"}));

  p.exec("update jjxs set xs='高' where xscode='02'");
  EXPECT_THROW(ds.setRows(q, fill), StoreError);  // "高" is no number
  EXPECT_EQ(rowsOf(ds), (QStringList{"QString:01|double:2.4", "QString:02|double:1.6"}));
}
