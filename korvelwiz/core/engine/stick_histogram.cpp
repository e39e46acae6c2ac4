#include "engine/stick_histogram.h"

#include <algorithm>

#include "engine/lanes.h"

namespace korvel {
namespace {

// Lays out the Lorentzian derivative h(x) = -x/(1+x^2)^2, x = d/w, over
// d = -N..N (the table of DerivativeShape with L = 1, mirrored). Returns N,
// 0 when there is no table.
long BuildKernel(double w, LineKernel& kernel) {
  const long N = LineExtent(w);
  if (N <= 0) return 0;
  double* K = kernel.data() + 3 + N;
  for (long d = 0; d <= 3; ++d) K[-N - d] = K[N + d] = 0.0;
  K[0] = 0.0;
  const double inv_w = 1.0 / w;
  for (long n = 1; n <= N; ++n) {
    const double x = n * inv_w;
    const double lor = 1.0 + x * x;
    const double h = -x * (1.0 / (lor * lor));
    K[n] = h;
    K[-n] = -h;
  }
  return N;
}

// s[0..len) += q k[0..len), in packed blocks of eight (engine/lanes.h;
// the compiler left the plain loop scalar).
void AddScaled(double* __restrict s, const double* __restrict k, double q, long len) {
  long i = 0;
  for (; i + kBlockLanes <= len; i += kBlockLanes) StoreBlock(s + i, LoadBlock(s + i) + q * LoadBlock(k + i));
  for (; i < len; ++i) s[i] += q * k[i];
}

// The same for four sticks on consecutive points at once: s[i] gets
// q0 k[i] + q1 k[i-1] + q2 k[i-2] + q3 k[i-3], so the target is read and
// written once per four sticks.
void AddScaled4(double* __restrict s, const double* __restrict k, const double q[4], long len) {
  const double q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
  const double* __restrict k1 = k - 1;
  const double* __restrict k2 = k - 2;
  const double* __restrict k3 = k - 3;
  long i = 0;
  for (; i + kBlockLanes <= len; i += kBlockLanes)
    StoreBlock(s + i, LoadBlock(s + i) + (q0 * LoadBlock(k + i) + q1 * LoadBlock(k1 + i) +
                                          q2 * LoadBlock(k2 + i) + q3 * LoadBlock(k3 + i)));
  for (; i < len; ++i) s[i] += q0 * k[i] + q1 * k1[i] + q2 * k2[i] + q3 * k3[i];
}

}  // namespace

void ClearHistograms(LineHistograms& h) {
  for (Histogram1024& line : h.line) line.fill(0.0);
}

void DrawHistogramRange(const Histogram1024& h, long lo, long hi, double scale, double w, LineKernel& kernel,
                        Spectrum1024& target) {
  lo = std::max(lo, Histogram1024::kFirst);
  hi = std::min(hi, Histogram1024::kLast);
  if (lo > hi) return;
  const long N = BuildKernel(w, kernel);
  if (N <= 0) return;
  const double* K = kernel.data() + 3 + N;  // K[d] for d = -N-3..N+3
  double* s = target.data();                // point l at s[l - 1]
  // The derivative line is laid out once as a kernel and added as one
  // contiguous run per bin; the zero padding lets four neighbouring bins
  // share one pass. Runs that miss the axis are skipped.
  long j = lo;
  for (; j + 3 <= hi; j += 4) {
    const double q[4] = {scale * h[j], scale * h[j + 1], scale * h[j + 2], scale * h[j + 3]};
    if (q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0) continue;
    const long first = std::max<long>(1, j - N), last = std::min<long>(kPoints, j + 3 + N);
    if (first > last) continue;
    AddScaled4(s + (first - 1), K + (first - j), q, last - first + 1);
  }
  for (; j <= hi; ++j) {
    const double q = scale * h[j];
    if (q == 0) continue;
    const long first = std::max<long>(1, j - N), last = std::min<long>(kPoints, j + N);
    if (first > last) continue;
    AddScaled(s + (first - 1), K + (first - j), q, last - first + 1);
  }
}

void DrawHistogram(const Histogram1024& h, double w, LineKernel& kernel, Spectrum1024& target) {
  long first = 0, last = 0;
  bool any = false;
  double sum = 0;
  for (long p = Histogram1024::kFirst; p <= Histogram1024::kLast; ++p) {
    const double b = h[p];
    sum += b;
    if (b != 0) {
      if (!any) first = p;
      any = true;
      last = p;
    }
  }
  if (!any || sum == 0) return;
  DrawHistogramRange(h, first, last, 1.0 / sum / (w * w), w, kernel, target);
}

void DrawLineHistograms(const LineHistograms& h, const LineWidths& w, LineKernel& kernel, Spectrum1024& target) {
  const double widths[3] = {w.plus, w.zero, w.minus};
  for (int m = 0; m < 3; ++m) DrawHistogram(h.line[m], widths[m], kernel, target);
}

}  // namespace korvel
