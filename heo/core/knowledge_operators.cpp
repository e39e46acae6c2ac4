/*
 * Implements the knowledge-based moves on a solution vector. MakeLayout maps each domain's
 * switched rows and weight to coordinates once, and every operator reads that DomainLayout.
 * Weights are stored as conditional stick-breaking values, so the operators turn them into
 * absolute shares with AbsoluteWeights, change those, and write them back through
 * SetAbsoluteWeights, which keeps the sum at 1. PolaritySort permutes the interchangeable domains
 * of x to match a reference, and both equilibrators share one routine that moves tc or W of a
 * random domain and rescales the weights.
 */
#include "knowledge_operators.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace heo {

using korvel::Domain;
using korvel::kMaxDomains;
using Weights = std::array<double, kMaxDomains + 1>;

namespace {

std::size_t U(int i) { return static_cast<std::size_t>(i); }

// Row n of a type is its weight, so only rows 1..n-1 are searched; 0 means the type has no row of
// that name.
int RowNamed(korvel::DomainType t, std::string_view name) {
  const int n = korvel::ParamCount(t);
  for (int p = 1; p < n; ++p)
    if (korvel::Param(t, p - 1).name == name) return p;
  return 0;
}

// The value of row p (< n) of domain k in x, or the experiment's own when
// the row is not switched.
double RowValue(const DomainLayout& l, int k, int p, const ParamVec& x) {
  const int g = l.gene[U(k)][U(p)];
  return g > 0 ? x[U(g)] : l.exp->Domains[U(k)].Values[U(p)];
}

// Two domains may swap only when they have the same type and group, the same rows switched, and
// equal values in every unswitched row. Under those conditions, copying the switched rows alone
// swaps them completely. The weight row n is not compared.
bool Interchangeable(const DomainLayout& l, int a, int b) {
  const Domain& da = l.exp->Domains[U(a)];
  const Domain& db = l.exp->Domains[U(b)];
  if (da.type != db.type || da.GroupCode != db.GroupCode) return false;
  const int n = korvel::ParamCount(da.type);
  for (int p = 1; p < n; ++p) {
    const bool sa = l.gene[U(a)][U(p)] > 0, sb = l.gene[U(b)][U(p)] > 0;
    if (sa != sb) return false;
    if (!sa && da.Values[U(p)] != db.Values[U(p)]) return false;
  }
  return true;
}

// Cost of putting domain j of x in the place of domain k of the reference.
double PlaceCost(const DomainLayout& l, const SearchSpace& space, const ParamVec& ref, const Weights& dref, int k,
                 const ParamVec& x, const Weights& dx, int j) {
  const int n = korvel::ParamCount(l.exp->Domains[U(k)].type);
  double cost = 0;
  for (int p = 1; p < n; ++p) {
    const int gk = l.gene[U(k)][U(p)], gj = l.gene[U(j)][U(p)];
    if (gk == 0) continue;
    const korvel::SearchItem& item = space.item(gk);
    const double range = item.max - item.min;
    // A coordinate with no positive range adds nothing instead of dividing by zero.
    if (!(range > 0)) continue;
    const double t = (ref[U(gk)] - x[U(gj)]) / range;
    cost += t * t;
  }
  // The absolute-weight difference is added unscaled, since weights already lie in 0..1.
  const double w = dref[U(k)] - dx[U(j)];
  return cost + w * w;
}

// Moves row `row` of one qualifying domain and rescales its weight by the
// square of the change of its effective width.
bool Equilibrate(const DomainLayout& l, const SearchSpace& space, const ParamVec& sigma, Rng& rng, ParamVec& x,
                 bool move_tc) {
  if (!l.free_weights) return false;
  std::array<int, kMaxDomains> candidates{};
  int count = 0;
  for (int k = 1; k <= l.domains; ++k) {
    const int row = move_tc ? l.tc_row[U(k)] : l.w_row[U(k)];
    // Only a domain whose row exists and is switched can be moved.
    if (row > 0 && l.gene[U(k)][U(row)] > 0) candidates[U(count++)] = k;
  }
  if (count == 0) return false;
  const int k = candidates[U(rng.Below(count))];
  const int tc_row = l.tc_row[U(k)], w_row = l.w_row[U(k)];
  auto width = [&](const ParamVec& v) {
    const double tc = tc_row > 0 ? std::max(0.0, RowValue(l, k, tc_row, v)) : 0.0;
    const double w = w_row > 0 ? std::max(0.0, RowValue(l, k, w_row, v)) : 0.0;
    // Negative values count as 0 and the width has a floor of 0.05, so the ratio below never
    // divides by zero. Example: W 1.0 and tc 0.5 give 1.0 + 2.0*0.5 = 2.0.
    return std::max(0.05, w + kTcWidth * tc);
  };
  const double before = width(x);
  const int g = l.gene[U(k)][U(move_tc ? tc_row : w_row)];
  const korvel::SearchItem& item = space.item(g);
  // Moves are whole grid units; a coordinate without a step uses a thousandth of its range.
  const double unit = item.step > 0 ? item.step : (item.max - item.min) / 1000.0;
  double steps = std::nearbyint(sigma[U(g)] * rng.Normal() / unit);
  // A draw that rounds to zero still moves one unit in a random direction, so rounding alone never
  // leaves x unchanged.
  if (steps == 0) steps = rng.Chance(0.5) ? 1 : -1;
  x[U(g)] = OnGrid(item, x[U(g)] + steps * unit);
  const double ratio = width(x) / before;

  Weights d = AbsoluteWeights(l, x);
  // Peak height scales as d / G^2, so d is multiplied by the squared width ratio. Example: d 0.2
  // and ratio 1.1 give 0.242, and the others, summing to 0.8, are each scaled by 0.758/0.8. If
  // domain k held all the weight, the remaining share is split evenly.
  const double dk = std::clamp(d[U(k)] * ratio * ratio, 0.0, 1.0);
  const double rest = 1.0 - d[U(k)];
  for (int j = 1; j <= l.domains; ++j) {
    if (j == k) continue;
    d[U(j)] = rest > 0 ? d[U(j)] * (1.0 - dk) / rest : (1.0 - dk) / (l.domains - 1);
  }
  d[U(k)] = dk;
  SetAbsoluteWeights(l, space, d, x);
  return true;
}

}  // namespace

