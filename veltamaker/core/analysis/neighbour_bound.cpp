/*
 * Estimates how wide the kernels must be for points to see neighbours. Coordinates are rescaled
 * into ScaledParams, and each point's kBoundNeighbours smallest mean squared distances are kept in
 * NearestSquares. The result is the median of the square roots of the largest kept values.
 */
#include "analysis/neighbour_bound.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velta {

double NeighbourFactor(AnalysisState& state, const std::array<double, kMaxDims + 1>& widths) {
  const int n = state.PointCount;
  const int dims = state.DimCount();
  if (dims == 0 || n <= kBoundNeighbours) return 0;
  const ClassTable& table = state.Table();
  for (int m = 1; m <= n; ++m) {
    for (int k = 0; k < dims; ++k)
      state.ScaledParams[m][k] = state.Coordinate(m, k) / ((table.AxisMax[k] - table.AxisMin[k]) * widths[k]);
    // Infinity lets the first kBoundNeighbours distances of a point enter.
    state.NearestSquares[m].fill(std::numeric_limits<float>::infinity());
  }
  // Each point keeps its kBoundNeighbours smallest squared distances, in
  // ascending order; every pair is visited once.
  const auto keep = [](std::array<float, kBoundNeighbours>& nearest, float s) {
    // The negated test also rejects a NaN distance.
    if (!(s < nearest.back())) return;
    int i = kBoundNeighbours - 1;
    for (; i > 0 && nearest[i - 1] > s; --i) nearest[i] = nearest[i - 1];
    nearest[i] = s;
  };
  for (int a = 1; a < n; ++a) {
    for (int b = a + 1; b <= n; ++b) {
      double s = 0;
      for (int k = 0; k < dims; ++k) {
        const double d = state.ScaledParams[a][k] - state.ScaledParams[b][k];
        s += d * d;
      }
      const auto mean = static_cast<float>(s / dims);
      keep(state.NearestSquares[a], mean);
      keep(state.NearestSquares[b], mean);
    }
  }
  float* reach = &state.WorkDensity[1];
  for (int m = 1; m <= n; ++m) reach[m - 1] = std::sqrt(state.NearestSquares[m].back());
  // Partial selection picks the element at n / 2; for even n that is the upper middle, e.g. n = 10
  // gives the sixth smallest.
  std::nth_element(reach, reach + n / 2, reach + n);
  return reach[n / 2];
}

}  // namespace velta
