#pragma once
// Stick histograms of the orientation-averaging models (mem, mes, psd, oms,
// obs): every orientation adds its weight at the fractional point of each
// line's field, and each line's histogram is drawn as Lorentzian derivative
// lines of one width.
//
// An orientation at u is spread over the four points around it with the
// weights of cubic Lagrange interpolation, so that drawing every point p as
// the line K(l - p) draws the orientation's line interpolated at its true
// offset, K(l - u). The interpolation error is at most
// max|K''''| |prod (u - node)| / 24 <= 0.0234 max|K''''| per unit weight;
// for the Lorentzian derivative of half width w points, h(x) = -x/(1+x^2)^2,
// max|h''''| = 50.23, so at most 1.18 / w^4 against a peak-to-peak of
// 0.6495 (0.04 % at w = 8 points, 0.14 % at w = 6).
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
// FieldPosition). Orientations whose nearest point r lies outside 1..1024
// are not counted. The weight goes to the four points r-1..r+2 (u at or
// above r) or r-2..r+1 (u below r) with the cubic Lagrange weights of u
// among them; they sum to q.
inline void AddToHistogram(Histogram1024& h, double u, double q) {
  const double r = RoundPosition(u);
  if (!(r >= 1.0 && r <= 1024.0)) return;
  // The four nodes start at base; s = u - base lies in 1..2.
  const double base = u >= r ? r - 1.0 : r - 2.0;
  const double s = u - base;
  const double s1 = s - 1.0, s2 = s - 2.0, s3 = s - 3.0;
  const long b = static_cast<long>(base);
  const double qs = q * (1.0 / 6.0);
  h[b] -= qs * (s1 * s2 * s3);
  h[b + 1] += 3.0 * qs * (s * s2 * s3);
  h[b + 2] -= 3.0 * qs * (s * s1 * s3);
  h[b + 3] += qs * (s * s1 * s2);
}

void ClearHistograms(LineHistograms& h);

// Adds scale times the bins lo..hi (within -1..1026) of `h` to `target`,
// each drawn as the Lorentzian derivative of half width w points over the
// N = min(round(10 w), 1024) points on either side of its point. Nothing is
// drawn when w rounds to no table.
void DrawHistogramRange(const Histogram1024& h, long lo, long hi, double scale, double w, LineKernel& kernel,
                        Spectrum1024& target);

// Draws one line's histogram: every bin between the first and the last
// non-zero one, divided by the sum of all bins and by w^2. A histogram with
// no non-zero bin (or bins summing to zero), or a width too small for a
// table, draws nothing.
void DrawHistogram(const Histogram1024& h, double w, LineKernel& kernel, Spectrum1024& target);

// The three lines (m = +1, 0, -1) with their widths.
void DrawLineHistograms(const LineHistograms& h, const LineWidths& w, LineKernel& kernel, Spectrum1024& target);

}  // namespace korvel
