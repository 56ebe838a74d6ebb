/*
 * Reproduces one salary month directly on SQLite. load() first fills gzxm_m and gzdata for the
 * month when they are empty, then reads the item list and each worker's row into a Sheet whose
 * values and presence flags are flat rows-by-items arrays. calculate() gathers the piece-work
 * sums, the earlier stored months and the tax table with one query each, then evaluates f20..f50
 * row by row in dependency order, rounding each result to two decimals. save() replaces the
 * month's gzdata rows in one transaction, and storedRows() renders them as exact text for
 * comparison.
 */
#include "floor_salary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace floor_salary {

namespace {

// The message joins the caller's label with the connection's latest SQLite error text; being
// noreturn, it can end branches that must not fall through.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// A prepared statement, finalized on leaving scope.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK) fail(db, "prepare");
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  // Copying is deleted so that exactly one object finalizes a given statement handle.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  // Returns true for each result row and false once the statement is done; any other result code
  // throws, so a write's step() either completes or raises.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail(db_, "step");
    return false;
  }
  // Rewinds the statement for another run; SQLite keeps the bindings across a reset, which save()
  // relies on for the year and month.
  void reset() { sqlite3_reset(stmt_); }
  void bind(int i, int v) { sqlite3_bind_int(stmt_, i, v); }
  void bind(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so v may be a temporary.
  void bind(int i, const std::string& v) { sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT); }
  void bindNull(int i) { sqlite3_bind_null(stmt_, i); }
  // A NULL column yields an empty string; the byte count is read after sqlite3_column_text, so the
  // length matches the returned text.
  std::string text(int c) const {
    const unsigned char* t = sqlite3_column_text(stmt_, c);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(stmt_, c))) : std::string();
  }
  double number(int c) const { return sqlite3_column_double(stmt_, c); }
  bool isNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs SQL that returns no rows; the message from sqlite3_exec is preferred, freed, then thrown.
void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    throw std::runtime_error(msg);
  }
}

// True when the query, with the year bound to ?1 and the month to ?2, yields at least one row;
// callers pass "limit 1" queries.
bool hasRows(sqlite3* db, const char* sql, int year, int month) {
  Statement q(db, sql);
  q.bind(1, year);
  q.bind(2, month);
  return q.step();
}

// Zero-padded year, two-digit month and day 01, so plain text comparison on dt orders the same way
// the dates do.
std::string monthStart(int year, int month) {
  char text[32];  // room for any int, so the compiler sees no truncation
  std::snprintf(text, sizeof text, "%04d-%02d-01", year, month);
  return text;
}

// Rounds to decimals places, halves away from zero. The fast path scales the magnitude by a power
// of ten and rounds there, unless the fraction lies within 1e-6 of a half or the result is zero.
// Those cases are decided on the printed decimal digits instead. Example: 0.125 with 2 decimals
// scales to 12.5, an exact half, and the slow path gives 0.13.
double roundTo(int decimals, double value) {
  // Both signed zeros come back as +0; NaN and infinities pass through unchanged.
  if (!std::isfinite(value) || value == 0) return value == 0 ? 0 : value;
  // The table covers decimals 0 to 8; this file passes only 1 and 2.
  static const double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  const double x = std::fabs(value) * kPow10[decimals];
  // Below 1e9 the scaled value still has fractional precision for the 1e-6 half test; larger
  // values go straight to the digit path.
  if (x < 1e9) {
    const double whole = std::floor(x), frac = x - whole;
    const double n = frac > 0.5 ? whole + 1 : whole;
    if (std::fabs(frac - 0.5) > 1e-6 && n != 0) return std::copysign(n / kPow10[decimals], value);
  }
  // Near a half: decide on the decimal digits themselves.
  char e[40];
  // "%.17e" prints 18 significant digits, one before the point and seventeen after, then the
  // exponent.
  std::snprintf(e, sizeof e, "%.17e", std::fabs(value));
  const char* ePos = std::strchr(e, 'e');
  const int exponent = std::atoi(ePos + 1);
  std::string digits(e, size_t(ePos - e));
  digits.erase(1, 1);  // the point
  // keep counts the leading digits that survive: exponent + 1 before the point plus the decimals.
  // For 0.125, the exponent is -1, so keep is 2 and the digits "12" stay.
  const int keep = exponent + decimals + 1;
  // The first kept place lies two or more places above the leading digit, e.g. 0.0001 with 2
  // decimals gives keep -1, so the result is +0.
  if (keep < 0) return 0;
  std::string number = digits.substr(0, size_t(std::min<int>(keep, int(digits.size()))));
  // Only the first dropped digit decides, and the sign is applied last, so halves of either sign
  // round away from zero.
  const bool up = keep < int(digits.size()) && digits[size_t(keep)] >= '5';
  // keep 0 keeps no digits; the "0" lets a round-up become "1". Example: 0.005 with 2 decimals has
  // keep 0 and first digit '5', giving "1", padded to "001", then 0.01.
  if (number.empty()) number = "0";
  if (up) {
    int i = int(number.size()) - 1;
    // Trailing nines turn to zeros as the carry moves left; if every digit was 9, a leading 1 is
    // prepended, so "99" becomes "100".
    for (; i >= 0 && number[size_t(i)] == '9'; --i) number[size_t(i)] = '0';
    if (i < 0)
      number.insert(number.begin(), '1');
    else
      ++number[size_t(i)];
  }
  while (int(number.size()) <= decimals) number.insert(number.begin(), '0');
  // The point goes decimals digits from the right; the padding loop above guarantees at least one
  // digit before it.
  if (decimals > 0) number.insert(number.size() - size_t(decimals), ".");
  // strtod parses the rounded decimal text, and copysign restores the sign of the input.
  return std::copysign(std::strtod(number.c_str(), nullptr), value);
}

