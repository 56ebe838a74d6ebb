/*
 * Reads one month's piece-work lines straight from SQLite into a vector and renders them as text,
 * so the program's line grid can be timed and checked against it. readLookups loads the
 * code-to-name maps once. lineView runs kSql over a month range and points each line's names into
 * those maps, so a Lookups must outlive the lines taken from it. cellText renders a line's 16
 * columns, and findNext searches those cells, wrapping around from the cell after a given one.
 */
#include "floor_lines.h"

#include <cstdio>
#include <stdexcept>

#include "floor_salary.h"

namespace floor_lines {

// select * returns the 11 jjdata columns followed by the 5 jjdata_d columns, and lineView reads
// them by position, so the column indexes depend on this order.
const char* const kSql =
    "select * from jjdata m,jjdata_d d where m.pid=d.pid and m.dt>=:monthStart and m.dt<:nextMonth"
    " order by m.dt,d.pid,d.wkcode";

namespace {

// Finalizes the statement on scope exit. A failed prepare throws SQLite's message, and step
// returns false both at the end of the rows and on an error.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt); }
  bool step() { return sqlite3_step(stmt) == SQLITE_ROW; }
  std::string text(int c) const {
    const unsigned char* t = sqlite3_column_text(stmt, c);
    // A NULL column becomes empty text. The byte count is taken after sqlite3_column_text, so it
    // measures the text form of the value.
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(stmt, c))) : std::string();
  }
  double number(int c) const { return sqlite3_column_double(stmt, c); }
};

template <class Map>
const typename Map::mapped_type* find(const Map& map, const std::string& key) {
  // A blank code gets no name without a map lookup. The returned pointer stays valid as long as
  // the map is not changed.
  if (key.empty()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

void readPairs(sqlite3* db, const char* sql, std::unordered_map<std::string, std::string>& into) {
  Statement q(db, sql);
  while (q.step()) into.emplace(q.text(0), q.text(1));
}

std::string number(double v) {
  char text[32];
  // %.15g drops trailing zeros, so 1.5 prints as "1.5" and 4 prints as "4".
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}
std::string cents(double v) {
  char text[48];
  // The value is rounded with round2 and then always shown with two decimals; for example, 1.2
  // prints as "1.20".
  std::snprintf(text, sizeof text, "%.2f", floor_salary::round2(v));
  return text;
}
const std::string& orEmpty(const std::string* s) {
  static const std::string empty;
  return s ? *s : empty;
}

// Only ASCII A to Z are folded to lower case, and other bytes, including UTF-8 characters, must
// match exactly. Empty text matches any cell, because k equals the text size at i = 0.
bool containsIgnoringCase(const std::string& cell, const std::string& text) {
  if (text.size() > cell.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (size_t i = 0; i + text.size() <= cell.size(); ++i) {
    size_t k = 0;
    while (k < text.size() && lower(cell[i + k]) == lower(text[k])) ++k;
    if (k == text.size()) return true;
  }
  return false;
}

}  // namespace

Lookups readLookups(sqlite3* db) {
  Lookups l;
  {
    Statement q(db, "select gzcode,gxcode,gxname from jjgx order by gxcode");
    while (q.step()) l.processes.emplace(q.text(0) + '\x1f' + q.text(1), q.text(2));
  }
  readPairs(db, "select gzcode,gzname from jjgz order by gzcode", l.trades);
  readPairs(db, "select xscode,xsname from jjxs order by xscode", l.coefficients);
  readPairs(db, "select bmcode,bmname from depart order by bmcode", l.departments);
  readPairs(db, "select tpcode,tpname from worker_tp order by tpcode", l.positions);
  Statement q(db, "select wkcode,wkname,bmcode,sex from worker order by wkcode");
  while (q.step()) {
    Employee e{q.text(1), q.text(2), q.text(3), nullptr};
    // Departments are read before employees, so each employee's department name can point into
    // l.departments.
    e.bmname = find(l.departments, e.bmcode);
    l.employees.emplace(q.text(0), std::move(e));
  }
  return l;
}

std::vector<Line> lineView(sqlite3* db, const Lookups& lookups, const std::string& monthStart,
                           const std::string& nextMonth) {
  Statement q(db, kSql);
  // Parameters 1 and 2 are :monthStart and :nextMonth, in the order they appear in the statement.
  // SQLITE_TRANSIENT makes SQLite keep its own copy of each value.
  sqlite3_bind_text(q.stmt, 1, monthStart.data(), int(monthStart.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(q.stmt, 2, nextMonth.data(), int(nextMonth.size()), SQLITE_TRANSIENT);
  // jjdata: pid dt gzcode gxcode price rs xscode xs sl je opername; jjdata_d: pid wkcode tpcode bl je
  std::vector<Line> lines;
  while (q.step()) {
    Line l;
    l.pid = sqlite3_column_int64(q.stmt, 0);
    l.dt = q.text(1);
    l.gzcode = q.text(2);
    l.gxcode = q.text(3);
    l.price = q.number(4);
    l.rs = q.number(5);
    l.xscode = q.text(6);
    l.xs = q.number(7);
    l.sl = q.number(8);
    l.je = q.number(9);
    // Column 10 (opername) and column 11 (d.pid, which repeats m.pid) are skipped.
    l.wkcode = q.text(12);
    l.tpcode = q.text(13);
    l.bl = q.number(14);
    l.lineJe = q.number(15);
    l.gzname = find(lookups.trades, l.gzcode);
    l.gxname = l.gxcode.empty() ? nullptr : find(lookups.processes, l.gzcode + '\x1f' + l.gxcode);
    l.xsname = find(lookups.coefficients, l.xscode);
    l.tpname = find(lookups.positions, l.tpcode);
    l.employee = find(lookups.employees, l.wkcode);
    lines.push_back(std::move(l));
  }
  // Trimming the spare capacity makes the heap growth per line reflect the lines themselves.
  lines.shrink_to_fit();
  return lines;
}

std::string cellText(const Line& l, int column) {
  static const std::string empty;
  switch (column) {
    case 0: return l.dt;
    case 1: return orEmpty(l.gzname);
    case 2: return orEmpty(l.gxname);
    case 3: return number(l.price);
    case 4: return number(l.rs);
    case 5: return orEmpty(l.xsname);
    case 6: return cents(l.xs);
    case 7: return cents(l.sl);
    case 8: return cents(l.je);
    case 9: return l.wkcode;
    case 10: return l.employee ? l.employee->name : empty;
    case 11: return l.employee ? l.employee->sex : empty;
    case 12: return orEmpty(l.tpname);
    case 13: return cents(l.bl);
    case 14: return cents(l.lineJe);
    case 15: return l.employee ? orEmpty(l.employee->bmname) : empty;
  }
  // Any column outside 0 to 15 renders as empty text.
  return empty;
}

// The search starts at the cell after (row, column) and wraps around. With 3 lines there are 48
// cells, and starting from row 2, column 15 gives start 48, which wraps to cell 0. An empty vector
// returns false, and row and column change only on a match.
bool findNext(const std::vector<Line>& lines, const std::string& text, int& row, int& column) {
  const long long n = (long long)lines.size() * kColumns;
  const long long start = (long long)row * kColumns + column + 1;
  for (long long k = 0; k < n; ++k) {
    const long long at = (start + k) % n;
    const int r = int(at / kColumns), c = int(at % kColumns);
    if (containsIgnoringCase(cellText(lines[size_t(r)], c), text)) {
      row = r;
      column = c;
      return true;
    }
  }
  return false;
}

}  // namespace floor_lines
