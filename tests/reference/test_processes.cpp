#include <gtest/gtest.h>

#include <memory>

#include "reference/Processes.h"
#include "support/TestEnv.h"

// Saving a process with its split over a bare connection: no window here.
namespace {

class ProcessRules : public ::testing::Test {
 protected:
  void SetUp() override {
    env = std::make_unique<TestProgram>();
    env->exec("insert into jjgz values('01','车工')");
    env->exec("insert into worker_tp values('1','组长'),('2','工人')");
  }
  QStringList stored() {
    return env->rows("select gzcode,gxcode,gxname,unit,price,rs from jjgx order by gzcode,gxcode") +
           env->rows("select gxcode,tpcode,bl,price from jjgx_d order by gxcode,tpcode");
  }
  std::unique_ptr<TestProgram> env;
};

TEST_F(ProcessRules, AddsAndThenReplacesTheSplit) {
  Processes::save(env->db(), {"01", "001", "切割", "件", 2.5, 3}, {{"1", 0.6, 1.5}, {"2", 0.4, 1}}, true);
  EXPECT_EQ(stored(), QStringList({"01|001|切割|件|2.5|3", "001|1|0.6|1.5", "001|2|0.4|1"}));

  Processes::save(env->db(), {"01", "001", "精切", "只", 4, QVariant()}, {{"2", 1, 4}}, false);
  EXPECT_EQ(stored(), QStringList({"01|001|精切|只|4|", "001|2|1|4"}));
}

TEST_F(ProcessRules, ARefusedSplitLeavesTheProcessAsItWas) {
  Processes::save(env->db(), {"01", "001", "切割", "件", 2.5, 3}, {{"1", 1, 2.5}}, true);
  const QStringList before = stored();
  // a position that does not exist: the store refuses the split row
  EXPECT_THROW(Processes::save(env->db(), {"01", "001", "精切", "只", 4, 1}, {{"2", 0.5, 2}, {"9", 0.5, 2}}, false),
               StoreError);
  EXPECT_EQ(stored(), before);
  // a new code that is taken is refused as a whole too
  EXPECT_THROW(Processes::save(env->db(), {"01", "001", "重复", "", 1, 1}, {}, true), StoreError);
  EXPECT_EQ(stored(), before);
  EXPECT_FALSE(env->db().inTransaction());
}

}  // namespace
