/*
 * Builds the texts shown for fitted values. ShowValueWithError rounds an error to two significant
 * digits, capped at the parameter's decimals, and formats the value to match; FormatValueWithError
 * and ValueWithErrorText wrap it for the printout and the terminal. RowShowsError decides whether
 * a palette row shows an error at all. NearLimit compares a switched value with its type's limits
 * and grid step from the project settings. The remaining functions join an experiment's file names
 * and lay out the correlation matrix of an error workspace.
 */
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

// Decimals that show e with two significant digits, after rounding (0.0996
// rounds to 0.10 and needs two decimals, not three).
int TwoDigitDecimals(double e) {
  // Scientific notation with one decimal rounds first, so the exponent is that of the rounded
  // error: 0.0996 gives "1.0E-01", exponent -1, and 1 - (-1) = 2 decimals; 0.012 gives "1.2E-02"
  // and 3; 123 gives "1.2E+02" and -1.
  const std::string text = fmt::format("{:.1E}", e);
  return 1 - std::atoi(text.c_str() + text.find('E') + 1);
}

// True for text such as "0.000", which holds nothing but zeros and points.
bool AllZero(std::string_view digits) { return digits.find_first_not_of("0.") == std::string_view::npos; }

}  // namespace

ValueErrorText ShowValueWithError(double value, double error, int decimals) {
  const int most = std::max(decimals, 0);
  ValueErrorText out;
  // The negated comparison also sends NaN here, as well as zero and negative errors; infinity
  // fails the isfinite test.
  if (!(error > 0) || !std::isfinite(error)) {
    out.shown = ErrorShown::Undetermined;
    out.decimals = most;
    out.value = common::FormatFixed(value, 1, most);
    out.error = out.last_units = "?";
    return out;
  }
  // The clamp keeps at least 0 decimals, so an error of 123 (-1 from above) keeps its integer
  // digits, and never more than the parameter's: an error of 0.0000012 with 3 decimals gives k = 3
  // and "0.000", which the next test reports as below resolution.
  const int k = std::clamp(TwoDigitDecimals(error), 0, most);
  const std::string err = common::FormatFixed(error, 1, k);
  out.decimals = k;
  out.value = common::FormatFixed(value, 1, k);
  if (AllZero(err)) {
    out.shown = ErrorShown::BelowResolution;
    out.error = "< " + common::FormatFixed(std::pow(10.0, -k), 1, k);
    out.last_units = "<1";
    return out;
  }
  out.error = err;
  // The same digits without the decimal point and leading zeros: the
  // error in units of the value's last decimal.
  std::string units;
  // For example "0.012" gives "12", and "1.2" also gives "12".
  for (char c : err)
    if (c != '.' && !(units.empty() && c == '0')) units += c;
  out.last_units = units;
  return out;
}

long SignalToNoise(const Tspcsf& spectrum) {
  if (!(spectrum.NoiseWeight > 0)) return 0;
  // A NoiseWeight of 0.0001 gives sqrt(10000) = 100.
  return static_cast<long>(common::RoundHalfEven(std::sqrt(1.0 / spectrum.NoiseWeight)));
}

bool RowShowsError(const Tspcmf& exp, int domain, int row) {
  const Domain& d = exp.Domains[domain];
  const int n = ParamCount(d.type);
  if (d.Switches[row]) return true;
  // A row other than the weight row (n) shows an error only through its own switch.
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
  const double v = d.Values[SlotOfRow(row, n)];
  const int decimals = Param(d.type, row - 1).decimals;
  // A value without its error keeps the parameter's own decimals.
  if (!RowShowsError(exp, domain, row)) return common::FormatFixed(v, 1, decimals);
  const ValueErrorText t = ShowValueWithError(v, d.Errors[row], decimals);
  return t.value + " (\xB1" + t.last_units + ")";
}

std::string ValueWithErrorText(double value, double error, int decimals) {
  const ValueErrorText t = ShowValueWithError(value, error, decimals);
  return t.value + "+-" + t.error;
}

LimitSide NearLimit(const ProjectSettings& settings, const Tspcmf& exp, int domain, int row) {
  const Domain& d = exp.Domains[domain];
  const int n = ParamCount(d.type);
  if (row < 1 || row > n || !d.Switches[row]) return LimitSide::None;
  const auto t = static_cast<std::size_t>(d.type);
  const auto k = static_cast<std::size_t>(row - 1);
  const double lo = settings.LimitMin[t][k], hi = settings.LimitMax[t][k];
  const double step = std::fabs(settings.Grid[t][k]);
  const double v = d.Values[SlotOfRow(row, n)];
  // Values and limits are kept with a few decimals; a value one step from
  // its limit must not miss the mark by a rounding of the last bit.
  const double slack = 1e-9 * std::max({std::fabs(lo), std::fabs(hi), step, 1.0});
  // Both tests can hold when the limits are less than two steps apart; the nearer limit then wins,
  // and a tie goes to Upper.
  const bool upper = v >= hi - step - slack;
  const bool lower = v <= lo + step + slack;
  if (upper && lower) return hi - v <= v - lo ? LimitSide::Upper : LimitSide::Lower;
  if (upper) return LimitSide::Upper;
  if (lower) return LimitSide::Lower;
  return LimitSide::None;
}

std::string_view LimitMark(LimitSide side) {
  switch (side) {
    case LimitSide::Lower: return "[at min]";
    case LimitSide::Upper: return "[at max]";
    case LimitSide::None: break;
  }
  return {};
}

std::string_view LimitName(LimitSide side) {
  switch (side) {
    case LimitSide::Lower: return "lower";
    case LimitSide::Upper: return "upper";
    case LimitSide::None: break;
  }
  return {};
}

std::string SpectrumFiles(const Tspcmf& exp) {
  std::string files;
  for (int s = 1; s <= std::min(exp.SpectrumCount, kMaxSpectra); ++s) {
    if (s > 1) files += ", ";
    files += exp.Spectra[s].FileName;
  }
  return files;
}

std::string ExperimentName(const Tspcmf& exp, int i) {
  return fmt::format("experiment {} ({})", i, SpectrumFiles(exp));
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