// One withholding bracket: the bound it covers up to (or no bound), the rate, and the amount
// subtracted.
struct Bracket {
  double upTo = 0;
  bool unlimited = false;
  double rate = 0, deduction = 0;
};

// Reads params rows 101 to 199 in pid order, each pvalue being "bound,rate,deduction"; a leading
// comma, meaning an empty bound, marks the open-ended bracket.
std::vector<Bracket> readTaxTable(sqlite3* db) {
  Statement q(db, "select pvalue from params where pid between 101 and 199 order by pid");
  std::vector<Bracket> out;
  while (q.step()) {
    const std::string row = q.text(0);
    Bracket b;
    const size_t c1 = row.find(','), c2 = row.find(',', c1 + 1);
    b.unlimited = c1 == 0;
    // strtod stops at the first comma, so the bound is the leading number.
    if (!b.unlimited) b.upTo = std::strtod(row.c_str(), nullptr);
    b.rate = std::strtod(row.c_str() + c1 + 1, nullptr);
    b.deduction = std::strtod(row.c_str() + c2 + 1, nullptr);
    out.push_back(b);
  }
  return out;
}

// The first bracket in table order whose bound is at least x, or that is unbounded, gives x*rate -
// deduction. Above every bound, the last bracket applies. Example: a first bracket of bound 3000,
// rate 0.03 and deduction 0 taxes x=2000 as 60.
double withholding(const std::vector<Bracket>& table, double x) {
  // !(x > 0) also sends NaN to 0, along with zero, negatives and an empty table.
  if (!(x > 0) || table.empty()) return 0;
  for (const Bracket& b : table)
    if (b.unlimited || x <= b.upTo) return x * b.rate - b.deduction;
  return x * table.back().rate - table.back().deduction;
}

// What a row reads from outside itself.
struct Outside {
  // jje and jsl are the month's piece-work amount and quantity (JJe and JSl in the formulas).
  // months stays 1 for a worker with no earlier stored month this year.
  double jje = 0, jsl = 0;
  int months = 1;                      // MONTHS()
  double ytd40 = 0, ytd42 = 0, ytd45 = 0;  // YTD(f40), YTD(f42), YTD(f45)
  double prev40 = 0, prev46 = 0;           // PREV(f40), PREV(f46)
};

// One worker's summed piece-work amount and quantity for the month.
struct PieceSum {
  double je = 0, sl = 0;
};
// Per worker: the count and the f40, f42 and f45 totals of this year's earlier months, plus the
// previous month's f40 and f46.
struct Stored {
  int months = 0;
  double ytd40 = 0, ytd42 = 0, ytd45 = 0, prev40 = 0, prev46 = 0;
};

}  // namespace

