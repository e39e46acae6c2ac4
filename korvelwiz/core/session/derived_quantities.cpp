#include "session/derived_quantities.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "engine/constants.h"
#include "engine/resonance_fields.h"

namespace korvel {
namespace {

// Palette row (1..n) of the parameter named `name` of a type, 0 when the
// type has none. Value slot and error row of a non-weight parameter share
// this number.
int RowOf(DomainType type, std::string_view name) {
  const int n = ParamCount(type);
  for (int i = 0; i + 1 < n; ++i)
    if (Param(type, i).name == name) return i + 1;
  return 0;
}

// f at the domain's values and its error from the switched rows among
// `rows`, by central differences: the quantities are smooth (linear or
// rational) in their parameters, so a relative step of 1e-6 is exact to
// far below any error worth printing.
DerivedValue Propagate(const Domain& d, std::initializer_list<int> rows,
                       const std::function<double(const Domain&)>& f) {
  DerivedValue out;
  out.value = f(d);
  double variance = 0;
  for (int row : rows) {
    if (row < 1 || !d.Switches[row]) continue;
    const double e = d.Errors[row];
    if (!(e > 0) || !std::isfinite(e)) continue;
    const double h = 1e-6 * std::max(std::abs(d.Values[row]), 1.0);
    Domain up = d, down = d;
    up.Values[row] += h;
    down.Values[row] -= h;
    const double slope = (f(up) - f(down)) / (2 * h);
    variance += slope * e * slope * e;
  }
  out.error = std::sqrt(variance);
  return out;
}

}  // namespace

DomainDerived DeriveDomainQuantities(const ProjectSettings& s, const Tspcmf& exp, int domain) {
  DomainDerived out;
  if (domain < 1 || domain > std::min<int>(exp.DomainCount, kMaxDomains)) return out;
  const Domain& d = exp.Domains[domain];
  if (ParamCount(d.type) == 0) return out;
  const int pa = RowOf(d.type, "pa"), pg = RowOf(d.type, "pg"), pr = RowOf(d.type, "pr");
  const int wex = RowOf(d.type, "Wex");
  const double g_trace = (s.gxx + s.gyy + s.gzz) / 3.0;
  const double a_trace = (s.Axx + s.Ayy + s.Azz) / 3.0;

  // The model's own isotropic g (before the frequency correction).
  std::function<double(const Domain&)> g_model;
  if (d.type == kTrp) {
    g_model = [pg](const Domain& x) { return kGFree * x.Values[pg]; };
  } else if (pr != 0) {
    // Polarity (pa) and proticity (pr) shift each principal g value by a
    // fraction of its distance from the free-electron value.
    g_model = [&s, pa, pr](const Domain& x) {
      const double p = x.Values[pa], q = x.Values[pr];
      const double gx = s.gxx + (s.gxx - kGElectron) * (-0.77 * (p - 1.0) - q);
      const double gy = s.gyy + (s.gyy - kGElectron) * (-0.06) * (p - 1.0);
      const double gz = s.gzz + (s.gzz - kGElectron) * (-0.12) * (p - 1.0);
      return (gx + gy + gz) / 3.0;
    };
  } else {
    g_model = [pg, g_trace](const Domain& x) { return x.Values[pg] * g_trace; };
  }
  const auto g_rows = {pa, pg, pr};

  if (d.type != kTrp && pa != 0) {
    out.has_coupling = true;
    out.aN_gauss = Propagate(d, {pa}, [pa, a_trace](const Domain& x) { return x.Values[pa] * a_trace; });
    out.aN_MHz = Propagate(d, {pa, pg, pr}, [&](const Domain& x) {
      return kBohrMHzPerGauss * g_model(x) * x.Values[pa] * a_trace;
    });
  }
  out.spectra = std::clamp<int>(exp.SpectrumCount, 0, kMaxSpectra);
  for (int sl = 1; sl <= out.spectra; ++sl) {
    const double nu = exp.Spectra[sl].Frequency;
    const double corrected = nu + exp.ExpParams[sl].Value;
    const double factor = corrected != 0 ? nu / corrected : 1.0;
    out.g_iso[sl] = Propagate(d, g_rows, [&](const Domain& x) { return factor * g_model(x); });
  }
  if (wex != 0) {
    out.has_exchange = true;
    out.exchange_MHz = Propagate(d, {wex, pa, pg, pr}, [&](const Domain& x) {
      return kBohrMHzPerGauss * g_model(x) * x.Values[wex];
    });
  }
  return out;
}

}  // namespace korvel
