#include <gtest/gtest.h>

#include <memory>

#include "maintenance/Clearing.h"
#include "support/TestEnv.h"

// Emptying groups of tables over a bare connection: no window here.
namespace {

class ClearingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = std::make_unique<TestProgram>();
    env->exec("insert into depart values('01','生产部')");
    env->exec("insert into worker_tp values('1','组长')");
    env->exec("insert into jjgz values('01','车工')");
    env->exec("insert into jjgx(gzcode,gxcode,gxname) values('01','001','切割')");
    env->exec("insert into jjgx_d(gzcode,gxcode,tpcode,bl) values('01','001','1',1)");
    env->exec("insert into worker(wkcode,wkname,bmcode,tpcode,state) values('0001','张三','01','1',0)");
    env->exec("insert into gzdata(xyear,xmonth,wkcode) values(2026,1,'0001')");
  }
  int count(const char* table) { return env->scalar(QString("select count(*) from ") + table).toInt(); }
  std::unique_ptr<TestProgram> env;
};

TEST_F(ClearingTest, EmptiesTheChosenGroupsTogether) {
  // positions go while the process split still names them: checked at the end
  Clearing::empty(env->db(), {Clearing::Group::Departments, Clearing::Group::Employees, Clearing::Group::Salary,
                              Clearing::Group::Trades});
  for (const char* table : {"depart", "worker_tp", "worker", "gzdata", "jjgz", "jjgx", "jjgx_d"})
    EXPECT_EQ(count(table), 0) << table;
  EXPECT_EQ(count("operator"), 1);  // the administrator stays
}

TEST_F(ClearingTest, ARefusalLeavesEveryTableAsItWas) {
  // departments alone cannot go: an employee still belongs to one
  EXPECT_THROW(Clearing::empty(env->db(), {Clearing::Group::Salary, Clearing::Group::Departments}), StoreError);
  EXPECT_EQ(count("gzdata"), 1);
  EXPECT_EQ(count("depart"), 1);
  EXPECT_FALSE(env->db().inTransaction());
}

}  // namespace
