#pragma once
// Stick histograms of the orientation-averaging models (mem, mes, psd, oms,
// obs): every orientation adds its weight at the fractional point of each
// line's field, and each line's histogram is drawn as Lorentzian derivative
// lines of one width at the positions of the orientations.
//
// An orientation at u = b + f (b the nearest point) is drawn as
// K(l - b) - f K'(l - b) + f^2/2 K''(l - b), the Taylor expansion of the line
// K(l - u) about its nearest point; the weights of each bin and their first
// two moments (MomentHistogram) make that one convolution per moment. The
// neglected term is at most |f|^3/6 max|K'''| <= max|K'''|/48 per unit
// weight: for the Lorentzian derivative of half width w points,
// h(x) = -x/(1+x^2)^2, max|h'''| = 12 at x = 0, so 1/(4 w^3) against a
// peak-to-peak of 0.6495 (0.06 % at w = 8 points); for a spread of
// orientations the odd term averages out further.
#include "engine/constants.h"
#include "engine/line_shape.h"
#include "engine/scratch_histogram.h"
#include "engine/sim_buffers.h"

namespace korvel {

// Nearest integer, halves to even, for |x| < 2^51 in the default rounding
// mode: adding and removing 1.5 * 2^52 leaves no fraction bits, so the
// hardware's round-to-nearest-even does the rounding. Larger |x| come back
// as large, which is all the range check after it needs.
inline double RoundPosition(double x) {
  constexpr double kShift = 6755399441055744.0;
  return (x + kShift) - kShift;
}

// Adds weight q of an orientation at fractional point u (1-based, as
// FieldPosition) to the bin of its nearest point; orientations whose
// nearest point lies outside 1..1024 are not counted.
inline void AddToHistogram(MomentHistogram& h, double u, double q) {
  const double r = RoundPosition(u);
  if (r >= 1.0 && r <= 1024.0) {
    const std::size_t b = static_cast<std::size_t>(r);
    const double f = u - r;
    const double qf = q * f;
    h.weight[b] += q;
    h.first[b] += qf;
    h.second[b] += 0.5 * qf * f;
  }
}

void ClearHistograms(LineHistograms& h);

// Multiplies bin b of all three moments by `factor`.
inline void ScaleBin(MomentHistogram& h, long b, double factor) {
  h.weight[b] *= factor;
  h.first[b] *= factor;
  h.second[b] *= factor;
}

// Adds scale times the bins lo..hi (within 1..1024) of `h` to `target`,
// each orientation drawn at its own position as the Lorentzian derivative
// of half width w points over the N = min(round(10 w), 1024) points on
// either side of its bin. Nothing is drawn when w rounds to no table.
void DrawMomentHistogram(const MomentHistogram& h, long lo, long hi, double scale, double w,
                         MomentKernels& kernels, Spectrum1024& target);

// Draws one line's histogram: every bin between the first and the last
// non-zero weight, divided by the sum of all weights and by w^2. A
// histogram with no non-zero weight (or weights summing to zero), or a
// width too small for a table, draws nothing.
void DrawHistogram(const MomentHistogram& h, double w, MomentKernels& kernels, Spectrum1024& target);

// The three lines (m = +1, 0, -1) with their widths.
void DrawLineHistograms(const LineHistograms& h, const LineWidths& w, MomentKernels& kernels,
                        Spectrum1024& target);

}  // namespace korvel
