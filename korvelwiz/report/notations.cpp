#include "notations.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace korvel::report {
namespace {

// Digits of the integer part of |v| once rounded to `decimals` decimals.
int IntegerDigits(double v, int decimals) {
  const std::string t = fmt::format("{:.{}f}", std::fabs(v), decimals);
  const std::size_t point = t.find('.');
  return static_cast<int>(point == std::string::npos ? t.size() : point);
}

void DropTrailingZeros(std::string& mantissa) {
  if (mantissa.find('.') == std::string::npos) return;
  while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
  if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
}

// Mantissa with p significant digits, "E", sign, at least k exponent digits.
std::string ExponentText(double v, int p, int k, bool trim) {
  const std::string t = fmt::format("{:.{}E}", v, std::max(p - 1, 0));
  const std::size_t e = t.find('E');
  std::string mantissa = t.substr(0, e);
  if (trim) DropTrailingZeros(mantissa);
  const int exponent = std::atoi(t.c_str() + e + 1);
  return mantissa + "E" + (exponent < 0 ? "-" : "+") +
         fmt::format("{:0{}d}", std::abs(exponent), std::max(k, 1));
}

}  // namespace

std::string FixedText(double v, int p, int k) {
  if (!std::isfinite(v)) return fmt::format("{}", v);
  if (IntegerDigits(v, k) > p) return ExponentText(v, p, 2, false);
  return fmt::format("{:.{}f}", v, k);
}

std::string GeneralText(double v, int p, int k) {
  if (!std::isfinite(v)) return fmt::format("{}", v);
  if (v == 0) return "0";
  const double a = std::fabs(v);
  if (a < 0.00001 || IntegerDigits(v, 0) > p) return ExponentText(v, p, k, true);
  // p significant digits: as many decimals as the integer part leaves.
  const int first = static_cast<int>(std::floor(std::log10(a)));
  std::string t = fmt::format("{:.{}f}", v, std::max(p - 1 - first, 0));
  DropTrailingZeros(t);
  if (t == "-0") t = "0";
  return t;
}

}  // namespace korvel::report