// Each line is coded by hand in calculate(); keep both in step.
const std::vector<FormulaText> kFormulas = {
    {"f20", "JJe", "JSl>10"},
    {"f21", "JSl", ""},
    {"f22", "JJe*0.1+f1", ""},
    {"f23", "JSl*2+f2", "JSl>10"},
    {"f24", "JJe-f3/4", "(f1>100) AND (JJe>0)"},
    {"f25", "(JJe+JSl)/3", ""},
    {"f26", "JJe*1.05", "JSl>10"},
    {"f27", "JSl+f4*0.3", ""},
    {"f28", "JJe+JSl+f5", ""},
    {"f29", "JJe*f6/100", ""},
    {"f30", "f7*1.05+f29-f8/2+f24", "f9>50"},
    {"f31", "f10*1.05+f30-f11/2+f22", ""},
    {"f32", "f12*0.8+f31*0.2", ""},
    {"f33", "f13+f14+f15-f32/3", "f16>100"},
    {"f34", "(f17+f18)*1.5-f19", ""},
    {"f35", "f33*0.03+f34*0.07", ""},
    {"f36", "MAX(f35,f32)-MIN(f31,f30)", ""},
    {"f37", "IIF(f11>200,f36,f35)", ""},
    {"f38", "ROUND(f37*1.13,1)+f49", ""},
    {"f39", "f20+f22+f23+f24+f25+f26+f27+f28+f29", ""},
    {"f40", "f1+f2+f39", ""},
    {"f41", "ROUND(MAX(MIN(f40,22500),4500)*0.08,2)", ""},
    {"f42", "f41+ROUND(f40*0.02,2)", ""},
    {"f43", "PREV(f40)", ""},
    {"f44", "YTD(f40)+f40-YTD(f42)-f42-5000*MONTHS()", ""},
    {"f45", "MAX(TAX(f44)-YTD(f45),0)", ""},
    {"f46", "f40-f42-f45", ""},
    {"f47", "f10/f9", ""},
    {"f48", "ABS(f46-PREV(f46))", "MONTHS()>1"},
    {"f50", "f46", ""},
};

// Item numbers 49 and up are text items; with kItems 50, these are f49 and f50.
bool isTextItem(int item) { return item >= 49; }

// Opens an existing file read-write without creating it. Because of NOMUTEX, the handle must stay
// on one thread. On failure, a handle SQLite allocated anyway is closed, after its message is
// taken.
sqlite3* open(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    throw std::runtime_error(msg);
  }
  // A lock held by another connection is waited on for up to 2000 ms before a step reports busy.
  sqlite3_busy_timeout(db, 2000);
  return db;
}

// close_v2 lets the handle close once any statements still open are finalized.
void close(sqlite3* db) { sqlite3_close_v2(db); }

