/*
 * Checks the store layer against a fresh test database: opening, the rows a new database ships
 * with, upgrades of older databases, password hashing, parameter binding and naming, join column
 * names, transactions, enforced references and the DBFun helpers. It also checks that rows read
 * while stepping match rows held by open(). Each test builds its own TestProgram, so nothing
 * carries from one test to the next. DBFun calls see the rows that p.exec writes, which lets each
 * case seed data and read the helper's answer straight back.
 */
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "app/MainDM.h"
#include "app/Session.h"
#include "store/DBFun.h"
#include "store/Password.h"
#include "store/Schema.h"
#include "store/Store.h"
#include "store/Permission.h"

TEST(Store, MissingDatabaseIsNotCreated) {
  // With false no database file is made, so opening the path must throw and must not create the
  // file as a side effect.
  TestProgram p(false);
  Connection c;
  EXPECT_THROW(c.open(p.databasePath()), StoreError);
  EXPECT_FALSE(QFile::exists(p.databasePath()));
}

TEST(Store, ShippedRows) {
  TestProgram p;
  EXPECT_EQ(p.rows("select operno, opername from operator"), QStringList{"01|admin"});
  EXPECT_EQ(p.scalar("select count(*) from roles where flag=0").toInt(), 23);
  // Pids 101 to 107 form the withholding table: each holds an upper limit, a rate and a quick
  // deduction. The top level, 107, has no upper limit.
  EXPECT_EQ(p.rows("select pid, pvalue from params order by pid"),
            (QStringList{"1|2", "2|2", "3|2", "4|3", "5|2", "6|4", "7|1", "8|", "101|36000,0.03,0",
                         "102|144000,0.1,2520", "103|300000,0.2,16920", "104|420000,0.25,31920",
                         "105|660000,0.3,52920", "106|960000,0.35,85920", "107|,0.45,181920"}));
  EXPECT_EQ(p.scalar("select pdesc from params where pid=101").toString(), "个税税率表第1级(上限,税率,速算扣除数)");
  QString pwd = p.scalar("select pwd from operator").toString();
  EXPECT_TRUE(pwd.startsWith("$argon2"));
  // The shipped admin password is an argon2 hash of the empty text.
  EXPECT_TRUE(Password::verify("", pwd));
}

// A database made before the withholding table existed gets it; a table the
// installation has edited is left alone.
TEST(Store, UpgradeAddsTheWithholdingTableToAnOlderDatabase) {
  TestProgram p;
  const QStringList shipped = p.rows("select * from params order by pid");
  // Remove the whole withholding table and edit pid 8. The upgrade must restore exactly the
  // shipped table rows while keeping the edited company name.
  p.exec("delete from params where pid>100");
  p.exec("update params set pvalue='某厂' where pid=8");
  Schema::upgrade(p.db());
  EXPECT_EQ(p.scalar("select pvalue from params where pid=8").toString(), "某厂");
  // With pid 8 set back, the whole table matches the shipped rows, proving the upgrade added
  // nothing else.
  p.exec("update params set pvalue='' where pid=8");
  EXPECT_EQ(p.rows("select * from params order by pid"), shipped);

  p.exec("delete from params where pid>101");
  // A single remaining, edited table row counts as the installation's own table, so the upgrade
  // adds no other levels.
  p.exec("update params set pvalue=',0.2,0' where pid=101");
  Schema::upgrade(p.db());
  EXPECT_EQ(p.rows("select pid,pvalue from params where pid>100"), QStringList{"101|,0.2,0"});
}

TEST(Store, OpeningAnOlderDatabaseAddsTheWithholdingTable) {
  TestProgram p;
  const QStringList shipped = p.rows("select * from params order by pid");
  p.exec("delete from params where pid>100");
  // Connecting through the main data module runs the same upgrade that Schema::upgrade does.
  ASSERT_TRUE(dmMain()->connect());
  EXPECT_EQ(p.rows("select * from params order by pid"), shipped);
}

