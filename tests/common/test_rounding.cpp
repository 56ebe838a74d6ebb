#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>

#include "common/MyFun.h"

namespace {

std::uint64_t bitsOf(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Compares roundTo with the rule worked through its text; counts the values
// and reports the first few that differ.
class Comparison {
 public:
  void check(int decimals, double value) {
    ++count_;
    const double fast = MyFun::roundTo(decimals, value), text = MyFun::roundToText(decimals, value);
    if (bitsOf(fast) != bitsOf(text) && ++differ_ <= 10)
      ADD_FAILURE() << "roundTo(" << decimals << ", " << std::setprecision(17) << value << ") gives " << fast
                    << ", the rule " << text;
  }
  long count() const { return count_; }

 private:
  long count_ = 0;
  int differ_ = 0;
};

}  // namespace

TEST(Rounding, LargeValuesComeBackUnchanged) {
  EXPECT_EQ(MyFun::roundTo(2, 1e16), 1e16);
  EXPECT_EQ(MyFun::roundTo(2, 122222222222222222222.0), 122222222222222222222.0);
  EXPECT_EQ(MyFun::roundTo(2, -3.5e300), -3.5e300);
  EXPECT_EQ(MyFun::roundTo(4, 1e15 + 0.125), 1e15 + 0.125);
  EXPECT_EQ(MyFun::roundTo(2, 1e15 + 0.125), 1e15 + 0.13);  // 18 digits reach the thousandths
  EXPECT_EQ(MyFun::roundTo(0, 4503599627370497.0), 4503599627370497.0);
  // a zero result has no sign
  EXPECT_FALSE(std::signbit(MyFun::roundTo(2, -0.001)));
  EXPECT_FALSE(std::signbit(MyFun::roundTo(2, -0.004)));
  EXPECT_FALSE(std::signbit(MyFun::roundToText(2, -0.004)));
  EXPECT_TRUE(std::isnan(MyFun::roundTo(2, std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(MyFun::roundTo(2, -std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
}

// Every half cent from -100,000.005 to 100,000.005, as the double nearest it
// and its two neighbours: the cases where a text cut short could differ.
TEST(Rounding, FastPathIsTheRuleOnEveryHalfCent) {
  Comparison c;
  for (std::int64_t k = 0; k <= 20000000; ++k) {
    const double half = double(2 * k + 1) / 200.0;
    c.check(2, half);
    c.check(2, -half);
    if (k % 7 == 0) {
      c.check(2, std::nextafter(half, 0.0));
      c.check(2, std::nextafter(half, 1e300));
    }
  }
  // half units of the fourth decimal (split prices) up to 1,000
  for (std::int64_t k = 0; k <= 10000000; k += 3) c.check(4, double(2 * k + 1) / 20000.0);
  EXPECT_GT(c.count(), 49000000);
}

// What the calculation produces: amounts times rates and shares, sums and
// quotients, and values of every size and number of decimals.
TEST(Rounding, FastPathIsTheRuleOnComputedAndRandomValues) {
  Comparison c;
  const double rates[] = {0.08, 0.02, 0.005, 0.12, 0.1, 0.03, 0.45, 1.05, 1.0 / 3, 0.07, 0.35, 0.2, 0.25, 0.125};
  for (std::int64_t cents = 0; cents <= 500000; ++cents) {
    const double amount = double(cents) / 100.0;
    for (double r : rates) c.check(2, amount * r);
    c.check(2, amount / 3);
    c.check(2, amount * 1.1 + 0.01);
  }
  std::mt19937_64 random(19);
  std::uniform_int_distribution<int> exponent(-40, 70), decimals(0, 10);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  for (int i = 0; i < 2000000; ++i) {
    const double v = std::ldexp(mantissa(random), exponent(random)) * (i % 2 ? -1 : 1);
    c.check(decimals(random), v);
  }
  for (int i = 0; i < 1000000; ++i) {
    std::uint64_t b = random();
    double v;
    std::memcpy(&v, &b, sizeof v);
    c.check(int(b % 23), v);
  }
  // around the largest whole numbers a double holds exactly, and the edge of two decimals
  for (double base : {4503599627370496.0, 9007199254740992.0, 90071992547409.92, 1e15, 1e14, 1e16}) {
    double v = base;
    for (int i = 0; i < 2000; ++i) v = std::nextafter(v, 0.0);
    for (int i = 0; i < 4000; ++i, v = std::nextafter(v, 1e300))
      for (int d = 0; d <= 4; ++d) c.check(d, v);
  }
  EXPECT_GT(c.count(), 11000000);
}
