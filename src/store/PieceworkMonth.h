#pragma once
#include <QString>

class Query;

// The statements that read one month of piece-work. A month is the range of
// record dates from its first day up to the first day of the next, bound as
// :monthStart and :nextMonth, so that the date index serves it (year(dt) and
// month(dt) would read every record ever made). The salary sheet, the
// piece-work list and the test of their query plans use these texts.
namespace PieceworkMonth {

// Each employee's piece-work of the month: wkcode, sum of line amounts,
// sum of quantities.
extern const char* const kEmployeeSums;
// The same for one employee, bound as :wkcode: sum of line amounts, sum of
// quantities.
extern const char* const kEmployeeSum;
// The list's views of the month: every record (jjdata m), or every line with
// its record (jjdata m, jjdata_d d). Further conditions are added with "and";
// the order comes last.
extern const char* const kRecords;
extern const char* const kLines;
extern const char* const kRecordOrder;
extern const char* const kLineOrder;

// "yyyy-MM-dd" of the month's first day, and of the next month's.
QString monthStart(int year, int month);
QString nextMonth(int year, int month);
// Binds :monthStart and :nextMonth.
void bindMonth(Query& q, int year, int month);

}  // namespace PieceworkMonth