TEST(Store, UpgradeLeavesAReadOnlyDatabaseAsItIs) {
  TestProgram p;
  p.exec("delete from params where pid>100");
  dmMain()->conZt.close();
  Connection c;
  c.open(p.databasePath());
  // A query_only connection refuses writes; the upgrade must not throw and must leave the table
  // empty.
  c.execScript("pragma query_only=1");
  EXPECT_NO_THROW(Schema::upgrade(c));
  c.execScript("pragma query_only=0");
  Query q(&c);
  q.open("select count(*) from params where pid>100");
  EXPECT_EQ(q.field(0).asInteger(), 0);
}

TEST(Store, PasswordMatchesExactly) {
  QString h = Password::hash("Secret 1");
  EXPECT_TRUE(Password::verify("Secret 1", h));
  EXPECT_FALSE(Password::verify("secret 1", h));
  EXPECT_FALSE(Password::verify("Secret1", h));
  // Anything not in hash form never verifies, even if it equals the password.
  EXPECT_FALSE(Password::verify("Secret 1", "Secret 1"));  // a clear text is never a match
}

TEST(Store, TypedQuoteIsPlainText) {
  TestProgram p;
  Query q(&p.db());
  q.setSql("insert into jjgz(gzcode,gzname) values(:c,:n)");
  q.bind("c", "0'1").bind("n", "x' or '1'='1");
  q.exec();
  EXPECT_TRUE(p.rows("select gzname from jjgz where gzcode=:p1", {"0'1"}) == QStringList{"x' or '1'='1"});
  // Quotes travel as bound data: the stored name keeps them, and the lookup matches nothing.
  EXPECT_EQ(DBFun::processExists("0'1", "' or ''='"), false);
}

TEST(Store, JoinColumnsCarryTheirAlias) {
  TestProgram p;
  p.exec("insert into jjgz values('01','裁剪')");
  p.exec("insert into jjgx(gzcode,gxcode,gxname,price,rs) values('01','001','裁片',1.5,1)");
  p.exec("insert into jjdata(pid,dt,gzcode,gxcode,price,rs,xs,sl,je,opername) "
         "values(7,'2010-04-03','01','001',1.5,1,0,10,15,'admin')");
  p.exec("insert into jjdata_d(pid,wkcode,tpcode,bl,je) values(7,'0001','',1,15)");
  Query q(&p.db());
  q.open("select * from jjdata m, jjdata_d d where m.pid=d.pid and year(m.dt)=2010 and month(m.dt)=4");
  ASSERT_EQ(q.recordCount(), 1);
  EXPECT_EQ(q.integer("m.pid"), 7);
  EXPECT_EQ(q.num("d.je"), 15);
  EXPECT_EQ(q.num("m.je"), 15);
  // A column name that occurs in only one table keeps its bare name; one that occurs in both is
  // known only as alias.name, so bare pid is not found.
  EXPECT_EQ(q.str("wkcode"), "0001");  // occurs once: bare name
  EXPECT_EQ(q.fieldIndex("pid"), -1);
  q.open("select * from jjdata a left join jjdata_d as b on a.pid=b.pid");
  // Aliases given with as, and aliases in a left join, name the columns the same way.
  EXPECT_GE(q.fieldIndex("a.pid"), 0);
  EXPECT_GE(q.fieldIndex("b.pid"), 0);
}

TEST(Store, TransactionRollsBackOnError) {
  TestProgram p;
  try {
    // The Transaction leaves scope without commit when the second insert throws, so the first
    // insert is undone.
    Transaction t(p.db());
    p.exec("insert into jjgz values('01','a')");
    p.exec("insert into jjgz values('01','b')");  // duplicate key
    t.commit();
  } catch (const StoreError& e) {
    EXPECT_FALSE(QString(e.what()).isEmpty());
  }
  EXPECT_EQ(p.scalar("select count(*) from jjgz").toInt(), 0);
  EXPECT_FALSE(p.db().inTransaction());
}

