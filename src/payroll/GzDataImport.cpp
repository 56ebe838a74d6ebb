/*
 * Turns a spreadsheet into pending changes to the month's sheet. titles() gives the columns a file
 * may carry. check() matches file columns to the non-computed items and file rows to sheet rows,
 * and builds one preview row per file row with its reasons. run() reads the file, loads the
 * roster, calls check() and fills the preview dialog. The dialog's write step calls apply(), which
 * posts the values row by row. saveTemplate() writes the same titles with the sheet's first
 * employee as an example.
 */
#include "payroll/GzDataImport.h"

#include <QSet>

#include "app/MainDM.h"
#include "common/MyFun.h"
#include "toolkit/DataSet.h"

namespace {
const QString kCode = QStringLiteral("员工代码");
const QString kName = QStringLiteral("员工姓名");
// The sheet's own columns: an exported sheet brings them along.
const QStringList kSheetTitles = {kCode, kName, QStringLiteral("部门名称"), QStringLiteral("职位名称"),
                                  QStringLiteral("性别")};

using ImportFile::quoted;
}  // namespace

namespace GzDataImport {

// Code and name come first, then every non-computed item in items order. The example row in
// saveTemplate follows the same order, so each value lines up with its title.
QStringList titles(const QVector<Item>& items) {
  QStringList t{kCode, kName};
  for (const Item& i : items)
    if (!i.computed) t << i.xmname;
  return t;
}

Plan check(const ImportTable& t, const DataSet& sheet, const QVector<Item>& items, const CodeLookup& roster) {
  Plan plan;
  // which column of the file is which item
  QVector<int> fileColumn;
  QSet<QString> sheetKeys;
  for (const QString& s : kSheetTitles) sheetKeys.insert(ImportFile::titleKey(s));
  for (int c = 0; c < t.titles.size(); ++c) {
    const QString title = t.titles[c];
    const QString key = ImportFile::titleKey(title);
    // Blank titles and the sheet's own columns are skipped without a note, so a file exported from
    // the sheet imports without complaints about 部门名称 or 性别. The code column is found later
    // through t.column(kCode).
    if (key.isEmpty() || sheetKeys.contains(key)) continue;
    const Item* item = nullptr;
    // If two item names give the same key, the later item is the one kept.
    for (const Item& i : items)
      if (ImportFile::titleKey(i.xmname) == key) item = &i;
    if (!item) {
      plan.notes << quoted(title) + QStringLiteral("不是本月的工资项目，不导入");
    } else if (item->computed) {
      plan.notes << quoted(title) + QStringLiteral("由公式计算，不导入");
    } else {
      plan.columns << *item;
      // fileColumn runs in step with plan.columns: fileColumn[i] is the file column that holds
      // plan.columns[i].
      fileColumn << c;
    }
  }

  const int fCode = sheet.fieldIndex("wkcode"), fName = sheet.fieldIndex("wkname");
  CodeLookup inSheet;
  QHash<QString, int> rowOf;
  for (int r = 0; r < sheet.recordCount(); ++r) {
    const QString code = sheet.valueAt(r, fCode).toString();
    inSheet.add(code, QString());
    // rowOf is keyed by the code as the sheet stores it. That is why the lookups below use the
    // code that find() returns, not the typed text.
    rowOf.insert(code, r);
  }
  const int codeColumn = t.column(kCode);
  QHash<QString, int> seen;
  for (int r = 0; r < t.rows.size(); ++r) {
    ImportRow row;
    row.source = r;
    QStringList why;
    const QString typed = ImportFile::text(t.cell(r, codeColumn));
    QString code;
    int sheetRow = -1;
    if (typed.isEmpty()) {
      why << QStringLiteral("请填写员工代码");
    } else if (inSheet.find(typed, &code) == CodeLookup::Found) {
      sheetRow = rowOf.value(code);
      // seen keeps the file line of the first row with this code. The second and later rows get
      // the duplicate reason that names that line.
      if (seen.contains(code))
        why << QStringLiteral("员工代码") + quoted(typed) + QStringLiteral("与第%1行重复").arg(seen.value(code));
      else
        seen.insert(code, t.lines[r]);
    } else if (roster.find(typed, &code) == CodeLookup::Found) {
      why << QStringLiteral("员工") + roster.entry(code) + QStringLiteral("在本月工资表中没有记录");
    } else {
      why << QStringLiteral("员工") + quoted(typed) + QStringLiteral("不存在");
    }

    QVector<Change> changes;
    QVector<QVariant> shown;
    for (int i = 0; i < plan.columns.size(); ++i) {
      const QVariant v = t.cell(r, fileColumn[i]);
      const QString text = ImportFile::text(v);
      double number = 0;
      // An empty cell changes nothing; the preview shows the sheet's current value, or nothing
      // when the employee has no row.
      if (text.isEmpty()) {
        shown << (sheetRow >= 0 ? sheet.valueAt(sheetRow, plan.columns[i].field) : QVariant());
      } else if (!ImportFile::toNumber(v, &number)) {
        why << quoted(plan.columns[i].xmname) + QStringLiteral("的值") + quoted(text) + QStringLiteral("不是数值");
        shown << text;
      } else {
        shown << number;
        // Changes are collected only for matched rows, and they are kept only if the row passes
        // the refused() test below.
        if (sheetRow >= 0) changes.append({sheetRow, plan.columns[i].field, number});
      }
    }
    row.reason = why.join(QStringLiteral("；"));
    // The first two values fill the wkcode and wkname preview columns; the item values follow as
    // f0, f1 and so on.
    row.values << (sheetRow >= 0 ? sheet.valueAt(sheetRow, fCode) : QVariant(typed))
               << (sheetRow >= 0 ? sheet.valueAt(sheetRow, fName) : QVariant());
    row.values << shown;
    if (!row.refused()) {
      row.result = QStringLiteral("填入");
      plan.changes << changes;
      ++plan.good;
    }
    plan.rows << row;
  }
  return plan;
}

int apply(DataSet& sheet, const Plan& plan) {
  // The previous record is restored afterwards unless there was none (recNo below 0); in that case
  // the sheet stays on the last changed row.
  const int current = sheet.recNo();
  sheet.disableControls();
  for (const Change& c : plan.changes) {
    sheet.moveTo(c.row);
    sheet.setValueAt(c.field, c.value);
    sheet.post();
  }
  if (current >= 0) sheet.moveTo(current);
  sheet.enableControls();
  // This is the number of rows taken, not the number of single values written.
  return plan.good;
}

bool run(QWidget* parent, DataSet& sheet, const QVector<Item>& items) {
  ImportColumns known;
  for (const QString& title : titles(items)) known << QStringList{title};
  return Import::run(parent, QStringLiteral("导入工资数据"), known, [&](const ImportTable& t, TfrmImport& dlg) {
    // A file without a 员工代码 column stops here, before the roster query.
    if (Import::refuseMissing(t, {{kCode}}, parent)) return false;
    CodeLookup roster;
    Query q(&db());
    q.open("select wkcode,wkname from worker");
    for (const auto& r : q.rows()) roster.add(r[0].toString(), r[1].toString());
    Plan plan = check(t, sheet, items, roster);
    QVector<GridColumn> columns{{"wkcode", kCode, 70}, {"wkname", kName, 70}};
    for (int i = 0; i < plan.columns.size(); ++i)
      columns << GridColumn{"f" + QString::number(i), plan.columns[i].xmname, 70, "0.00"};
    dlg.setColumns(columns);
    dlg.setRows(plan.rows);
    dlg.setNotes(plan.notes);
    dlg.doneText = QStringLiteral("已将%1名员工的数据填入工资表，按“计算”后保存");
    // plan is captured by value because it is a local of this callback, and write runs later when
    // the user confirms. The sheet is captured by reference so that the window's own data set is
    // changed.
    dlg.write = [&sheet, plan] { return apply(sheet, plan); };
    return true;
  });
}

void saveTemplate(QWidget* parent, const DataSet& sheet, const QVector<Item>& items, const QString& monthTitle) {
  QVector<QVariant> example;
  // With an empty sheet, the template has titles only and no example row.
  if (!sheet.isEmpty()) {
    example << sheet.valueAt(0, sheet.fieldIndex("wkcode")).toString()
            << sheet.valueAt(0, sheet.fieldIndex("wkname")).toString();
    for (const Item& i : items)
      if (!i.computed) example << QVariant(MyFun::toNumber(sheet.valueAt(0, i.field)));
  }
  Import::saveTemplate(parent, QStringLiteral("工资数据导入模板-") + monthTitle + ".xlsx", titles(items), example);
}

}  // namespace GzDataImport
