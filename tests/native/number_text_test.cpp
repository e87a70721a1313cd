/*
 * Checks conversion between numbers and text under both decimal separators; the separator is
 * shared state, which the fixture sets back to 0 after each test.
 */
#include <gtest/gtest.h>

#include "platform/number_text.h"

namespace {

struct NumberTextTest : ::testing::Test {
  void TearDown() override { plat::SetDecimalSeparator(0); }
};

TEST_F(NumberTextTest, FloatsInTheShortestFormWithTheLocalesSeparator) {
  struct Case {
    float v;
    const char* dot;
    const char* comma;
  };
  // The float nearest to 125/3 needs eight digits to be told from its neighbours, while 30 shows
  // no separator at all.
  for (const Case& c : {Case{7.8125f, "7.8125", "7,8125"}, Case{62.5f, "62.5", "62,5"}, Case{30.0f, "30", "30"},
                        Case{125.0f / 3.0f, "41.666668", "41,666668"}}) {
    plat::SetDecimalSeparator('.');
    EXPECT_EQ(plat::FloatToStr(c.v), c.dot);
    plat::SetDecimalSeparator(',');
    EXPECT_EQ(plat::FloatToStr(c.v), c.comma);
  }
}

TEST_F(NumberTextTest, ParsesOnlyWhatIsANumber) {
  std::int32_t i = 0;
  EXPECT_TRUE(plat::TryStrToInt(" -3 ", i));
  EXPECT_EQ(i, -3);
  // 2147483648 is one above the largest 32-bit signed value.
  for (const char* bad : {"", "-", "12a", "1.5", "2147483648", "--1"}) EXPECT_FALSE(plat::TryStrToInt(bad, i)) << bad;
  plat::SetDecimalSeparator(',');
  double d = 0;
  EXPECT_TRUE(plat::TryStrToFloat("-9999,9", d));
  EXPECT_DOUBLE_EQ(d, -9999.9);
  EXPECT_FALSE(plat::TryStrToFloat("1.5", d)) << "not this locale's separator";
}

}  // namespace
