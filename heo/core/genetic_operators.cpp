/*
 * These are the evolutionary moves on coordinates numbered from 1. Crossover only copies parent
 * values, and Mutate snaps each moved value with OnGrid, so any coordinate on its grid stays
 * there.
 */
#include "genetic_operators.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace heo {

double OnGrid(const SearchItem& item, double v) {
  v = std::clamp(v, item.min, std::max(item.min, item.max));
  if (!(item.step > 0)) return v;
  double k = std::nearbyint((v - item.min) / item.step);
  double g = item.min + k * item.step;
  // Example: with min 0, max 1 and step 0.6, v = 1 gives k = round(1.67) = 2 and g = 1.2, beyond
  // max, so 0.6 is taken.
  if (g > item.max) g = item.min + (k - 1) * item.step;
  return std::max(g, item.min);
}

void UniformCrossover(const ParamVec& a, const ParamVec& b, int n, double p, Rng& rng, ParamVec& child) {
  child = a;
  for (int i = 1; i <= n; ++i)
    if (rng.Chance(p)) child[i] = b[i];
}

void MultiPointCrossover(const ParamVec& a, const ParamVec& b, int n, int points, Rng& rng, ParamVec& child) {
  child = a;
  const int cuts = std::clamp(points, 0, n - 1);
  // Cut c lies before coordinate c (2..n); choose `cuts` distinct ones by a
  // partial shuffle.
  std::array<int, korvel::kMaxFitParams> pos{};
  for (int c = 0; c < n - 1; ++c) pos[c] = c + 2;
  for (int c = 0; c < cuts; ++c) {
    const int j = c + rng.Below(n - 1 - c);
    std::swap(pos[c], pos[j]);
  }
  std::sort(pos.begin(), pos.begin() + cuts);
  bool from_b = false;
  int next = 0;
  for (int i = 1; i <= n; ++i) {
    // Each cut at i switches the source from coordinate i on. With n = 6 and cuts 3 and 5,
    // coordinates 3 and 4 come from b and the rest from a.
    while (next < cuts && pos[next] == i) {
      from_b = !from_b;
      ++next;
    }
    if (from_b) child[i] = b[i];
  }
}

void Mutate(const SearchSpace& space, const ParamVec& sigma, double p, Rng& rng, ParamVec& x) {
  for (int i = 1; i <= space.count; ++i) {
    if (!rng.Chance(p)) continue;
    const SearchItem& item = space.item(i);
    const auto si = static_cast<std::size_t>(i);
    // A gridless item moves by a thousandth of its range, and a zero range leaves the coordinate
    // unmoved.
    const double unit = item.step > 0 ? item.step : (item.max - item.min) / 1000.0;
    if (!(unit > 0)) continue;
    double k = std::nearbyint(sigma[si] * rng.Normal() / unit);
    // A zero draw would leave x unchanged, so it becomes one step either way.
    if (k == 0) k = rng.Chance(0.5) ? 1 : -1;
    double v = x[si] + k * unit;
    // Reflect at the limits rather than pile up on them.
    if (v > item.max) v = item.max - (v - item.max);
    if (v < item.min) v = item.min + (item.min - v);
    x[si] = OnGrid(item, v);
  }
}

}  // namespace heo
