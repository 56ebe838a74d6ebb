#include <gtest/gtest.h>

#include "TestEnv.h"
#include "store/PieceworkMonth.h"
#include "store/Schema.h"
#include "store/Store.h"

namespace {

const char* const kRange = " m.dt>=:monthStart and m.dt<:nextMonth";

struct MonthlyStatement {
  const char* name;
  QString sql;
};

// The month's statements as the program runs them.
QVector<MonthlyStatement> monthlyStatements() {
  using namespace PieceworkMonth;
  return {{"employee sums", kEmployeeSums},
          {"one employee's sum", kEmployeeSum},
          {"record view", QString(kRecords) + kRecordOrder},
          {"line view", QString(kLines) + kLineOrder}};
}

QStringList planOf(Connection& db, const QString& sql) {
  Query q(&db);
  q.setSql("explain query plan " + sql);
  q.bind("monthStart", "2012-02-01").bind("nextMonth", "2012-03-01").bind("wkcode", "0001");
  q.open();
  QStringList plan;
  for (const QVector<QVariant>& row : q.rows()) plan << row.last().toString();
  return plan;
}

QStringList rowsOf(Connection& db, const QString& sql, const QVector<std::pair<QString, QVariant>>& values) {
  Query q(&db);
  q.setSql(sql);
  for (const auto& v : values) q.bind(v.first, v.second);
  q.open();
  QStringList out;
  for (const QVector<QVariant>& row : q.rows()) {
    QStringList cells;
    for (const QVariant& v : row) cells << v.toString();
    out << cells.join('|');
  }
  return out;
}

// Records on the days at the edges of months and years, two lines each.
void fillEdges(TestProgram& p) {
  const char* days[] = {"2011-11-30", "2011-12-01", "2011-12-31", "2012-01-01", "2012-01-31", "2012-02-01",
                        "2012-02-28", "2012-02-29", "2012-03-01", "2013-02-28", "2013-03-01", "2013-12-31"};
  p.exec("insert into jjgz values('01','车工')");
  p.exec("insert into jjgx(gzcode,gxcode,gxname) values('01','001','车削')");
  int pid = 0;
  for (const char* day : days) {
    ++pid;
    p.exec("insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xs,sl,je) values(:p1,:p2,'01','001',1.5,2,1,:p3,:p4)",
           {pid, day, pid, 1.5 * pid});
    p.exec("insert into jjdata_d(pid,wkcode,tpcode,bl,je) values(:p1,'0001','01',0.5,:p2)", {pid, 0.75 * pid});
    p.exec("insert into jjdata_d(pid,wkcode,tpcode,bl,je) values(:p1,:p2,'01',0.5,:p3)",
           {pid, pid % 2 ? "0002" : "0003", 0.75 * pid});
  }
}

}  // namespace

// Each statement gives for a month exactly the rows that year(dt) and
// month(dt) give, on the first and last days, across the year's end and on
// the leap day.
TEST(PieceworkMonth, DateRangeGivesTheRowsOfYearAndMonth) {
  TestProgram p;
  fillEdges(p);
  const std::pair<int, int> months[] = {{2011, 11}, {2011, 12}, {2012, 1}, {2012, 2}, {2012, 3},
                                        {2013, 2},  {2013, 12}, {2014, 1}};
  for (const MonthlyStatement& s : monthlyStatements()) {
    QString byParts = s.sql;
    byParts.replace(kRange, " year(m.dt)=:xyear and month(m.dt)=:xmonth");
    ASSERT_NE(byParts, s.sql) << s.name;
    for (const auto& [year, month] : months) {
      SCOPED_TRACE(QString("%1 %2-%3").arg(s.name).arg(year).arg(month).toStdString());
      const QStringList expected = rowsOf(p.db(), byParts, {{"xyear", year}, {"xmonth", month}, {"wkcode", "0001"}});
      const QStringList got = rowsOf(p.db(), s.sql,
                                     {{"monthStart", PieceworkMonth::monthStart(year, month)},
                                      {"nextMonth", PieceworkMonth::nextMonth(year, month)},
                                      {"wkcode", "0001"}});
      EXPECT_EQ(got, expected);
    }
  }
  // the fixture has rows where it matters: February 2012 has its leap day
  EXPECT_EQ(rowsOf(p.db(), QString(PieceworkMonth::kRecords) + PieceworkMonth::kRecordOrder,
                   {{"monthStart", "2012-02-01"}, {"nextMonth", "2012-03-01"}})
                .size(),
            3);
  EXPECT_EQ(PieceworkMonth::nextMonth(2011, 12), "2012-01-01");
  EXPECT_EQ(PieceworkMonth::monthStart(2012, 2), "2012-02-01");
}

// No statement of a month reads the piece-work tables from end to end.
TEST(PieceworkMonth, EveryMonthlyStatementSearchesAnIndex) {
  TestProgram p;
  fillEdges(p);
  for (const MonthlyStatement& s : monthlyStatements()) {
    SCOPED_TRACE(s.name);
    const QStringList plan = planOf(p.db(), s.sql);
    int searches = 0;
    for (const QString& step : plan) {
      EXPECT_FALSE(step.startsWith("SCAN")) << plan.join('\n').toStdString();
      if (step.startsWith("SEARCH") && step.contains("USING")) ++searches;
    }
    EXPECT_EQ(searches, s.sql.contains("jjdata_d") ? 2 : 1) << plan.join('\n').toStdString();
  }
}

// A database made before the month was read by range gets the indexes that
// serve it when the program opens it; the sums are read from them alone.
TEST(PieceworkMonth, OlderDatabaseGetsTheMonthIndexes) {
  TestProgram p;
  fillEdges(p);
  p.db().execScript(
      "drop index jjdata_month; drop index jjdata_d_record;"
      "create index jjdata_dt on jjdata(dt); create index jjdata_d_pid on jjdata_d(pid);");
  Schema::upgrade(p.db());
  EXPECT_EQ(p.rows("select name from sqlite_master where type='index' and name like 'jjdata%' order by name"),
            (QStringList{"jjdata_d_record", "jjdata_d_worker", "jjdata_month", "jjdata_process"}));
  EXPECT_EQ(planOf(p.db(), PieceworkMonth::kEmployeeSums),
            (QStringList{"SEARCH m USING COVERING INDEX jjdata_month (dt>? AND dt<?)",
                         "SEARCH d USING COVERING INDEX jjdata_d_record (pid=?)", "USE TEMP B-TREE FOR GROUP BY"}));
  Schema::upgrade(p.db());  // once is enough; again changes nothing
  EXPECT_EQ(p.scalar("select count(*) from sqlite_master where type='index' and name like 'jjdata%'").toInt(), 4);
}