Sheet load(sqlite3* db, int year, int month) {
  Sheet s;
  s.year = year;
  s.month = month;
  // A month with no item list gets a copy of the gzxm template in xh order, which fixes its items
  // and their order from then on.
  if (!hasRows(db, "select 1 from gzxm_m where xyear=?1 and xmonth=?2 limit 1", year, month)) {
    Statement q(db,
                "insert into gzxm_m(xyear,xmonth,xh,fname,xmname,ftype,fsize) "
                "select ?1,?2,xh,fname,xmname,ftype,fsize from gzxm order by xh");
    q.bind(1, year);
    q.bind(2, month);
    q.step();
  }
  // A month with no data gets one empty row per worker whose state is 0. Once any row exists, this
  // step adds nothing.
  if (!hasRows(db, "select 1 from gzdata where xyear=?1 and xmonth=?2 limit 1", year, month)) {
    Statement q(db, "insert into gzdata(xyear,xmonth,wkcode) select ?1,?2,wkcode from worker where state=0");
    q.bind(1, year);
    q.bind(2, month);
    q.step();
  }
  {
    // Items and their text flags are kept in xh order; ftype 1 marks a text item.
    Statement q(db, "select fname,ftype from gzxm_m where xyear=?1 and xmonth=?2 order by xh");
    q.bind(1, year);
    q.bind(2, month);
    while (q.step()) {
      s.items.push_back(q.text(0));
      s.textItem.push_back(sqlite3_column_int(q.get(), 1) == 1);
    }
  }
  std::unordered_map<std::string, std::string> departs, positions;
  {
    Statement q(db, "select bmcode,bmname from depart");
    while (q.step()) departs.emplace(q.text(0), q.text(1));
    Statement p(db, "select tpcode,tpname from worker_tp");
    while (p.step()) positions.emplace(p.text(0), p.text(1));
  }
  // The select is built from the month's item names. Columns 0 to 4 are the fixed fields, so item
  // i is read from column 5+i.
  std::string sql = "select bmcode,tpcode,d.wkcode,wkname,sex";
  for (const std::string& item : s.items) sql += "," + item;
  // Department, then worker code: this is the sheet's row order.
  sql += " from gzdata d,worker w where d.wkcode=w.wkcode and xyear=?1 and xmonth=?2 order by bmcode,w.wkcode";
  Statement q(db, sql);
  q.bind(1, year);
  q.bind(2, month);
  const size_t items = s.items.size();
  while (q.step()) {
    // Brace order follows Row's members: bmcode, tpcode, then bmname and tpname left empty for the
    // lookups, then wkcode, wkname and sex.
    Sheet::Row r{q.text(0), q.text(1), {}, {}, q.text(2), q.text(3), q.text(4)};
    auto d = departs.find(r.bmcode);
    if (d != departs.end()) r.bmname = d->second;
    auto p = positions.find(r.tpcode);
    if (p != positions.end()) r.tpname = p->second;
    s.rows.push_back(std::move(r));
    for (size_t i = 0; i < items; ++i) {
      const int c = int(5 + i);
      const int type = sqlite3_column_type(q.get(), c);
      double v = 0;
      // A text value needs a leading number: "12.5abc" gives 12.5, while text with no numeric
      // prefix, including empty text, makes load throw.
      if (type == SQLITE_TEXT) {
        const std::string t = q.text(c);
        char* end = nullptr;
        v = std::strtod(t.c_str(), &end);
        if (end == t.c_str()) throw std::runtime_error("not a number: " + t);
      } else if (type != SQLITE_NULL) {
        v = q.number(c);
      }
      // values and present grow together, row-major, so row r's item i is at r*items + i.
      s.values.push_back(v);
      s.present.push_back(type != SQLITE_NULL);
    }
  }
  return s;
}

