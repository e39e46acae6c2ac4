#include "engine/stick_histogram.h"

#include <algorithm>

#include "common/rounding.h"

namespace korvel {
namespace {

// Lays out the Lorentzian derivative h(x) = -x/(1+x^2)^2, x = d/w, and its
// derivatives with respect to the offset d [points],
// h'(x)/w = (3x^2 - 1)/(1+x^2)^3/w and h''(x)/w^2 = 12x(1 - x^2)/(1+x^2)^4/w^2,
// over d = -N..N. Returns N, 0 when there is no table.
long BuildKernels(double w, MomentKernels& k) {
  const double n_real = common::RoundHalfEven(10.0 * w);
  if (!(n_real > 0)) return 0;
  const long N = n_real >= 1024 ? 1024 : static_cast<long>(n_real);
  double* K0 = k.k0.data() + 3 + N;
  double* K1 = k.k1.data() + 3 + N;
  double* K2 = k.k2.data() + 3 + N;
  for (long d = 1; d <= 3; ++d) {
    K0[-N - d] = K0[N + d] = 0.0;
    K1[-N - d] = K1[N + d] = 0.0;
    K2[-N - d] = K2[N + d] = 0.0;
  }
  const double inv_w = 1.0 / w;
  K0[0] = 0.0;
  K1[0] = -inv_w;
  K2[0] = 0.0;
  for (long n = 1; n <= N; ++n) {
    const double x = n * inv_w;
    const double x2 = x * x;
    const double lor = 1.0 + x2;
    const double inv_lor = 1.0 / lor;
    const double inv_lor2 = inv_lor * inv_lor;
    // The same operations as DerivativeShape's Lorentzian table.
    const double h = -x * (1.0 / (lor * lor));
    const double h1 = (3.0 * x2 - 1.0) * inv_lor2 * inv_lor * inv_w;
    const double h2 = 12.0 * x * (1.0 - x2) * inv_lor2 * inv_lor2 * inv_w * inv_w;
    K0[n] = h;
    K0[-n] = -h;
    K1[n] = K1[-n] = h1;
    K2[n] = h2;
    K2[-n] = -h2;
  }
  return N;
}

// s[i] += sum over k = 0..3 of a[k] K0[i-k] + b[k] K1[i-k] + c[k] K2[i-k] for
// i = 0..len-1: four neighbouring bins and their three moments in one pass
// over the target. Blocks of eight with unaliased pointers, which the
// compiler turns into packed arithmetic.
void AddBlock(double* __restrict s, const double* __restrict K0, const double* __restrict K1,
              const double* __restrict K2, const double a[4], const double b[4], const double c[4],
              long len) {
  const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
  const double b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
  const double c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
  auto term = [&](long i) {
    return a0 * K0[i] + a1 * K0[i - 1] + a2 * K0[i - 2] + a3 * K0[i - 3] + b0 * K1[i] + b1 * K1[i - 1] +
           b2 * K1[i - 2] + b3 * K1[i - 3] + c0 * K2[i] + c1 * K2[i - 1] + c2 * K2[i - 2] + c3 * K2[i - 3];
  };
  long i = 0;
  for (; i + 8 <= len; i += 8)
    for (long j = 0; j < 8; ++j) s[i + j] += term(i + j);
  for (; i < len; ++i) s[i] += term(i);
}

}  // namespace

void ClearHistograms(LineHistograms& h) {
  for (MomentHistogram& line : h.line) {
    line.weight.fill(0.0);
    line.first.fill(0.0);
    line.second.fill(0.0);
  }
}

void DrawMomentHistogram(const MomentHistogram& h, long lo, long hi, double scale, double w,
                         MomentKernels& kernels, Spectrum1024& target) {
  lo = std::max<long>(lo, 1);
  hi = std::min<long>(hi, kPoints);
  if (lo > hi) return;
  const long N = BuildKernels(w, kernels);
  if (N <= 0) return;
  const double* K0 = kernels.k0.data() + 3 + N;
  const double* K1 = kernels.k1.data() + 3 + N;
  const double* K2 = kernels.k2.data() + 3 + N;
  double* s = target.data();  // point l at s[l - 1]
  // Bins past hi count as empty, so the last block may run over them.
  for (long j = lo; j <= hi; j += 4) {
    double a[4] = {}, b[4] = {}, c[4] = {};
    bool any = false;
    for (long k = 0; k < 4 && j + k <= hi; ++k) {
      a[k] = scale * h.weight[j + k];
      // An orientation above its bin (f > 0) moves the line up: -f K'.
      b[k] = -scale * h.first[j + k];
      c[k] = scale * h.second[j + k];
      any = any || a[k] != 0 || b[k] != 0 || c[k] != 0;
    }
    if (!any) continue;
    const long first = std::max<long>(1, j - N), last = std::min<long>(kPoints, j + 3 + N);
    AddBlock(s + (first - 1), K0 + (first - j), K1 + (first - j), K2 + (first - j), a, b, c,
             last - first + 1);
  }
}

void DrawHistogram(const MomentHistogram& h, double w, MomentKernels& kernels, Spectrum1024& target) {
  int first = 0, last = 0;
  double sum = 0;
  for (int p = 1; p <= kPoints; ++p) {
    const double b = h.weight[p];
    sum += b;
    if (b != 0) {
      if (first == 0) first = p;
      last = p;
    }
  }
  if (first == 0 || sum == 0) return;
  DrawMomentHistogram(h, first, last, 1.0 / sum / (w * w), w, kernels, target);
}

void DrawLineHistograms(const LineHistograms& h, const LineWidths& w, MomentKernels& kernels,
                        Spectrum1024& target) {
  const double widths[3] = {w.plus, w.zero, w.minus};
  for (int m = 0; m < 3; ++m) DrawHistogram(h.line[m], widths[m], kernels, target);
}

}  // namespace korvel
