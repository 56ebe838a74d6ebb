// Install-time tool: creates the database of a small demo garment workshop
// (departments, positions, trades with processes and splits, a dozen
// employees, piece-work, salary items and formulas with social insurance and
// cumulative withholding of income tax, and three calculated months before
// the current one), so that a newcomer can walk through a month's pay at
// once. Never overwrites.
#include <QDate>

#include "app/DatabaseTool.h"
#include "common/MyFun.h"
#include "payroll/SalaryMonth.h"
#include "store/Schema.h"
#include "store/Store.h"

namespace {

void exec(Connection& db, const QString& sql, const QVariantList& values = {}) {
  Query q(&db);
  q.setSql(sql);
  for (int i = 0; i < values.size(); ++i) q.bind("p" + QString::number(i + 1), values[i]);
  q.exec();
}

struct Process {
  const char *trade, *code, *name, *unit;
  double price;
  int workers;
  QList<QPair<QString, double>> split;  // position, ratio
};

const QList<Process>& processes() {
  static const QList<Process> list = {
      {"01", "001", "裁衬衫", "件", 0.80, 1, {{"01", 1.0}}},
      {"01", "002", "裁裤子", "件", 0.60, 1, {{"01", 1.0}}},
      {"02", "001", "缝衬衫", "件", 2.50, 2, {{"02", 0.7}, {"03", 0.3}}},
      {"02", "002", "缝裤子", "件", 1.80, 1, {{"02", 1.0}}},
  };
  return list;
}

struct Employee {
  const char *code, *name, *dept, *sex, *position;
  int payType;
  // what the clerk keeps in the sheet from month to month
  double base, insuranceBase, fundRate, special;
  int sixtyThousand;
};

// 0012 leaves after the history months; 0013 joins in the current month.
const Employee kEmployees[] = {
    {"0001", "陈秀英", "01", "女", "01", 0, 0, 4500, 0.05, 1000, 0},
    {"0002", "刘建国", "01", "男", "01", 0, 0, 4500, 0.05, 2000, 0},
    {"0003", "赵敏", "01", "女", "04", 1, 6500, 6500, 0.07, 0, 0},
    {"0004", "孙丽", "01", "女", "01", 0, 0, 4500, 0.05, 0, 0},
    {"0005", "周红梅", "02", "女", "02", 0, 0, 4500, 0.05, 3000, 0},
    {"0006", "吴桂兰", "02", "女", "02", 0, 0, 4500, 0.05, 0, 0},
    {"0007", "郑小燕", "02", "女", "02", 0, 0, 4500, 0.05, 0, 1},
    {"0008", "王海", "02", "男", "03", 0, 0, 4500, 0.05, 1000, 0},
    {"0009", "冯淑珍", "02", "女", "03", 0, 0, 4500, 0.05, 0, 0},
    {"0010", "李强", "03", "男", "05", 1, 28000, 30000, 0.12, 3000, 0},
    {"0011", "何静", "02", "女", "02", 0, 0, 4500, 0.05, 2000, 0},
    {"0012", "马文", "02", "男", "02", 0, 0, 4500, 0.05, 0, 0},
    {"0013", "张伟", "02", "男", "02", 0, 0, 4500, 0.05, 0, 0},
};

// A working day's piece-work: one process, a base quantity and its workers
// with the positions they worked in. 0012 worked until last month, 0013
// from this month on.
struct Team {
  const char *trade, *process;
  int quantity;
  QList<QPair<QString, QString>> workers;  // employee, position
  enum When { Always, Before, Current } when = Always;
};

const QList<Team>& teams() {
  static const QList<Team> list = {
      {"01", "001", 380, {{"0001", "01"}}},
      {"01", "002", 320, {{"0002", "01"}}},
      {"01", "001", 250, {{"0004", "01"}}},
      {"02", "001", 110, {{"0005", "02"}, {"0008", "03"}}},
      {"02", "001", 100, {{"0006", "02"}, {"0008", "03"}}},
      {"02", "001", 105, {{"0007", "02"}, {"0009", "03"}}},
      {"02", "001", 90, {{"0012", "02"}, {"0009", "03"}}, Team::Before},
      {"02", "001", 80, {{"0013", "02"}, {"0009", "03"}}, Team::Current},
      {"02", "002", 210, {{"0011", "02"}}},
  };
  return list;
}

void fillReference(Connection& db) {
  exec(db, "update params set pvalue=:p1 where pid=8", {QStringLiteral("青禾制衣厂（演示）")});
  for (auto [code, name] : {std::pair{"01", "裁剪车间"}, {"02", "缝纫车间"}, {"03", "办公室"}})
    exec(db, "insert into depart values(:p1,:p2)", {code, QString::fromUtf8(name)});
  for (auto [code, name] :
       {std::pair{"01", "裁剪工"}, {"02", "车工"}, {"03", "整烫工"}, {"04", "质检员"}, {"05", "管理人员"}})
    exec(db, "insert into worker_tp values(:p1,:p2)", {code, QString::fromUtf8(name)});
  for (auto [code, name] : {std::pair{"01", "裁剪"}, {"02", "缝制"}})
    exec(db, "insert into jjgz values(:p1,:p2)", {code, QString::fromUtf8(name)});
  exec(db, "insert into jjxs values('01',:p1,1.2)", {QStringLiteral("加急")});
  exec(db, "insert into jjxs values('02',:p1,0.8)", {QStringLiteral("返工")});
  for (const Process& p : processes()) {
    exec(db, "insert into jjgx values(:p1,:p2,:p3,:p4,:p5,:p6)",
         {p.trade, p.code, QString::fromUtf8(p.name), QString::fromUtf8(p.unit), p.price, p.workers});
    for (const auto& s : p.split)
      exec(db, "insert into jjgx_d values(:p1,:p2,:p3,:p4,:p5)",
           {p.trade, p.code, s.first, s.second, MyFun::roundTo(4, p.price * s.second)});
  }
}

void addEmployees(Connection& db, const QDate& current) {
  for (const Employee& e : kEmployees) {
    const bool newcomer = QString(e.code) == "0013";
    exec(db,
         "insert into worker(wkcode,wkname,bmcode,sex,tpcode,indate,gztp,state,bankacc) "
         "values(:p1,:p2,:p3,:p4,:p5,:p6,:p7,0,:p8)",
         {e.code, QString::fromUtf8(e.name), e.dept, QString::fromUtf8(e.sex), e.position,
          newcomer ? current.toString("yyyy-MM-dd") : QString("2019-03-01"), e.payType,
          QString("62220200%1").arg(e.code)});
  }
}

// Salary items, each a row of gzxm and a column of gzdata, and the formulas:
// gross pay, the employee's social insurance and housing fund on a base
// clamped to the city's floor and cap (example figures), and income tax by
// cumulative withholding.
void addItemsAndFormulas(Connection& db) {
  struct Item {
    const char* name;
    int type, width;
  };
  const Item items[] = {
      {"基本工资", 0, 0},       {"计件工资", 0, 0},     {"全勤奖", 0, 0},         {"应发合计", 0, 0},
      {"社保基数", 0, 0},       {"养老保险", 0, 0},     {"医疗保险", 0, 0},       {"失业保险", 0, 0},
      {"公积金比例", 0, 0},     {"住房公积金", 0, 0},   {"社保公积金合计", 0, 0}, {"专项附加扣除", 0, 0},
      {"六万元扣除", 0, 0},     {"累计应纳税所得额", 0, 0}, {"本月个税", 0, 0},   {"其他扣款", 0, 0},
      {"实发工资", 0, 0},       {"备注", 1, 20},
  };
  int xh = 0;
  QStringList names;
  for (const Item& item : items) {
    ++xh;
    QString fname = "f" + QString::number(xh);
    names << QString::fromUtf8(item.name);
    exec(db, "insert into gzxm values(:p1,:p2,:p3,:p4,:p5)", {xh, fname, names.last(), item.type, item.width});
    db.execScript("alter table gzdata add " + fname +
                  (item.type == 0 ? QString(" float default 0") : " varchar(" + QString::number(item.width) + ")"));
  }
  const QString base = "MAX(MIN(f5,22500),4500)";
  struct Formula {
    QString target, formula, condition;
  };
  const Formula formulas[] = {
      {"f2", "JJe", "GZTP=0"},
      {"f3", "IIF(JSl>=5000,200,0)", ""},
      {"f4", "f1+f2+f3", ""},
      {"f6", "ROUND(" + base + "*0.08,2)", ""},
      {"f7", "ROUND(" + base + "*0.02,2)", ""},
      {"f8", "ROUND(" + base + "*0.005,2)", ""},
      {"f10", "ROUND(" + base + "*f9,2)", ""},
      {"f11", "f6+f7+f8+f10", ""},
      {"f14", "YTD(f4)+f4-YTD(f11)-f11-YTD(f12)-f12-IIF(f13=1,60000,5000*MONTHS())", ""},
      {"f15", "MAX(TAX(f14)-YTD(f15),0)", ""},
      {"f17", "f4-f11-f15-f16", ""},
  };
  // descriptions as the formula dialog writes them: the first occurrence of
  // each item name, the highest number first
  auto describe = [&names](QString text) {
    for (int i = names.size(); i >= 1; --i) text = MyFun::replaceFirst(text, "f" + QString::number(i), names[i - 1]);
    text = MyFun::replaceFirst(text, "JJe", QStringLiteral("计件金额"));
    text = MyFun::replaceFirst(text, "JSl", QStringLiteral("计件数量"));
    return MyFun::replaceFirst(text, "GZTP", QStringLiteral("工资类型"));
  };
  int n = 0;
  for (const Formula& f : formulas)
    exec(db, "insert into gzgs values(:p1,:p2,:p3,:p4,:p5,:p6)",
         {++n, f.target, f.formula, describe(f.formula), f.condition, describe(f.condition)});
}

// A month of piece-work: every team on every day but Sunday, the quantity
// varying a little from day to day, some days urgent or reworked.
void addPieceWork(Connection& db, const QDate& month, bool current, int& pid) {
  for (QDate day = month; day.month() == month.month(); day = day.addDays(1)) {
    if (day.dayOfWeek() == 7) continue;
    int t = 0;
    for (const Team& team : teams()) {
      ++t;
      if (team.when == (current ? Team::Before : Team::Current)) continue;
      const Process* p = nullptr;
      for (const Process& candidate : processes())
        if (QString(candidate.trade) == team.trade && QString(candidate.code) == team.process) p = &candidate;
      const int variation = (day.day() * 7 + t * 13 + month.month() * 5) % 21 - 10;
      const double quantity = team.quantity + variation;
      const QString coefficient = (day.day() + t) % 11 == 0 ? "01" : (day.day() + t) % 17 == 0 ? "02" : "";
      const double factor = coefficient == "01" ? 1.2 : coefficient == "02" ? 0.8 : 0;
      const double amount = MyFun::roundTo(2, p->price * quantity * (coefficient.isEmpty() ? 1 : factor));
      ++pid;
      exec(db,
           "insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xscode,xs,sl,je,opername) "
           "values(:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,'admin')",
           {pid, day.toString("yyyy-MM-dd"), team.trade, team.process, p->price, p->workers,
            coefficient.isEmpty() ? QVariant() : QVariant(coefficient), factor, quantity, amount});
      for (const auto& line : team.workers) {
        double ratio = 0;
        for (const auto& s : p->split)
          if (s.first == line.second) ratio = s.second;
        exec(db, "insert into jjdata_d values(:p1,:p2,:p3,:p4,:p5)",
             {pid, line.first, line.second, ratio, MyFun::roundTo(2, amount * ratio)});
      }
    }
  }
}

// The values the clerk keeps in each row: typed once, carried over since.
void typeInputs(Connection& db, const QDate& month) {
  for (const Employee& e : kEmployees)
    exec(db,
         "update gzdata set f1=:p1,f5=:p2,f9=:p3,f12=:p4,f13=:p5 where xyear=:p6 and xmonth=:p7 and wkcode=:p8",
         {e.base, e.insuranceBase, e.fundRate, e.special, e.sixtyThousand, month.year(), month.month(), e.code});
}

// As "结转下月" does: the current month starts from the last one's rows.
void carryOver(Connection& db, const QDate& from, const QDate& to) {
  Query q(&db);
  q.open("select * from gzdata where 1=0");
  QStringList columns = q.fieldNames().mid(2);
  exec(db,
       "insert into gzdata(xyear,xmonth," + columns.join(',') + ") select :p1,:p2," + columns.join(',') +
           " from gzdata where xyear=:p3 and xmonth=:p4",
       {to.year(), to.month(), from.year(), from.month()});
}

void fill(Connection& db, const QDate& today) {
  const QDate current(today.year(), today.month(), 1);
  {
    Transaction t(db);
    fillReference(db);
    addEmployees(db, current);
    addItemsAndFormulas(db);
    int pid = 0;
    for (int back = 3; back >= 0; --back) addPieceWork(db, current.addMonths(-back), back == 0, pid);
    t.commit();
  }

  // Three months before the current one, each prepared, typed and calculated
  // in turn; the newcomer was not yet employed.
  exec(db, "update worker set state=1 where wkcode='0013'");
  for (int back = 3; back >= 1; --back) {
    const QDate month = current.addMonths(-back);
    SalaryMonth::prepare(db, month.year(), month.month());
    {
      Transaction t(db);
      typeInputs(db, month);
      t.commit();
    }
    SalaryMonth::recalculate(db, month.year(), month.month());
  }
  // 马文 left at the end of last month and 张伟 joined: the carried-over month
  // still has the one and lacks the other until "更新人员".
  exec(db, "update worker set state=1 where wkcode='0012'");
  exec(db, "update worker set state=0 where wkcode='0013'");
  carryOver(db, current.addMonths(-1), current);
  SalaryMonth::recalculate(db, current.year(), current.month());
}

}  // namespace

int main(int argc, char** argv) {
  return runDatabaseTool(argc, argv, [](Connection& db) { fill(db, QDate::currentDate()); });
}
