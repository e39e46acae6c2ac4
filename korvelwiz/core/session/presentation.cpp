#include "session/presentation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "common/fixed_format.h"
#include "common/rounding.h"

namespace korvel {
namespace {

// Decimal exponent and significant digits of e as written with `digits`
// significant digits in exponent form (1.2E-2: exponent -2, digits "12").
struct Mantissa {
  int exponent = 0;
  std::string digits;
};

Mantissa ExponentForm(double e, int digits) {
  const std::string text = fmt::format("{:.{}E}", std::fabs(e), digits - 1);
  Mantissa m;
  const std::size_t cut = text.find('E');
  for (std::size_t i = 0; i < cut; ++i)
    if (text[i] >= '0' && text[i] <= '9') m.digits += text[i];
  m.exponent = std::atoi(text.c_str() + cut + 1);
  return m;
}

}  // namespace

long SignalToNoise(const Tspcsf& spectrum) {
  if (!(spectrum.NoiseWeight > 0)) return 0;
  return static_cast<long>(common::RoundHalfEven(std::sqrt(1.0 / spectrum.NoiseWeight)));
}

bool RowShowsError(const Tspcmf& exp, int domain, int row) {
  const Domain& d = exp.Domains[domain];
  const int n = ParamCount(d.type);
  if (d.Switches[row]) return true;
  if (row != n) return false;
  for (int k = 1; k <= exp.DomainCount; ++k) {
    const Domain& other = exp.Domains[k];
    if (other.Switches[ParamCount(other.type)]) return true;
  }
  return false;
}

std::string FormatValueWithError(const Tspcmf& exp, int domain, int row) {
  const Domain& d = exp.Domains[domain];
  const int n = ParamCount(d.type);
  const int dec = Param(d.type, row - 1).decimals;
  const double v = d.Values[SlotOfRow(row, n)];
  const double e = d.Errors[row];
  const int c = std::min(-ExponentForm(e, 2).exponent, dec);
  std::string error_digits;
  int k;
  if (c < dec - 1) {
    const int wanted = dec - c;
    error_digits = ExponentForm(e, std::max(wanted, 5)).digits.substr(0, static_cast<std::size_t>(wanted));
    k = dec - 1;
  } else {
    error_digits = ExponentForm(e, 5).digits.substr(0, 1);
    k = c;
  }
  k = std::max(k, 0);
  std::string text = common::FormatFixed(v, k + 1, k);
  if (RowShowsError(exp, domain, row)) text += " (\xB1" + error_digits + ")";
  return text;
}

std::string ValueWithErrorText(double value, double error, int decimals) {
  constexpr int kMostDecimals = 12;
  int k = std::max(decimals, 0);
  if (error > 0 && std::isfinite(error)) {
    // Two significant digits: the first lies at 10^floor(log10 e).
    const int first = static_cast<int>(std::floor(std::log10(error)));
    k = std::max(k, 1 - first);
  }
  k = std::min(k, kMostDecimals);
  const std::string err = error == 0 ? std::string("0") : common::FormatFixed(error, 1, k);
  return common::FormatFixed(value, k + 1, k) + "+-" + err;
}

std::string CorrelationTable(const ErrorWorkspace& ws, const std::string& indent) {
  std::string text;
  if (ws.np < 2) return text;
  for (int a = 1; a <= ws.np; ++a) {
    text += indent;
    for (int b = 1; b <= ws.np; ++b) text += fmt::format(" {:>6.3f}", Correlation(ws, a, b));
    text += "\n";
  }
  return text;
}

}  // namespace korvel
