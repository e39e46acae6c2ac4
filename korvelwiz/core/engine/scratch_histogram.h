#pragma once
// Stick histograms of the orientation-averaging models (mem, mes, psd, oms,
// obs): per nitrogen line, the weight of the orientations nearest each
// point and their first two moments about it, so that the drawing can place
// them at their fractional positions.
#include <array>

#include "common/one_based.h"

namespace korvel {

// Weights on points 1..1024 of one nitrogen line.
using Histogram1024 = common::OneBased<double, 1024>;

// For the orientations whose fractional position u rounds to point b, with
// f = u - b in -1/2..1/2: weight[b] = sum q, first[b] = sum q f and
// second[b] = sum q f^2 / 2.
struct MomentHistogram {
  Histogram1024 weight{}, first{}, second{};
};

struct LineHistograms {
  std::array<MomentHistogram, 3> line{};  // m = +1, 0, -1
};

// The Lorentzian derivative of one width and its first two derivatives
// with respect to the position, over offsets -N..N with three zeros on
// either side (offset d at [d + N + 3]).
struct MomentKernels {
  static constexpr int kSize = 2 * 1024 + 1 + 6;
  std::array<double, kSize> k0{}, k1{}, k2{};
};

}  // namespace korvel
