/*
 * Imports employees from a spreadsheet in two steps. check walks every row of the ImportTable. For
 * each row it matches a stored employee by code or numbers a new one, takes the non-empty cells,
 * looks up the department and position, and gathers every reason the row is refused. The Plan it
 * returns has one shown row per file row and, for each accepted row, the employee, the add flag
 * and the file line. write saves those employees in one transaction. run connects both steps to
 * the import dialog, so writing happens only when the dialog calls write.
 */
#include "reference/WorkerImport.h"

#include <stdexcept>

#include "app/MainDM.h"
#include "app/Session.h"
#include "common/ErrorText.h"
#include "common/MyFun.h"
#include "store/DBFun.h"
#include "store/Store.h"

namespace {

// The order matches kColumns and columns(), so one index k picks a column's titles, its cell and
// its shown value.
enum Col { Code, Name, Depart, Sex, Position, Sfid, Xl, Addr, Phone, Indate, Bankacc, Gztp, State, Mm, ColCount };

// Each entry lists the titles accepted for one column. The first title is the one put into the
// template and into refusal messages.
const ImportColumns kColumns = {
    {QStringLiteral("员工代码")},
    {QStringLiteral("员工姓名")},
    {QStringLiteral("部门"), QStringLiteral("部门名称"), QStringLiteral("所属部门")},
    {QStringLiteral("性别")},
    {QStringLiteral("职位"), QStringLiteral("职位名称")},
    {QStringLiteral("身份证号")},
    {QStringLiteral("学历")},
    {QStringLiteral("地址")},
    {QStringLiteral("电话")},
    {QStringLiteral("入职日期")},
    {QStringLiteral("银行帐号"), QStringLiteral("银行账号")},
    {QStringLiteral("工资类型")},
    {QStringLiteral("状态")},
    {QStringLiteral("备注")},
};

const QStringList kGztpWords = {QStringLiteral("计件"), QStringLiteral("按月")};
const QStringList kStateWords = {QStringLiteral("在职"), QStringLiteral("离职")};

using ImportFile::quoted;

// Turns 0 or 1 back into its word for the preview. A null, non-numeric or out-of-range value gives
// an empty string.
QString word(const QVariant& v, const QStringList& words) {
  bool ok = false;
  int i = v.toInt(&ok);
  return ok && i >= 0 && i < words.size() ? words[i] : QString();
}

// "计件" or "0" -> 0; -1 when it is neither word nor number.
int indexOfWord(const QString& text, const QStringList& words) {
  int i = words.indexOf(text);
  if (i >= 0) return i;
  // Only "0" and "1" count as numbers, so with two words "2" returns -1 rather than an index past
  // the list.
  if (text == QLatin1String("0") || text == QLatin1String("1")) return text.toInt();
  return -1;
}

// The query's first column is the code and the second the name; lookups can then match either one.
CodeLookup lookupOf(Connection& c, const QString& sql) {
  CodeLookup l;
  Query q(&c);
  q.open(sql);
  for (q.first(); !q.eof(); q.next()) l.add(q.field(0).asString(), q.field(1).asString());
  return l;
}

}  // namespace

namespace WorkerImport {

QStringList titles() { return ImportFile::firstTitles(kColumns); }

QVector<GridColumn> columns() {
  return {
      {"wkcode", QStringLiteral("员工代码"), 70},  {"wkname", QStringLiteral("员工姓名"), 70},
      {"bm", QStringLiteral("部门"), 90},          {"sex", QStringLiteral("性别"), 36},
      {"tp", QStringLiteral("职位"), 80},          {"sfid", QStringLiteral("身份证号"), 140},
      {"xl", QStringLiteral("学历"), 50},          {"addr", QStringLiteral("地址"), 120},
      {"phone", QStringLiteral("电话"), 90},       {"indate", QStringLiteral("入职日期"), 80},
      {"bankacc", QStringLiteral("银行帐号"), 140}, {"gztp", QStringLiteral("工资类型"), 60},
      {"state", QStringLiteral("状态"), 40},       {"mm", QStringLiteral("备注"), 100},
  };
}

QVector<QVariant> example(Connection& c) {
  auto first = [&c](const QString& sql) {
    Query q(&c);
    q.open(sql);
    return q.isEmpty() ? QString() : q.field(0).asString();
  };
  const QString text;  // an empty text cell: the column is formatted as text
  return {DBFun::nextWorkerCode(),
          QStringLiteral("张三"),
          first("select bmname from depart order by bmcode limit 1"),
          QStringLiteral("男"),
          first("select tpname from worker_tp order by tpcode limit 1"),
          text,
          QStringLiteral("高中"),
          text,
          text,
          Session::bizQDate(),
          text,
          kGztpWords[0],
          kStateWords[0],
          QStringLiteral("示例行：请改成实际员工后再导入")};
}

Plan check(Connection& c, const ImportTable& t) {
  int col[ColCount];
  for (int k = 0; k < ColCount; ++k) col[k] = t.column(kColumns[k]);

  const CodeLookup departs = lookupOf(c, "select bmcode,bmname from depart");
  const CodeLookup positions = lookupOf(c, "select tpcode,tpname from worker_tp");
  const QHash<QString, Roster::Employee> stored = Roster::employees(c);
  CodeLookup storedCodes;  // codes only: a name in the code column finds nobody
  QString greatest;        // in text order, as the next-code rule reads it
  for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
    storedCodes.add(it.key(), QString());
    // The comparison is between strings: "010" is greater than "009", but "10" is smaller than
    // "9".
    if (it.key() > greatest) greatest = it.key();
  }
  // Parameter 6 gives the code width used for padding and for automatic numbering.
  const int width = MyFun::strToInt(DBFun::getParam(6));
  QHash<QString, int> seen;  // code -> the file row that named or took it

