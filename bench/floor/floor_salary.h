#pragma once
// The salary month written directly on SQLite: what the program's 调出 and
// 计算 do for the benchmark's workshop, with the benchmark's formulas coded by
// hand. The yardstick the program's figures are measured against.
#include <sqlite3.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace floor_salary {

// The benchmark's formulas as the program stores them (gzgs, in xh order).
// calculate() below evaluates exactly these, coded by hand.
struct FormulaText {
  const char* target;
  const char* gs;
  const char* con;
};
extern const std::vector<FormulaText> kFormulas;
// Items of the benchmark: f1..kItems, text items listed here.
constexpr int kItems = 50;
bool isTextItem(int item);

// Opens the database file for one thread (no mutexes), as the floor runs.
sqlite3* open(const std::string& path);
void close(sqlite3* db);

// One loaded month: the employee's fixed fields and one number per item
// (NaN-free; absent values flagged) per row, in sheet order.
struct Sheet {
  int year = 0, month = 0;
  std::vector<std::string> items;  // fname in item order
  std::vector<bool> textItem;
  struct Row {
    std::string bmcode, tpcode, bmname, tpname, wkcode, wkname, sex;
  };
  std::vector<Row> rows;
  std::vector<double> values;          // rows x items
  std::vector<unsigned char> present;  // rows x items; 0: empty (NULL)
  double& value(size_t row, size_t item) { return values[row * items.size() + item]; }
  bool has(size_t row, size_t item) const { return present[row * items.size() + item] != 0; }
};

// Prepares the month as the program does when it has no rows, reads its
// item list and its rows joined with the roster, and names each row's
// department and position.
Sheet load(sqlite3* db, int year, int month);

// The benchmark's formulas over every row, with the piece-work sums, the
// stored months and the withholding table each read with one query.
void calculate(sqlite3* db, Sheet& sheet);

// Replaces the month's stored rows by the sheet in one transaction.
void save(sqlite3* db, const Sheet& sheet);

// The month's stored rows, each as exact text (type and value), in employee
// order: what "identical stored rows" compares.
std::vector<std::string> storedRows(sqlite3* db, int year, int month);

// The two-decimal rule of the program: the decimal expansion cut to 18
// significant digits, halves away from zero.
double round2(double value);

}  // namespace floor_salary