// Each reference the store must enforce refuses the delete of the referred row.
TEST(Store, EnforcedReferencesRefuseDeletes) {
  TestProgram p;
  p.exec("insert into operator(operno,opername,pwd) values('02','张三','')");
  p.exec("insert into jjgz values('01','裁剪')");
  p.exec("insert into jjxs values('01','加急',1.2)");
  p.exec("insert into worker_tp values('01','车工')");
  p.exec("insert into depart values('01','一车间')");
  p.exec("insert into jjgx(gzcode,gxcode,gxname) values('01','001','裁片')");
  p.exec("insert into jjgx_d(gzcode,gxcode,tpcode,bl,price) values('01','001','01',1,1)");
  p.exec("insert into worker(wkcode,wkname,bmcode,tpcode) values('0001','李四','01','01')");
  p.exec("insert into jjdata(pid,dt,gzcode,gxcode,xscode,opername) values(1,'2010-04-01','01','001','01','张三')");
  p.exec("insert into jjdata_d(pid,wkcode,tpcode,bl,je) values(1,'0001','',1,0)");  // empty position accepted
  p.exec("insert into rolelist values('张三',1001)");
  p.exec("insert into gzxm values(1,'f1','基本工资',0,0)");
  p.exec("insert into gzxm_m values(2010,4,1,'f1','基本工资',0,0)");

  // Each delete below is refused because one of the rows inserted above still refers to the row
  // being deleted.
  const char* deletes[] = {
      "delete from jjgz where gzcode='01'",       "delete from worker_tp where tpcode='01'",
      "delete from depart where bmcode='01'",     "delete from jjgx where gzcode='01'",
      "delete from jjxs where xscode='01'",       "delete from operator where operno='02'",
      "delete from gzxm where xh=1",
  };
  for (const char* sql : deletes) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(p.exec(sql), StoreError);
  }
  // a record's lines go with it
  p.exec("delete from jjdata where pid=1");
  EXPECT_EQ(p.scalar("select count(*) from jjdata_d").toInt(), 0);
}

TEST(Store, OperatorNamesAreUniqueWhateverTheCase) {
  TestProgram p;
  // The shipped operator is admin; Admin differs only in case and is refused.
  EXPECT_THROW(p.exec("insert into operator(operno,opername,pwd) values('02','Admin','')"), StoreError);
}

TEST(Store, YearAndMonthFunctions) {
  TestProgram p;
  EXPECT_EQ(p.scalar("select year('2010-04-15')").toInt(), 2010);
  EXPECT_EQ(p.scalar("select month('2010-04-15')").toInt(), 4);
  EXPECT_TRUE(p.scalar("select month(null)").isNull());
}

