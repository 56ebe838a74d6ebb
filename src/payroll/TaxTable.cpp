/*
 * Keeps the withholding brackets as params rows, one per bracket, with pids counting up from
 * kTaxFirstPid; each row holds "bound,rate,deduction" as text. load parses the rows in pid order
 * and save rewrites the whole range. findProblem checks the rules the table must keep, and
 * withholding applies the bracket that holds the income.
 */
#include "payroll/TaxTable.h"

#include <QStringList>

#include "store/Schema.h"
#include "store/Store.h"

namespace {
// Fifteen significant digits written without padding, so 0.03 is stored as "0.03" and 36000 as
// "36000".
QString number(double v) { return QString::number(v, 'g', 15); }
}  // namespace

TaxTable TaxTable::load(Connection& db) {
  TaxTable t;
  Query q(&db);
  q.setSql("select pid,pvalue from params where pid between :first and :last order by pid");
  q.bind("first", Schema::kTaxFirstPid).bind("last", Schema::kTaxLastPid);
  q.open();
  for (q.first(); !q.eof(); q.next()) {
    TaxBracket b;
    if (!parseRow(q.str("pvalue"), b)) {
      // The level is the index plus 1. problem() reports this text before any other check, and
      // brackets keeps only the rows read before it.
      t.readError_ = QStringLiteral("个税税率表第%1级“%2”无法识别").arg(t.brackets.size() + 1).arg(q.str("pvalue"));
      break;
    }
    t.brackets.append(b);
  }
  return t;
}

void TaxTable::save(Connection& db) const {
  Query q(&db);
  q.setSql("delete from params where pid between :first and :last");
  q.bind("first", Schema::kTaxFirstPid).bind("last", Schema::kTaxLastPid);
  // The whole pid range is cleared, so a table that is shorter than before leaves no old rows
  // behind.
  q.exec();
  q.setSql("insert into params(pid,pvalue,pdesc) values(:pid,:pvalue,:pdesc)");
  for (int i = 0; i < brackets.size(); ++i) {
    // Bracket i goes to pid kTaxFirstPid + i; findProblem limits the count to the size of the
    // range.
    q.bind("pid", Schema::kTaxFirstPid + i);
    q.bind("pvalue", rowText(brackets[i]));
    q.bind("pdesc", Schema::taxBracketDescription(i + 1));
    q.exec();
  }
}

QString TaxTable::problem(int* bracket) const {
  int at = -1;
  const QString text = findProblem(at);
  if (bracket) *bracket = at;
  return text;
}

QString TaxTable::findProblem(int& at) const {
  if (!readError_.isEmpty()) return readError_;
  if (brackets.isEmpty()) return QStringLiteral("个税税率表至少要有一级");
  const int most = Schema::kTaxLastPid - Schema::kTaxFirstPid + 1;
  if (brackets.size() > most) return QStringLiteral("个税税率表最多%1级").arg(most);
  // The loop variable is at itself, so a returned problem leaves at on the faulty bracket.
  for (at = 0; at < brackets.size(); ++at) {
    const TaxBracket& b = brackets[at];
    const int level = at + 1;
    const bool last = at == brackets.size() - 1;
    if (b.unlimited && !last) return QStringLiteral("第%1级的上限不能为空，只有最后一级不设上限").arg(level);
    if (!b.unlimited && last) return QStringLiteral("最后一级（第%1级）不设上限，上限应为空").arg(level);
    if (!b.unlimited) {
      if (at == 0 && b.upTo <= 0) return QStringLiteral("第1级的上限应大于0");
      // Bounds must rise strictly; the previous bracket always has a bound here, because an
      // earlier unbounded bracket was already refused.
      if (at > 0 && b.upTo <= brackets[at - 1].upTo)
        return QStringLiteral("第%1级的上限应大于第%2级的上限").arg(level).arg(level - 1);
    }
    // The negated comparison also refuses NaN, which fails both tests.
    if (!(b.rate >= 0 && b.rate <= 1)) return QStringLiteral("第%1级的税率应在0到1之间（3%写作0.03）").arg(level);
    if (!(b.deduction >= 0)) return QStringLiteral("第%1级的速算扣除数不能为负数").arg(level);
  }
  at = -1;
  return {};
}

double TaxTable::withholding(double x) const {
  // !(x > 0) also catches NaN. Example with brackets (36000, 0.03, 0), (144000, 0.1, 2520) and an
  // unbounded bracket: x = 50000 is above 36000 but within 144000, so the result is 50000 × 0.1 −
  // 2520 = 2480.
  if (!(x > 0) || brackets.isEmpty()) return 0;
  for (const TaxBracket& b : brackets)
    if (b.unlimited || x <= b.upTo) return x * b.rate - b.deduction;
  // Reached only when no bracket is unbounded and x is above every bound, a table that findProblem
  // refuses; the top bracket is used.
  const TaxBracket& top = brackets.last();
  return x * top.rate - top.deduction;
}

QString TaxTable::rowText(const TaxBracket& b) {
  // An unbounded bracket writes an empty first field, for example ",0.45,100".
  return (b.unlimited ? QString() : number(b.upTo)) + "," + number(b.rate) + "," + number(b.deduction);
}

bool TaxTable::parseRow(const QString& text, TaxBracket& out) {
  const QStringList parts = text.split(',');
  // A wrong field count, or any field that is not a number, fails the whole row and leaves out
  // untouched.
  if (parts.size() != 3) return false;
  bool ok = true;
  auto read = [&ok](const QString& s) {
    bool good = false;
    double v = s.trimmed().toDouble(&good);
    ok = ok && good;
    return v;
  };
  TaxBracket b;
  b.unlimited = parts[0].trimmed().isEmpty();
  if (!b.unlimited) b.upTo = read(parts[0]);
  b.rate = read(parts[1]);
  b.deduction = read(parts[2]);
  if (!ok) return false;
  out = b;
  return true;
}
