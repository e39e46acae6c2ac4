#pragma once
// The knowledge-based operators: moves that use what a solution means, a
// set of nitroxide spectral components (domains) with weights.
//
// - Polarity sorter. Domains of one type are interchangeable: swapping two
//   of them, weights included, gives the same spectrum. Two parents may
//   then hold the same components in different orders, and crossover
//   would mix a fast, polar component of one with a slow, apolar one of the
//   other. Before crossover the sorter reorders the second parent's
//   interchangeable domains so that each lies nearest to the first
//   parent's domain in its place: least sum over the switched parameters
//   (mobility, line width and the polarity factors pa, pg alike) of the
//   squared difference relative to the parameter's range, plus the squared
//   difference of the absolute weights.
// - tc-d and W-d equilibrators. A domain's weight is its share of the
//   double integral, but the spectrum sees its peak heights, which for a
//   derivative line of width G scale as d / G^2. A broader component (longer
//   correlation time tc, larger W) with the same weight looks weaker, so tc
//   or W and d trade off and a plain mutation of one of them is nearly
//   always rejected. The equilibrator moves tc (or W) of one domain by a
//   mutation step and rescales its weight by (G'/G)^2, with the effective
//   width G = W + kTcWidth * tc (W alone for a type without tc), and the
//   other domains' weights by the common factor that keeps the sum at 1.
//   Its peak heights stay, so the move explores along the valley.
//
// All operators keep every coordinate inside its limits on its grid and the
// weights summing to 1 (they change conditional weights only). They need
// the weights of all domains free (every domain's weight switched but the
// last's, which has none): otherwise they do nothing.
#include <array>

#include "genetic_operators.h"
#include "project/records.h"

namespace heo {

// How much the effective width of a fast-motion nitroxide line grows per
// nanosecond of correlation time [G/ns]: the high-field line broadens by
// roughly (4/45)(dA)^2 tc with the hyperfine anisotropy dA near 27 G,
// a few gauss per nanosecond.
inline constexpr double kTcWidth = 2.0;

// Where each domain's switched palette rows lie in the search space.
struct DomainLayout {
  int domains = 0;
  const korvel::Tspcmf* exp = nullptr;
  // gene[k][p]: coordinate of row p of domain k, or 0 when not switched.
  std::array<std::array<int, korvel::kMaxParams + 1>, korvel::kMaxDomains + 1> gene{};
  std::array<int, korvel::kMaxDomains + 1> tc_row{}, w_row{};  // rows of "tc" and "W", or 0
  bool free_weights = false;
};

DomainLayout MakeLayout(const korvel::Tspcmf& exp, const SearchSpace& space);

// Absolute weights d1..dN of the solution x (stick breaking of its
// conditional weights); index 0 unused.
std::array<double, korvel::kMaxDomains + 1> AbsoluteWeights(const DomainLayout& layout, const ParamVec& x);

// Sets the conditional weights of x from absolute weights d1..dN.
void SetAbsoluteWeights(const DomainLayout& layout, const SearchSpace& space,
                        const std::array<double, korvel::kMaxDomains + 1>& d, ParamVec& x);

// Reorders the interchangeable domains of x to line up with `reference`.
// Returns true when the order changed.
bool PolaritySort(const DomainLayout& layout, const SearchSpace& space, const ParamVec& reference, ParamVec& x);

// The equilibrators; `sigma` as for Mutate. Return false when no domain
// qualifies (nothing changed).
bool EquilibrateTcD(const DomainLayout& layout, const SearchSpace& space, const ParamVec& sigma, Rng& rng,
                    ParamVec& x);
bool EquilibrateWD(const DomainLayout& layout, const SearchSpace& space, const ParamVec& sigma, Rng& rng,
                   ParamVec& x);

}  // namespace heo
