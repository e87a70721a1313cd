#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Numbers as the windows show and read them: with the decimal separator of
// the user's locale, one implementation for every control.
namespace plat {

// Windows: the user's locale setting; natively '.' unless a test sets another.
char DecimalSeparator();
// Overrides the separator (0 restores the platform's own).
void SetDecimalSeparator(char separator);

// The shortest text that reads back as the same value ("7.8125", "62.5", "30").
std::string FloatToStr(float v);
std::string FloatToStr(double v);
std::string IntToStr(std::int64_t v);
// Fixed-point with `digits` decimals ("-4096.0", "0.063"); no minus sign for
// a value that rounds to zero.
std::string FloatToStrF(double v, int digits);

// Decimal integer with an optional sign, surrounding blanks allowed; false
// when the text is not a number or does not fit 32 bits.
bool TryStrToInt(std::string_view text, std::int32_t& out);
// Decimal number with the locale's separator and an optional exponent.
bool TryStrToFloat(std::string_view text, double& out);

// The platform's conversion error: a text that had to be a number is none.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// As TryStrToFloat, but a text that is no number throws EConvertError.
double StrToFloat(std::string_view text);

}  // namespace plat
