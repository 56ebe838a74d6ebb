#pragma once
// The piece-work line view of one month written directly on SQLite: the
// list's statement, each line's names looked up, the lines held in a plain
// vector; and the grid's find-next over them. The yardstick of the line view.
#include <sqlite3.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace floor_lines {

// The list's line view statement, with the month bound as :monthStart and
// :nextMonth (the benchmark checks it is the program's text).
extern const char* const kSql;

struct Employee {
  std::string name, bmcode, sex;
  const std::string* bmname = nullptr;
};

// The code tables, read once when the list opens.
struct Lookups {
  std::unordered_map<std::string, std::string> trades, processes, coefficients, departments, positions;
  std::unordered_map<std::string, Employee> employees;
};
Lookups readLookups(sqlite3* db);

// One line with its record; names point into the lookups (null: none).
struct Line {
  long long pid = 0;
  std::string dt, gzcode, gxcode, xscode, wkcode, tpcode;
  double price = 0, rs = 0, xs = 0, sl = 0, je = 0, bl = 0, lineJe = 0;
  const std::string *gzname = nullptr, *gxname = nullptr, *xsname = nullptr, *tpname = nullptr;
  const Employee* employee = nullptr;
};
std::vector<Line> lineView(sqlite3* db, const Lookups& lookups, const std::string& monthStart,
                           const std::string& nextMonth);

// The grid's cells as shown (the line view's visible columns in order).
constexpr int kColumns = 16;
std::string cellText(const Line& line, int column);
// The first cell after (row, column), row by row and going round once, whose
// text contains the text, ASCII letters in either case; false when none.
bool findNext(const std::vector<Line>& lines, const std::string& text, int& row, int& column);

}  // namespace floor_lines