DomainLayout MakeLayout(const korvel::Tspcmf& exp, const SearchSpace& space) {
  DomainLayout l;
  l.exp = &exp;
  l.domains = std::clamp(exp.DomainCount, 0, kMaxDomains);
  // Coordinates up to exp_count are not domain rows; each later one is recorded under its domain
  // and row.
  for (int i = space.exp_count + 1; i <= space.count; ++i) {
    const korvel::SearchItem& item = space.item(i);
    l.gene[U(item.domain)][U(item.index)] = i;
  }
  l.free_weights = l.domains >= 2;
  for (int k = 1; k <= l.domains; ++k) {
    const korvel::DomainType t = exp.Domains[U(k)].type;
    l.tc_row[U(k)] = RowNamed(t, "tc");
    l.w_row[U(k)] = RowNamed(t, "W");
    // Weights are free only with two or more domains and with row n switched for every domain but
    // the last, whose share is the remainder.
    if (k < l.domains && l.gene[U(k)][U(korvel::ParamCount(t))] == 0) l.free_weights = false;
  }
  return l;
}

// Stick breaking example: conditional weights 0.5 and 0.4 with three domains give d = 0.5, 0.2,
// 0.3. An unswitched weight comes from the experiment, and each conditional value is clamped to
// 0..1.
Weights AbsoluteWeights(const DomainLayout& l, const ParamVec& x) {
  Weights d{};
  double remaining = 1.0;
  for (int k = 1; k <= l.domains; ++k) {
    if (k == l.domains) {
      d[U(k)] = remaining;
      break;
    }
    const int n = korvel::ParamCount(l.exp->Domains[U(k)].type);
    const int g = l.gene[U(k)][U(n)];
    const double r = std::clamp(g > 0 ? x[U(g)] : l.exp->Domains[U(k)].ConditionalWeight(), 0.0, 1.0);
    d[U(k)] = remaining * r;
    remaining *= 1.0 - r;
  }
  return d;
}

