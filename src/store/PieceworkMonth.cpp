/*
 * Holds the texts of the month statements and the two date bounds bound into them. monthStart and
 * nextMonth format the first day of the month and of the following month, and bindMonth binds both
 * to a query.
 */
#include "store/PieceworkMonth.h"

#include <QDate>

#include "store/Store.h"

namespace PieceworkMonth {

// Spliced into each statement below by string-literal joining. It is undefined after use so the
// name does not reach other code.
#define QH_MONTH_RANGE " m.dt>=:monthStart and m.dt<:nextMonth"

const char* const kEmployeeSums =
    "select d.wkcode,sum(d.je),sum(m.sl) from jjdata m,jjdata_d d"
    " where m.pid=d.pid and" QH_MONTH_RANGE " group by d.wkcode";
const char* const kEmployeeSum =
    "select sum(d.je),sum(m.sl) from jjdata m,jjdata_d d"
    " where m.pid=d.pid and" QH_MONTH_RANGE " and d.wkcode=:wkcode";
const char* const kRecords = "select * from jjdata m where" QH_MONTH_RANGE;
const char* const kLines = "select * from jjdata m,jjdata_d d where m.pid=d.pid and" QH_MONTH_RANGE;
const char* const kRecordOrder = " order by m.dt,m.pid";
const char* const kLineOrder = " order by m.dt,d.pid,d.wkcode";

#undef QH_MONTH_RANGE

QString monthStart(int year, int month) { return QDate(year, month, 1).toString("yyyy-MM-dd"); }

// addMonths carries the year, so month 12 gives the first day of month 1 of the following year.
QString nextMonth(int year, int month) { return QDate(year, month, 1).addMonths(1).toString("yyyy-MM-dd"); }

void bindMonth(Query& q, int year, int month) {
  q.bind("monthStart", monthStart(year, month)).bind("nextMonth", nextMonth(year, month));
}

}  // namespace PieceworkMonth
