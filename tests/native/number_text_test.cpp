/*
 * Checks how numbers become text and text becomes numbers under a decimal separator that the tests
 * set for the whole process. Output is compared as exact text, so rounding, trailing zeros and the
 * sign of zero all count. Input must use the separator in force, and the throwing and the Try
 * parsers are tested apart.
 */
#include <gtest/gtest.h>

#include "platform/number_text.h"

namespace {

struct NumberTextTest : ::testing::Test {
  // The separator outlives the test that set it, so it is put back to 0 after each one.
  void TearDown() override { plat::SetDecimalSeparator(0); }
};

TEST_F(NumberTextTest, FloatsInTheShortestFormWithTheLocalesSeparator) {
  struct Case {
    float v;
    const char* dot;
    const char* comma;
  };
  // 125/3 is stored as about 41.6666679, and 41.666668 is the shortest text that reads back as the
  // same float. A whole number such as 30 gets no separator.
  for (const Case& c : {Case{7.8125f, "7.8125", "7,8125"}, Case{62.5f, "62.5", "62,5"}, Case{30.0f, "30", "30"},
                        Case{125.0f / 3.0f, "41.666668", "41,666668"}}) {
    plat::SetDecimalSeparator('.');
    EXPECT_EQ(plat::FloatToStr(c.v), c.dot);
    plat::SetDecimalSeparator(',');
    EXPECT_EQ(plat::FloatToStr(c.v), c.comma);
  }
}

TEST_F(NumberTextTest, FixedDecimalsWithTheLocalesSeparator) {
  struct Case {
    double v;
    int digits;
    const char* comma;
  };
  // A negative value that rounds to nothing loses its sign: -0.001 at two digits is "0,00".
  for (const Case& c : {Case{-4096.0, 1, "-4096,0"}, Case{1.8, 1, "1,8"}, Case{0.0630957, 3, "0,063"},
                        Case{6.30957, 3, "6,310"}, Case{-179.95000000000002, 2, "-179,95"}, Case{-0.001, 2, "0,00"},
                        Case{-0.0, 1, "0,0"}, Case{90, 2, "90,00"}}) {
    plat::SetDecimalSeparator(',');
    EXPECT_EQ(plat::FloatToStrF(c.v, c.digits), c.comma) << c.v;
  }
  plat::SetDecimalSeparator('.');
  EXPECT_EQ(plat::FloatToStrF(-819.2, 1), "-819.2");
}

TEST_F(NumberTextTest, ATextThatMustBeANumberAndIsNoneThrows) {
  plat::SetDecimalSeparator(',');
  EXPECT_DOUBLE_EQ(plat::StrToFloat(" 1,000 "), 1.0);
  EXPECT_THROW(plat::StrToFloat("1.000"), plat::EConvertError);
  EXPECT_THROW(plat::StrToFloat(""), plat::EConvertError);
}

TEST_F(NumberTextTest, ParsesOnlyWhatIsANumber) {
  std::int32_t i = 0;
  EXPECT_TRUE(plat::TryStrToInt(" -3 ", i));
  EXPECT_EQ(i, -3);
  // 2147483648 is one above the largest 32-bit value, so it is refused rather than wrapped.
  for (const char* bad : {"", "-", "12a", "1.5", "2147483648", "--1"}) EXPECT_FALSE(plat::TryStrToInt(bad, i)) << bad;
  plat::SetDecimalSeparator(',');
  double d = 0;
  EXPECT_TRUE(plat::TryStrToFloat("-9999,9", d));
  EXPECT_DOUBLE_EQ(d, -9999.9);
  EXPECT_FALSE(plat::TryStrToFloat("1.5", d)) << "not this locale's separator";
}

}  // namespace