TEST(DBFun, NextCodes) {
  TestProgram p;
  struct Case {
    QStringList codes;
    QString width;
    // Pid 1 holds the width. The next code is the greatest code compared as text, plus one, padded
    // with zeros to the width and never cut short. For 1, 9, 10 the greatest text is 9, giving 10.
    // For A01 and 05 it is A01, which is no number, so counting starts at 01. The largest 64-bit
    // value cannot be followed, so the result is empty.
    QString expected;
  } cases[] = {
      {{}, "3", "001"},
      {{"0099"}, "2", "100"},
      {{"0099"}, "3", "100"},
      {{"A01", "05"}, "2", "01"},
      {{"1", "9", "10"}, "0", "10"},
      {{"7"}, " 3 ", "008"},
      {{"1234"}, "3", "1235"},
      {{"9223372036854775806"}, "3", "9223372036854775807"},
      {{"9223372036854775807"}, "3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    // Codes are cleared before each case, so the cases do not mix.
    p.exec("delete from jjgz");
    for (const QString& code : c.codes) p.exec("insert into jjgz values(:p1,'x')", {code});
    p.exec("update params set pvalue=:p1 where pid=1", {c.width});
    EXPECT_EQ(DBFun::nextCode("jjgz", "gzcode", 1), c.expected);
  }
  p.exec("update params set pvalue='x' where pid=1");
  // A width that is no number makes nextCode throw.
  EXPECT_ANY_THROW(DBFun::nextCode("jjgz", "gzcode", 1));
}

TEST(DBFun, ProcessCodesCountPerTrade) {
  TestProgram p;
  p.exec("insert into jjgz values('01','a')");
  p.exec("insert into jjgz values('02','b')");
  p.exec("insert into jjgx(gzcode,gxcode) values('01','004')");
  // Process codes are counted within their own trade: trade 02 has none, so it starts at 001.
  EXPECT_EQ(DBFun::nextProcessCode("01"), "005");
  EXPECT_EQ(DBFun::nextProcessCode("02"), "001");
}

TEST(DBFun, DefaultPeriod) {
  TestProgram p;
  int y = 0, m = 0;
  p.login("admin", "01", "2010-07-21");
  // With no salary months stored, the period is the login date's month.
  DBFun::defaultPeriod(y, m);
  EXPECT_EQ(y * 100 + m, 201007);
  p.exec("insert into gzdata(xyear,xmonth,wkcode) values(2009,12,'1')");
  p.exec("insert into gzdata(xyear,xmonth,wkcode) values(2010,1,'1')");
  DBFun::defaultPeriod(y, m);
  // Once salary months exist, the latest of them is chosen, even though the login date is later.
  EXPECT_EQ(y * 100 + m, 201001);
  EXPECT_TRUE(DBFun::monthHasSalary(2009, 12));
  DBFun::deleteMonth(2009, 12);
  EXPECT_FALSE(DBFun::monthHasSalary(2009, 12));
}

TEST(DBFun, FieldAndRecordNumbers) {
  TestProgram p;
  EXPECT_EQ(DBFun::nextFieldNumber(), 1);
  EXPECT_EQ(DBFun::nextFormulaNumber(), 1);
  EXPECT_EQ(DBFun::nextRecordNumber(), 1);
  p.exec("alter table gzdata add f7 float default 0");
  // The next field number follows the highest numbered f column in gzdata: adding f7 gives 8, and
  // dropping it gives 1 again.
  EXPECT_EQ(DBFun::nextFieldNumber(), 8);
  p.exec("alter table gzdata drop f7");
  EXPECT_EQ(DBFun::nextFieldNumber(), 1);
}

TEST(DBFun, LookupsAndPermissions) {
  TestProgram p;
  p.exec("insert into depart values('01','一车间')");
  p.exec("insert into worker_tp values('03','车工')");
  p.exec("insert into worker(wkcode,wkname,bmcode,tpcode) values('0001','李四','01','03')");
  p.exec("insert into worker(wkcode,wkname,bmcode) values('0002','王五','01')");
  EXPECT_EQ(DBFun::workerPosition("0001"), "[03]车工");
  EXPECT_EQ(DBFun::workerPosition("0002"), "");
  // A worker without a position and an unknown worker both give empty text.
  EXPECT_EQ(DBFun::workerPosition("9999"), "");
  EXPECT_FALSE(DBFun::workerInUse("0001"));
  p.exec("insert into gzdata(xyear,xmonth,wkcode) values(2010,4,'0001')");
  EXPECT_TRUE(DBFun::workerInUse("0001"));

  p.exec("insert into operator(operno,opername,pwd) values('02','张三','')");
  p.exec("insert into rolelist values('张三',1301)");
  p.login("张三", "02");
  EXPECT_TRUE(DBFun::hasPermission(Permission::Payslips));
  EXPECT_FALSE(DBFun::hasPermission(Permission::PaymentSheet));
  // Logging in as ADMIN, in another case than the shipped admin, still grants a permission the
  // operator 张三 lacks.
  p.login("ADMIN");
  EXPECT_TRUE(DBFun::hasPermission(Permission::PaymentSheet));
}

// One statement run for many rows: positions and names bind the same
// parameters, a name binds every position it stands for (in any case), and
// values stay bound from one run to the next.
TEST(Store, StatementReusedWithPositionsAndNames) {
  TestProgram p;
  Query q(&p.db());
  q.setSql("insert into jjgz(gzcode,gzname) values(?,:name)");
  for (int i = 1; i <= 3; ++i) {
    q.bind(1, QString::number(i));
    // The third run binds only position 1, so its name stays 工种2 from the second run.
    if (i < 3) q.bind("NAME", QStringLiteral("工种%1").arg(i));
    EXPECT_EQ(q.exec(), 1);
  }
  EXPECT_EQ(p.rows("select gzcode||gzname from jjgz order by gzcode"),
            (QStringList{"1工种1", "2工种2", "3工种2"}));

  q.setSql("select count(*) from jjgz where gzcode>=:lo and gzname<>:name and gzcode<=:LO");
  // The name lo binds both :lo and :LO to 2, leaving 2工种2 as the only row from 2 to 2 whose name
  // is not 工种1.
  q.bind(":lo", "2").bind("name", QStringLiteral("工种1"));
  q.open();
  EXPECT_EQ(q.field(0).asInteger(), 1);
  // Position 1 is :lo alone, so the range becomes 1 to 2 and 1工种1 is still excluded by its name.
  q.bind(1, "1");
  q.open();
  EXPECT_EQ(q.field(0).asInteger(), 1);  // :LO is a parameter of its own, still "2"

  q.setSql("select :a + :b");
  q.bind("a", 1);
  // :b is still unbound, so open throws. Binding position 2 supplies it, while :a keeps the 1
  // bound earlier.
  EXPECT_THROW(q.open(), StoreError);
  q.bind(2, 2);
  q.open();
  EXPECT_EQ(q.field(0).asInteger(), 3);
}

// A statement's rows handed over as SQLite steps to them read exactly as the
// rows open() holds: whole numbers to the last digit, doubles, text, bytes and
// NULL, each also as str/num/integer read them.
TEST(Store, SteppedRowsReadAsHeldRows) {
  TestProgram p;
  const QString sql = QStringLiteral(
      "select 9223372036854775807, -9223372036854775807 - 1, 0.1, 1e300, '工资', '', null, x'00ff41', "
      "'12.5', 3 union all select 1, 2, 3, 4, '5', '6', null, x'', '7', 8.25");
  Query held(&p.db());
  held.open(sql);
  ASSERT_EQ(held.recordCount(), 2);

  // a number read, or the refusal of text that is none
  auto outcome = [](auto read) {
    try {
      return QVariant(read()).toString();
    } catch (const StoreError&) {
      return QStringLiteral("refused");
    }
  };
  Query stepped(&p.db());
  stepped.setSql(sql);
  int row = 0;
  // The callback receives each row as SQLite steps to it, and is compared cell by cell with the
  // same row held by the first query.
  stepped.open([&](const StepRow& r) {
    EXPECT_EQ(stepped.fieldCount(), 10);  // the columns are known from the first row on
    for (int c = 0; c < stepped.fieldCount(); ++c) {
      const QVariant want = held.rows()[row][c];
      SCOPED_TRACE(QString("row %1 column %2").arg(row).arg(c).toStdString());
      EXPECT_EQ(r.value(c).typeId(), want.typeId());
      EXPECT_EQ(r.value(c), want);
      EXPECT_EQ(r.isNull(c), want.isNull());
      EXPECT_EQ(r.str(c), FieldValue(want).asString());
      EXPECT_EQ(outcome([&] { return r.num(c); }), outcome([&] { return FieldValue(want).asFloat(); }));
      EXPECT_EQ(outcome([&] { return r.integer(c); }), outcome([&] { return FieldValue(want).asInteger(); }));
      double number = -1;
      // readNumber succeeds only for integer and double cells; text such as '12.5' fails and
      // leaves the number at -1.
      const bool isNumber = want.typeId() == QMetaType::LongLong || want.typeId() == QMetaType::Double;
      EXPECT_EQ(r.readNumber(c, &number), isNumber);
      EXPECT_EQ(number, isNumber ? FieldValue(want).asFloat() : -1);
    }
    ++row;
  });
  EXPECT_EQ(row, 2);
  // Stepping keeps no rows, yet the column names are still available.
  EXPECT_EQ(stepped.recordCount(), 0);  // nothing is held
  EXPECT_EQ(stepped.fieldName(9), held.fieldName(9));

  // a reader that gives up leaves the statement ready to run again
  EXPECT_THROW(stepped.open([](const StepRow&) { throw StoreError("stop"); }), StoreError);
  stepped.open();
  EXPECT_EQ(stepped.recordCount(), 2);
}