  Plan plan;
  for (int r = 0; r < t.rows.size(); ++r) {
    const int line = t.lines[r];
    auto cell = [&](int k) { return t.cell(r, col[k]); };
    auto text = [&](int k) { return ImportFile::text(cell(k)); };
    QStringList why;

    // whom the row is about
    Roster::Employee e;
    bool add = true;
    const QVariant codeCell = cell(Code);
    QString code = text(Code);
    // A code the spreadsheet holds as a number it cannot give back exactly is refused; no lookup
    // is tried.
    if (ImportFile::isCutNumber(codeCell)) {
      why << QStringLiteral("员工代码被表格存成了数值，无法还原");
    } else if (!code.isEmpty()) {
      QString found;
      CodeLookup::Result lookup = storedCodes.find(code, &found);
      if (lookup == CodeLookup::Found) {
        // The stored spelling replaces the typed text, and the row starts from the stored
        // employee, so empty cells keep that employee's values.
        code = found;
        add = false;
        e = stored.value(code);
      } else if (lookup == CodeLookup::Ambiguous) {
        why << QStringLiteral("员工代码") + quoted(code) + QStringLiteral("对应多名员工，请写完整的代码");
      } else if (codeCell.typeId() == QMetaType::Double) {
        code = MyFun::padZero(qint64(codeCell.toDouble()), width);  // the zeros the spreadsheet dropped
      }
    } else {
      // The new code follows the greatest code so far. greatest also rises with each accepted row,
      // so successive rows without codes get successive codes.
      code = DBFun::codeAfter(greatest, width);
      if (stored.contains(code) || seen.contains(code))
        why << QStringLiteral("自动编号得到的员工代码") + quoted(code) + QStringLiteral("已被占用，请填写员工代码");
    }
    // The duplicate test runs only when nothing else is wrong with the code, so each row reports
    // at most one reason about its code.
    if (!code.isEmpty() && seen.contains(code) && why.isEmpty())
      why << QStringLiteral("员工代码") + quoted(code) + QStringLiteral("与第%1行重复").arg(seen.value(code));
    if (add) {
      e.wkcode = code;
      // A new employee starts at index 0 for both pay type and state; a filled cell then overrides
      // it.
      e.gztp = 0;
      e.state = 0;
    }

    // the values; an empty cell keeps what the employee has
    auto take = [&](int k, QString& into) {
      const QString v = text(k);
      if (!v.isEmpty()) into = v;
    };
    auto takeDigits = [&](int k, QString& into) {
      // Used for the ID, phone and bank numbers, where a numeric cell may have lost its last
      // digits.
      if (ImportFile::isCutNumber(cell(k)))
        why << kColumns[k].first() + QStringLiteral("被表格存成了数值，末几位已丢失：请把该列设为文本后重新填写");
      else
        take(k, into);
    };
    auto lookup = [&](int k, const CodeLookup& in, const QString& what, QString* codeOut) {
      const QString v = text(k);
      // The lambda returns true only when a non-empty cell was found. An empty cell is neither an
      // error nor a change, and a cell that is not found adds the reason from find.
      if (v.isEmpty()) return false;
      const QString reason = in.find(v, what, codeOut);
      if (!reason.isEmpty()) why << reason;
      return reason.isEmpty();
    };
    auto chooseWord = [&](int k, const QStringList& words, QVariant& into) {
      const QString v = text(k);
      if (v.isEmpty()) return;
      int i = indexOfWord(v, words);
      if (i < 0)
        why << kColumns[k].first() + quoted(v) + QStringLiteral("应为") + quoted(words[0]) + QStringLiteral("或") +
                   quoted(words[1]);
      else
        into = i;
    };

    take(Name, e.wkname);
    if (e.wkname.isEmpty()) why << QStringLiteral("请填写员工姓名");
    QString found;
    if (lookup(Depart, departs, QStringLiteral("部门"), &found)) e.bmcode = found;
    // A department is required only when the employee has none yet and the cell is empty. A cell
    // that failed the lookup has already added its own reason.
    if (e.bmcode.isEmpty() && text(Depart).isEmpty()) why << QStringLiteral("请填写部门");
    const QString sex = text(Sex);
    if (!sex.isEmpty()) {
      if (sex == QStringLiteral("男") || sex == QStringLiteral("女"))
        e.sex = sex;
      else
        why << QStringLiteral("性别") + quoted(sex) + QStringLiteral("应为“男”或“女”");
    }
    if (lookup(Position, positions, QStringLiteral("职位"), &found)) e.tpcode = found;
    takeDigits(Sfid, e.sfid);
    take(Xl, e.xl);
    take(Addr, e.addr);
    takeDigits(Phone, e.phone);
    if (!text(Indate).isEmpty()) {
      QDate d;
      if (t.toDate(cell(Indate), &d))
        e.indate = d;
      else
        why << QStringLiteral("入职日期") + quoted(text(Indate)) + QStringLiteral("不是有效日期");
    }
    takeDigits(Bankacc, e.bankacc);
    // Each of these accepts the word or 0/1. An empty cell keeps the current value, which for a
    // new employee is 0.
    chooseWord(Gztp, kGztpWords, e.gztp);
    chooseWord(State, kStateWords, e.state);
    take(Mm, e.mm);

    ImportRow row;
    row.source = r;
    row.reason = why.join(QStringLiteral("；"));
    if (row.refused()) {
      // A refused row shows its raw cell texts. Its code goes into seen only when the file gave it
      // and no earlier row had it, so a later row with that code is reported as a duplicate of
      // this line. An automatic code of a refused row is not reserved.
      for (int k = 0; k < ColCount; ++k) row.values << text(k);
      if (!code.isEmpty() && !seen.contains(code) && !text(Code).isEmpty()) seen.insert(code, line);
    } else {
      row.result = add ? QStringLiteral("新增") : QStringLiteral("修改");
      // Accepted rows show the resolved values: the department and position appear as their lookup
      // entries rather than as the typed text.
      row.values = {e.wkcode,
                    e.wkname,
                    departs.entry(e.bmcode),
                    e.sex,
                    e.tpcode.isNull() ? QString() : positions.entry(e.tpcode.toString()),
                    e.sfid,
                    e.xl,
                    e.addr,
                    e.phone,
                    e.indate,
                    e.bankacc,
                    word(e.gztp, kGztpWords),
                    word(e.state, kStateWords),
                    e.mm};
      seen.insert(code, line);
      // Raising greatest here lets the next row without a code number past this one.
      if (code > greatest) greatest = code;
      plan.employees << e;
      plan.adds << add;
      plan.lines << line;
    }
    plan.rows << row;
  }
  return plan;
}

