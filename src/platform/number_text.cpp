#include "platform/number_text.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace plat {

char SystemDecimalSeparator();  // per platform

namespace {
std::atomic<char> g_separator{0};

std::string_view Trim(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  return t;
}

template <typename F>
std::string Shortest(F v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  const char sep = DecimalSeparator();
  for (char& c : s) {
    if (c == '.') c = sep;
  }
  return s;
}
}  // namespace

char DecimalSeparator() {
  const char s = g_separator.load(std::memory_order_relaxed);
  return s ? s : SystemDecimalSeparator();
}

void SetDecimalSeparator(char separator) { g_separator.store(separator, std::memory_order_relaxed); }

std::string FloatToStr(float v) { return Shortest(v); }
std::string FloatToStr(double v) { return Shortest(v); }
std::string IntToStr(std::int64_t v) { return std::to_string(v); }

std::string FloatToStrF(double v, int digits) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  std::string s(buf, r.ptr);
  if (s.size() > 1 && s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  const char sep = DecimalSeparator();
  for (char& c : s) {
    if (c == '.') c = sep;
  }
  return s;
}

bool TryStrToInt(std::string_view text, std::int32_t& out) {
  text = Trim(text);
  // from_chars accepts a leading '-' but no '+', so the plus is dropped here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::int32_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // Stopping short counts as failure, so "12a" is refused, and so is 2147483648, which overflows.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  out = v;
  return true;
}

bool TryStrToFloat(std::string_view text, double& out) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 64) return false;
  std::string s(text);
  const char sep = DecimalSeparator();
  for (char& c : s) {
    // With ',' as separator, "62,5" becomes "62.5" and parses, while "62.5" itself is refused.
    if (c == sep) {
      c = '.';
    } else if (c == '.') {
      return false;  // not this locale's separator
    }
  }
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}

double StrToFloat(std::string_view text) {
  double v = 0;
  if (!TryStrToFloat(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

}  // namespace plat
