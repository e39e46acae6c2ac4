#include "engine/line_shape.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "engine/lanes.h"

namespace korvel {

LineWidths FastMotionWidths(double tc, double W, double pa, double pg, const CallConstants& call,
                            const SpectrumConstants& consts) {
  const double tau = tc;
  const double wt = consts.omega * tau;
  const double kt = call.kappaA * tau * pa;
  const double j0 = 1.0 / (1.0 + wt * wt);
  const double ja = 1.0 / (1.0 + kt * kt);
  const double b0pg = consts.B0 * pg;
  const double gpa = kGFree * pa;
  const double A =
      ((1.5 * j0 + 2.0) * b0pg * b0pg * call.Gg + (3.5 * j0 + 1.5 * ja) * gpa * gpa * call.GA) / 15.0;
  const double B = (3.0 * j0 + 4.0) * kGFree * consts.B0 * pa * pg * call.GgA / 15.0;
  const double C = (2.0 - 0.75 * ja - 0.25 * j0) * gpa * gpa * call.GA / 15.0;
  LineWidths w;
  w.plus = (0.0044 * tau * (A + B + C) + W) / consts.delta;
  w.zero = (0.0044 * tau * A + W) / consts.delta;
  w.minus = (0.0044 * tau * (A - B + C) + W) / consts.delta;
  return w;
}

void DerivativeShape(double w, double L, double cG, LineTable& table) {
  const double n_real = common::RoundHalfEven(10.0 * w);
  // Also guards NaN and huge widths: both give no table or the cap.
  if (!(n_real > 0)) {
    table.N = 0;
    return;
  }
  const int N = n_real >= 1024 ? 1024 : static_cast<int>(n_real);
  table.N = N;
  const double inv_w = 1.0 / w;
  const double gauss = (1.0 - L) * cG;
  double* h = table.h.data();
  if (gauss == 0) {
    for (int n = 1; n <= N; ++n) {
      const double x = n * inv_w;
      const double lor = 1.0 + x * x;
      h[n] = -x * (L / (lor * lor));
    }
    return;
  }
  // exp(-ln2 x^2) at x = n/w by the recurrence g(n) = g(n-1) q(n-1),
  // q(n) = q(n-1) exp(-2c), c = ln2/w^2: two multiplications per point
  // instead of an exp, with a relative drift of order n * 1e-16. The
  // factors are refreshed from exp every 64 points to bound the drift and
  // to stop them underflowing into denormals long before the table ends.
  const double c = std::log(2.0) * inv_w * inv_w;
  const double step2 = std::exp(-2.0 * c);
  double g = 1.0, q = std::exp(-c);
  for (int n = 1; n <= N; ++n) {
    if ((n & 63) == 0) {
      const double nn = static_cast<double>(n - 1);
      g = std::exp(-c * nn * nn);
      q = std::exp(-c * (2.0 * nn + 1.0));
    }
    g *= q;
    q *= step2;
    const double x = n * inv_w;
    const double lor = 1.0 + x * x;
    h[n] = -x * (L / (lor * lor) + gauss * g);
  }
}

namespace {

// Points a line covers at most (2 N + 1, N <= 1024), rounded up to blocks of
// eight, plus the lanes' overrun.
constexpr long kRowSize = 2 * 1024 + 1 + 7 + 64;

}  // namespace

int LineExtent(double w) {
  const double n_real = common::RoundHalfEven(10.0 * w);
  if (!(n_real > 0)) return 0;
  return n_real >= 1024 ? 1024 : static_cast<int>(n_real);
}

void DrawLine(Spectrum1024& target, double P, double q, double w, double L, double cG) {
  const int N = LineExtent(w);
  if (N <= 0) return;
  // Far off the axis (or no number): nothing reaches 1..1024.
  if (!(P > -2048.0 && P < 3072.0)) return;
  const long lo = std::max<long>(1, static_cast<long>(std::ceil(P - N)));
  const long hi = std::min<long>(kPoints, static_cast<long>(std::floor(P + N)));
  if (lo > hi) return;
  double* s = target.data() - 1;  // s[1..1024]
  const double inv_w = 1.0 / w;
  const double gauss = (1.0 - L) * cG;
  const long count = hi - lo + 1;
  // The line is evaluated and added in blocks of eight points, packed (x86
  // has no packed conversion from a 64-bit integer below AVX-512, so the
  // point numbers are counted in double, where lo + i0 + k is exact).
  // The last, partial block goes through a stack row.
  const long padded = (count + 7) & ~7L;
  double* __restrict out = s + lo;
  const auto add_blocks = [&](auto value) {
    long i0 = 0;
    for (; i0 + 8 <= count; i0 += 8) StoreBlock(out + i0, LoadBlock(out + i0) - q * value(i0));
    if (i0 < count) {
      double tail[kBlockLanes];
      StoreBlock(tail, value(i0));
      for (long k = 0; i0 + k < count; ++k) out[i0 + k] -= q * tail[k];
    }
  };
  if (gauss == 0) {
    add_blocks([&](long i0) {
      const Block x = ((static_cast<double>(lo + i0) + kBlockSteps) - P) * inv_w;
      const Block lor = 1.0 + x * x;
      return Block(x * (L / (lor * lor)));
    });
    return;
  }
  // exp(-ln2 x^2) along the points by a recurrence in four interleaved
  // lanes: with d the offset [points] and c = ln2/w^2, g(d + 4) = g(d) r(d),
  // r(d) = exp(-c (8d + 16)), r(d + 4) = r(d) exp(-32c). The lanes are
  // independent, so they run packed; refreshed from exp every 64 points,
  // which bounds the drift to some 40 units in the last place.
  double g_row[kRowSize];
  const double c = std::log(2.0) * inv_w * inv_w;
  const double step2 = std::exp(-2.0 * c), step8 = std::exp(-8.0 * c), step32 = std::exp(-32.0 * c);
  for (long i0 = 0; i0 < padded; i0 += 64) {
    // The block's first four values by the one-step recurrence of
    // DerivativeShape, the lanes' ratios from one exp.
    const double d = static_cast<double>(lo + i0) - P;
    double g[4], r[4];
    g[0] = std::exp(-c * d * d);
    r[0] = std::exp(-c * (8.0 * d + 16.0));
    double r1 = std::exp(-c * (2.0 * d + 1.0));
    for (int k = 1; k < 4; ++k) {
      g[k] = g[k - 1] * r1;
      r1 *= step2;
      r[k] = r[k - 1] * step8;
    }
    const long end = std::min<long>(padded, i0 + 64);
    for (long i = i0; i < end; i += 4) {
      for (int k = 0; k < 4; ++k) {
        g_row[i + k] = g[k];
        g[k] *= r[k];
        r[k] *= step32;
      }
    }
  }
  add_blocks([&](long i0) {
    const Block x = ((static_cast<double>(lo + i0) + kBlockSteps) - P) * inv_w;
    const Block lor = 1.0 + x * x;
    return Block(x * (L / (lor * lor) + gauss * LoadBlock(g_row + i0)));
  });
}

void DrawStick(Spectrum1024& target, long p, double q, const LineTable& table) {
  const long N = table.N;
  if (N <= 0) return;
  double* s = target.data() - 1;  // s[1..1024]
  const double* h = table.h.data();
  // Upper wing: n with 1 <= p + n <= 1024.
  const long up_lo = std::max<long>(1, 1 - p);
  const long up_hi = std::min<long>(N, kPoints - p);
  for (long n = up_lo; n <= up_hi; ++n) s[p + n] += q * h[n];
  // Lower wing: n with 1 <= p - n <= 1024.
  const long lo_lo = std::max<long>(1, p - kPoints);
  const long lo_hi = std::min<long>(N, p - 1);
  for (long n = lo_lo; n <= lo_hi; ++n) s[p - n] -= q * h[n];
}

}  // namespace korvel
