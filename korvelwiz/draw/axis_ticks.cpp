#include "axis_ticks.h"

#include <algorithm>
#include <cmath>

#include "common/fixed_format.h"

namespace korvel::draw {

AxisTicks NiceTicks(double lo, double hi, int wanted) {
  AxisTicks t;
  if (lo > hi) std::swap(lo, hi);
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return t;
  wanted = std::max(wanted, 2);
  const double rough = (hi - lo) / wanted;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  // The nice step nearest to the rough one (by ratio).
  double step = power;
  int minor_parts = 5;
  double best = 1e300;
  for (const auto& [f, parts] : {std::pair{1.0, 5}, {2.0, 4}, {5.0, 5}, {10.0, 5}}) {
    const double miss = std::abs(std::log(f * power / rough));
    if (miss < best) {
      best = miss;
      step = f * power;
      minor_parts = parts;
    }
  }
  t.step = step;
  t.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  // Ticks are multiples of the step, found from integers so that no
  // rounding drift makes 336.99999 of 337.
  const double tolerance = step * 1e-9;
  const long first = static_cast<long>(std::ceil((lo - tolerance) / step));
  const long last = static_cast<long>(std::floor((hi + tolerance) / step));
  for (long k = first; k <= last; ++k) t.major.push_back(k * step);
  const double minor_step = step / minor_parts;
  const long mfirst = static_cast<long>(std::ceil((lo - tolerance) / minor_step));
  const long mlast = static_cast<long>(std::floor((hi + tolerance) / minor_step));
  for (long k = mfirst; k <= mlast; ++k)
    if (k % minor_parts != 0) t.minor.push_back(k * minor_step);
  return t;
}

std::string TickText(double value, int decimals) {
  std::string s = common::FormatFixed(value, 1, decimals);
  // "-0.0" reads as a different number from "0.0".
  if (s.find_first_not_of("-0.") == std::string::npos && s.front() == '-') s.erase(0, 1);
  return s;
}

}  // namespace korvel::draw