int write(Connection& c, const Plan& plan) {
  // Each store refusal becomes a runtime_error naming the file line. commit is reached only after
  // every employee is saved, so a failure leaves the transaction uncommitted.
  Transaction t(c);
  for (int i = 0; i < plan.employees.size(); ++i) {
    try {
      Roster::saveEmployee(c, plan.employees[i], plan.adds[i]);
    } catch (const StoreError& e) {
      throw std::runtime_error(Import::writeFailure(plan.lines[i], ErrorText::of(e)).toStdString());
    }
  }
  t.commit();
  return plan.employees.size();
}

bool run(QWidget* parent) {
  // The callback checks the table and fills the dialog. write captures a copy of the plan and runs
  // only when the dialog calls it, against db() at that moment.
  return Import::run(parent, QStringLiteral("导入员工名册"), kColumns, [parent](const ImportTable& t, TfrmImport& dlg) {
    // without codes every row is a new employee, who needs a name and a department
    if (t.column(kColumns[Code]) < 0 && Import::refuseMissing(t, {kColumns[Name], kColumns[Depart]}, parent))
      return false;
    Plan plan = check(db(), t);
    dlg.setColumns(columns());
    dlg.setRows(plan.rows);
    dlg.write = [plan] { return write(db(), plan); };
    return true;
  });
}

void saveTemplate(QWidget* parent) {
  // The template holds the first title of each column and one example row built from the current
  // store.
  Import::saveTemplate(parent, QStringLiteral("员工名册导入模板.xlsx"), titles(), example(db()));
}

}  // namespace WorkerImport