// Needs every item f1..f50 in the month; it throws before touching any row when one is absent.
void calculate(sqlite3* db, Sheet& s) {
  const int year = s.year, month = s.month;
  std::unordered_map<std::string, PieceSum> pieces;
  {
    // Sums each worker's piece-work lines whose master record's dt falls from the month's first
    // day up to, but not including, the next month's first day.
    Statement q(db,
                "select d.wkcode,sum(d.je),sum(sl) from jjdata m,jjdata_d d where m.pid=d.pid"
                " and dt>=?1 and dt<?2 group by d.wkcode");
    q.bind(1, monthStart(year, month));
    // December's upper bound rolls over to January of the next year.
    q.bind(2, month == 12 ? monthStart(year + 1, 1) : monthStart(year, month + 1));
    while (q.step()) pieces.emplace(q.text(0), PieceSum{q.number(1), q.number(2)});
  }
  std::unordered_map<std::string, Stored> stored;
  {
    // One pass covers this year's earlier months and the previous month; AND binds tighter than OR
    // in the where clause. total() gives 0.0 when nothing matches, so an absent month reads as
    // zero.
    Statement q(db,
                "select wkcode,count(case when xyear=?1 then 1 end),"
                "total(case when xyear=?1 then f40 end),total(case when xyear=?1 then f42 end),"
                "total(case when xyear=?1 then f45 end),"
                "total(case when xyear=?3 and xmonth=?4 then f40 end),"
                "total(case when xyear=?3 and xmonth=?4 then f46 end)"
                " from gzdata where xyear=?1 and xmonth<?2 or xyear=?3 and xmonth=?4 group by wkcode");
    q.bind(1, year);
    q.bind(2, month);
    // For January, the previous month is December of year - 1; otherwise it is month - 1 of the
    // same year.
    q.bind(3, month == 1 ? year - 1 : year);
    q.bind(4, month == 1 ? 12 : month - 1);
    while (q.step())
      stored.emplace(q.text(0), Stored{sqlite3_column_int(q.get(), 1), q.number(2), q.number(3), q.number(4),
                                       q.number(5), q.number(6)});
  }
  const std::vector<Bracket> tax = readTaxTable(db);

  // item number -> index among the sheet's items
  int at[kItems + 1];
  // Maps each item number to its column in this month's item list; a missing name makes find
  // return end, which is caught here.
  for (int n = 1; n <= kItems; ++n) {
    const std::string name = "f" + std::to_string(n);
    at[n] = int(std::find(s.items.begin(), s.items.end(), name) - s.items.begin());
    if (at[n] == int(s.items.size())) throw std::runtime_error("the month lacks item " + name);
  }
  const size_t width = s.items.size();
  for (size_t r = 0; r < s.rows.size(); ++r) {
    // Row r's slice of the flat arrays; the lambdas below read and write through these pointers.
    double* v = s.values.data() + r * width;
    unsigned char* present = s.present.data() + r * width;
    // An empty item reads as 0 in every formula.
    auto f = [&](int n) -> double { return present[at[n]] ? v[at[n]] : 0; };
    // A false condition leaves the item as loaded, value and presence alike. A true one stores the
    // two-decimal rounding, so later items read the rounded figure.
    auto set = [&](int n, bool applies, double value) {
      if (applies) {
        v[at[n]] = roundTo(2, value);
        present[at[n]] = 1;
      }
    };
    // Clears the item to the NULL state that save() writes back as NULL.
    auto empty = [&](int n) { present[at[n]] = 0; v[at[n]] = 0; };

    Outside o;
    auto p = pieces.find(s.rows[r].wkcode);
    if (p != pieces.end()) {
      o.jje = p->second.je;
      o.jsl = p->second.sl;
    }
    auto m = stored.find(s.rows[r].wkcode);
    if (m != stored.end()) {
      // months counts the current month too: two earlier rows this year give 3. A worker with only
      // last December's row counts 0 earlier months and gets 1.
      o.months = m->second.months + 1;
      o.ytd40 = m->second.ytd40;
      o.ytd42 = m->second.ytd42;
      o.ytd45 = m->second.ytd45;
      o.prev40 = m->second.prev40;
      o.prev46 = m->second.prev46;
    }
    const double JJe = o.jje, JSl = o.jsl;
    // The JSl > 10 condition shared by f20, f23 and f26; the set calls below run in dependency
    // order, each reading only items set above it or loaded ones.
    const bool many = JSl > 10;

    set(20, many, JJe);
    set(21, true, JSl);
    set(22, true, JJe * 0.1 + f(1));
    set(23, many, JSl * 2 + f(2));
    set(24, f(1) > 100 && JJe > 0, JJe - f(3) / 4);
    set(25, true, (JJe + JSl) / 3);
    set(26, many, JJe * 1.05);
    set(27, true, JSl + f(4) * 0.3);
    set(28, true, JJe + JSl + f(5));
    set(29, true, JJe * f(6) / 100);
    set(30, f(9) > 50, f(7) * 1.05 + f(29) - f(8) / 2 + f(24));
    set(31, true, f(10) * 1.05 + f(30) - f(11) / 2 + f(22));
    set(32, true, f(12) * 0.8 + f(31) * 0.2);
    set(33, f(16) > 100, f(13) + f(14) + f(15) - f(32) / 3);
    set(34, true, (f(17) + f(18)) * 1.5 - f(19));
    set(35, true, f(33) * 0.03 + f(34) * 0.07);
    set(36, true, std::max(f(35), f(32)) - std::min(f(31), f(30)));
    set(37, true, f(11) > 200 ? f(36) : f(35));
    set(38, true, roundTo(1, f(37) * 1.13) + f(49));
    set(39, true, f(20) + f(22) + f(23) + f(24) + f(25) + f(26) + f(27) + f(28) + f(29));
    set(40, true, f(1) + f(2) + f(39));
    set(41, true, roundTo(2, std::max(std::min(f(40), 22500.0), 4500.0) * 0.08));
    set(42, true, f(41) + roundTo(2, f(40) * 0.02));
    set(43, true, o.prev40);
    set(44, true, o.ytd40 + f(40) - o.ytd42 - f(42) - 5000 * double(o.months));
    set(45, true, std::max(withholding(tax, f(44)) - o.ytd45, 0.0));
    set(46, true, f(40) - f(42) - f(45));
    // f9 is never set by the formulas, so this tests the loaded value; an empty f9 reads as 0 and
    // also clears f47.
    if (f(9) == 0)
      empty(47);  // division by zero: the item becomes empty
    else
      set(47, true, f(10) / f(9));
    set(48, o.months > 1, std::fabs(f(46) - o.prev46));
    set(50, true, f(46));
  }
}

