#pragma once
// Stick histograms of the orientation-averaging models (mem, mes, psd, oms,
// obs): per nitrogen line, the weight of the orientations spread over the
// points around each orientation's fractional position.
#include <array>
#include <cstddef>

#include "spectra/spectrum1024.h"

namespace korvel {

// Weights on points -1..1026 of one nitrogen line: the axis and two points
// beyond either end, which an orientation near the end spreads into (their
// lines' wings reach the axis).
struct Histogram1024 {
  static constexpr long kFirst = -1, kLast = kPoints + 2;
  std::array<double, kPoints + 4> bins{};
  double& operator[](long p) { return bins[static_cast<std::size_t>(p + 1)]; }
  double operator[](long p) const { return bins[static_cast<std::size_t>(p + 1)]; }
  void fill(double v) { bins.fill(v); }
};

struct LineHistograms {
  std::array<Histogram1024, 3> line{};  // m = +1, 0, -1
};

// The Lorentzian derivative of one width over offsets -N..N, antisymmetric,
// with three zeros on either side (offset d at kernel[d + N + 3]).
using LineKernel = std::array<double, 2 * 1024 + 1 + 6>;

}  // namespace korvel
