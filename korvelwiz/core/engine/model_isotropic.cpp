// iso: a nitroxide in fast isotropic motion (three nitrogen lines with their
// 13C satellites); trp: an isotropic radical with up to five groups of
// equivalent nuclei of any spin, all lines of one width.
#include <cmath>

#include "common/rounding.h"
#include "engine/line_shape.h"
#include "engine/models.h"

namespace korvel {

using common::RoundHalfEven;

void DrawIso(const Domain& domain, const ModelContext& ctx, Spectrum1024& target) {
  const auto& v = domain.Values;
  const double Lw = v[1], tc = v[2], W = v[3], pa = v[4], pg = v[5], d = v[0];
  const SpectrumConstants& sc = ctx.spectrum;
  const LineWidths w = FastMotionWidths(tc, W, pa, pg, ctx.call, sc);
  const double g = pg * ctx.call.giso;
  const double a = pa * ctx.call.Aiso;
  const double f = kGFree / g;
  const double A13 = ctx.settings.AC13iso, p13 = ctx.settings.AbundanceC13;
  const double widths[3] = {w.plus, w.zero, w.minus};
  const double cG = ctx.call.cG;
  for (int i = 0; i < 3; ++i) {
    const int m = 1 - i;  // +1, 0, -1
    const double wm = widths[i];
    if (LineExtent(wm) <= 0) continue;  // a width that rounds to no line draws nothing
    const double wm2 = wm * wm;
    const double centre = sc.B0 - m * a;
    // Every line at the fractional point of its field.
    DrawLine(target, FieldPosition(f * centre, sc), d * (1.0 - p13) / wm2, wm, Lw, cG);
    const double q_sat = d * p13 / (2.0 * wm2);
    DrawLine(target, FieldPosition(f * (centre + A13 / 2.0), sc), q_sat, wm, Lw, cG);
    DrawLine(target, FieldPosition(f * (centre - A13 / 2.0), sc), q_sat, wm, Lw, cG);
  }
}

namespace {

constexpr int kTrpGroups = 5;
constexpr int kTrpRows = 15;
constexpr int kTrpEntries = 150;
constexpr int kTrpSticks = 1024;

}  // namespace

void DrawTrp(const Domain& domain, const ModelContext& ctx, Spectrum1024& target) {
  const auto& v = domain.Values;
  const double Lw = v[1], W = v[2], pg = v[3], d = v[0];
  IsotropicScratch& sc = ctx.scratch.isotropic;

  // Multiplicities: row n of a group counts the spin states of n equivalent
  // nuclei per total projection (row 1 is D ones, each further row the
  // previous one convolved with D ones).
  double S[kTrpGroups], N[kTrpGroups], a[kTrpGroups], T[kTrpGroups];
  int nk[kTrpGroups], count[kTrpGroups];
  long sticks = 1;
  for (int k = 0; k < kTrpGroups; ++k) {
    S[k] = v[3 * k + 4];
    N[k] = v[3 * k + 5];
    a[k] = v[3 * k + 6];
    const double D_real = N[k] > 0 ? RoundHalfEven(2.0 * S[k] + 1.0) : 1.0;
    const double n_real = RoundHalfEven(N[k]);
    const double c_real = RoundHalfEven(2.0 * S[k] * N[k] + 1.0);
    // Beyond the tables (or a meaningless spin) the domain draws nothing,
    // and the frame's failure rule takes over.
    if (!(n_real <= kTrpRows) || !(c_real <= kTrpEntries) || !(D_real >= 1) ||
        !(D_real <= kTrpEntries))
      return;
    nk[k] = n_real > 0 ? static_cast<int>(n_real) : 0;
    count[k] = c_real > 0 ? static_cast<int>(c_real) : 0;
    sticks *= count[k];
    if (sticks > kTrpSticks) return;
    const int D = static_cast<int>(D_real);
    auto& rows = sc.rows[k];
    if (nk[k] == 0) {
      T[k] = 1;
      continue;
    }
    for (int l = 1; l <= kTrpEntries; ++l) rows[1][l] = l <= D ? 1 : 0;
    for (int n = 2; n <= nk[k]; ++n) {
      const int len = std::min(n * (D - 1) + 1, kTrpEntries);
      for (int l = 1; l <= kTrpEntries; ++l) {
        std::int64_t sum = 0;
        if (l <= len)
          for (int j = std::max(1, l - D + 1); j <= l; ++j) sum += rows[n - 1][j];
        rows[n][l] = sum;
      }
    }
    double total = 0;
    for (int l = 1; l <= count[k]; ++l) total += static_cast<double>(rows[nk[k]][l]);
    T[k] = total;
  }
  if (sticks <= 0) return;

  const SpectrumConstants& consts = ctx.spectrum;
  // Every combination of projections (group 1 outermost) is one stick.
  int idx[kTrpGroups] = {1, 1, 1, 1, 1};
  sc.stick_count = 0;
  for (long s = 0; s < sticks; ++s) {
    double shift = 0, intensity = 1;
    for (int k = 0; k < kTrpGroups; ++k) {
      shift += (idx[k] - N[k] * S[k] - 1.0) * a[k];
      if (nk[k] != 0) {
        const auto& row = sc.rows[k][nk[k]];
        intensity *= static_cast<double>(row[idx[k]]) / T[k];
      }
    }
    ++sc.stick_count;
    sc.stick_pos[sc.stick_count] = FieldPosition((consts.B0 - shift) / pg, consts);
    sc.stick_int[sc.stick_count] = intensity;
    for (int k = kTrpGroups - 1; k >= 0; --k) {
      if (++idx[k] <= count[k]) break;
      idx[k] = 1;
    }
  }

  const double w = W / consts.delta;
  if (LineExtent(w) <= 0) return;
  const double q0 = d / (w * w);
  for (int s = 1; s <= sc.stick_count; ++s)
    DrawLine(target, sc.stick_pos[s], q0 * sc.stick_int[s], w, Lw, ctx.call.cG);
}

}  // namespace korvel