// "begin immediate" takes the write lock before the delete. Any exception rolls back and is
// rethrown; otherwise the commit makes the replacement visible at once.
void save(sqlite3* db, const Sheet& s) {
  exec(db, "begin immediate");
  try {
    {
      // Every stored row of the month is deleted, then the sheet's rows are inserted, so a worker
      // missing from the sheet disappears from the month.
      Statement del(db, "delete from gzdata where xyear=?1 and xmonth=?2");
      del.bind(1, s.year);
      del.bind(2, s.month);
      del.step();
    }
    // Parameters 1 to 3 are year, month and wkcode; item i binds at 4+i, in the same order as the
    // column list.
    std::string sql = "insert into gzdata(xyear,xmonth,wkcode";
    for (const std::string& item : s.items) sql += "," + item;
    sql += ") values(?,?,?";
    for (size_t i = 0; i < s.items.size(); ++i) sql += ",?";
    sql += ")";
    Statement q(db, sql);
    q.bind(1, s.year);
    q.bind(2, s.month);
    const size_t width = s.items.size();
    char text[40];
    for (size_t r = 0; r < s.rows.size(); ++r) {
      q.bind(3, s.rows[r].wkcode);
      for (size_t i = 0; i < width; ++i) {
        const int param = int(4 + i);
        // An absent item is stored as NULL whatever its value slot holds.
        if (!s.has(r, i)) {
          q.bindNull(param);
        } else if (s.textItem[i]) {
          // Text items are stored as "%.15g" text, 15 significant digits: 1234.5 gives "1234.5".
          const int n = std::snprintf(text, sizeof text, "%.15g", s.values[r * width + i]);
          // n excludes the terminator; SQLITE_TRANSIENT copies because the buffer is reused for
          // the next item.
          sqlite3_bind_text(q.get(), param, text, n, SQLITE_TRANSIENT);
        } else {
          q.bind(param, s.values[r * width + i]);
        }
      }
      // A failed step throws into the rollback below; reset keeps year and month bound for the
      // next row.
      q.step();
      q.reset();
    }
  } catch (...) {
    // The rollback's own result is ignored so the original exception is the one that propagates.
    sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    throw;
  }
  exec(db, "commit");
}

// Each row becomes "column=value" pairs joined by "|": NULL as NULL, integers in decimal, floats
// in hexadecimal, anything else as quoted text.
std::vector<std::string> storedRows(sqlite3* db, int year, int month) {
  Statement q(db, "select * from gzdata where xyear=?1 and xmonth=?2 order by wkcode");
  q.bind(1, year);
  q.bind(2, month);
  std::vector<std::string> out;
  const int columns = sqlite3_column_count(q.get());
  char number[64];
  while (q.step()) {
    std::string row;
    for (int c = 0; c < columns; ++c) {
      row += c ? "|" : "";
      row += sqlite3_column_name(q.get(), c);
      row += "=";
      switch (sqlite3_column_type(q.get(), c)) {
        case SQLITE_NULL: row += "NULL"; break;
        case SQLITE_INTEGER: row += std::to_string(sqlite3_column_int64(q.get(), c)); break;
        case SQLITE_FLOAT:
          // For example, 0.5 prints as 0x1p-1, so two floats match only when every bit matches.
          std::snprintf(number, sizeof number, "%a", q.number(c));  // every bit
          row += number;
          break;
        default: row += "'" + q.text(c) + "'";
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

// The two-decimal rule used by calculate(), exposed for the benchmark.
double round2(double value) { return roundTo(2, value); }

}  // namespace floor_salary