void SetAbsoluteWeights(const DomainLayout& l, const SearchSpace& space, const Weights& d, ParamVec& x) {
  double remaining = 1.0;
  for (int k = 1; k < l.domains; ++k) {
    const int n = korvel::ParamCount(l.exp->Domains[U(k)].type);
    const int g = l.gene[U(k)][U(n)];
    // Inverse of AbsoluteWeights: r = d / remaining. Once the remainder is practically 0, later
    // shares cannot be expressed and r is 0.
    const double r = remaining > 1e-12 ? std::clamp(d[U(k)] / remaining, 0.0, 1.0) : 0.0;
    if (g > 0) x[U(g)] = OnGrid(space.item(g), r);
    // Continue from the weight actually stored, so the rest stays consistent.
    const double stored = g > 0 ? x[U(g)] : r;
    remaining *= 1.0 - stored;
  }
}

bool PolaritySort(const DomainLayout& l, const SearchSpace& space, const ParamVec& reference, ParamVec& x) {
  if (!l.free_weights) return false;
  const Weights dref = AbsoluteWeights(l, reference);
  const Weights dx = AbsoluteWeights(l, x);
  // Classes of interchangeable domains, each listed in palette order.
  std::array<int, kMaxDomains + 1> placed{};  // placed[k]: the domain of x that goes to place k
  for (int k = 1; k <= l.domains; ++k) placed[U(k)] = k;
  std::array<bool, kMaxDomains + 1> seen{};
  bool changed = false;
  // Each unseen domain starts a class containing itself and every later unseen domain
  // interchangeable with it; members come out in ascending order.
  for (int a = 1; a <= l.domains; ++a) {
    if (seen[U(a)]) continue;
    std::array<int, kMaxDomains> members{};
    int m = 0;
    for (int b = a; b <= l.domains; ++b)
      if (!seen[U(b)] && Interchangeable(l, a, b)) {
        seen[U(b)] = true;
        members[U(m++)] = b;
      }
    if (m < 2) continue;
    std::array<int, kMaxDomains> perm = members, best = members;
    double best_cost = 0;
    // The unchanged order is the baseline, and a permutation replaces it only when strictly
    // cheaper, so ties leave the domains where they are.
    for (int i = 0; i < m; ++i)
      best_cost += PlaceCost(l, space, reference, dref, members[U(i)], x, dx, members[U(i)]);
    // next_permutation visits all m! orders only when it starts from a sorted range.
    std::sort(perm.begin(), perm.begin() + m);
    do {
      double cost = 0;
      // perm[i] is the domain of x proposed for place members[i].
      for (int i = 0; i < m; ++i) cost += PlaceCost(l, space, reference, dref, members[U(i)], x, dx, perm[U(i)]);
      if (cost < best_cost - 1e-15) {
        best_cost = cost;
        best = perm;
      }
    } while (std::next_permutation(perm.begin(), perm.begin() + m));
    for (int i = 0; i < m; ++i) {
      placed[U(members[U(i)])] = best[U(i)];
      if (best[U(i)] != members[U(i)]) changed = true;
    }
  }
  if (!changed) return false;
  // Copying reads from a snapshot, since the places being written are also sources.
  const ParamVec old = x;
  Weights d{};
  for (int k = 1; k <= l.domains; ++k) {
    const int j = placed[U(k)];
    d[U(k)] = dx[U(j)];
    const int n = korvel::ParamCount(l.exp->Domains[U(k)].type);
    for (int p = 1; p < n; ++p) {
      const int gk = l.gene[U(k)][U(p)];
      // Unswitched rows need no copy, because Interchangeable made them equal across the class.
      if (gk > 0) x[U(gk)] = old[U(l.gene[U(j)][U(p)])];
    }
  }
  // Weights follow their domains: place k takes the absolute weight of the domain moved into it.
  SetAbsoluteWeights(l, space, d, x);
  return true;
}

bool EquilibrateTcD(const DomainLayout& l, const SearchSpace& space, const ParamVec& sigma, Rng& rng, ParamVec& x) {
  return Equilibrate(l, space, sigma, rng, x, true);
}

bool EquilibrateWD(const DomainLayout& l, const SearchSpace& space, const ParamVec& sigma, Rng& rng, ParamVec& x) {
  return Equilibrate(l, space, sigma, rng, x, false);
}

}  // namespace heo
