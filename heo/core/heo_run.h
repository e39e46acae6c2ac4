#pragma once
// One run of the hybrid evolutionary algorithm over the coordinates 1..n
// of a search space (n <= 100), minimizing any objective. Every value an
// evolutionary move makes lies inside the coordinate's limits on its grid
// (min + k * step); the simplex of the hybridization refines between grid
// points, still inside the limits. A run is reproducible: the same
// problem, settings and seed give the same population bit for bit.
//
// A generation: sort; keep the elite unchanged; fill the rest with children
// of two tournament-selected parents: the polarity sorter lines up the
// second parent's domains with the first's, crossover (uniform or
// multi-point), mutation by a Gaussian step of whole grid units, the
// equilibrators, evaluation and, with "During", a short simplex. After the
// last generation "After" refines the best part of the population with the
// bounded simplex.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/sim_buffers.h"
#include "fitting/search_space.h"
#include "fitting/simplex.h"
#include "heo_settings.h"
#include "project/records.h"

namespace heo {

using korvel::ParamVec;
using korvel::SearchSpace;

struct Individual {
  ParamVec x{};        // coordinates 1..n
  double fitness = 0;  // objective at x
};

// The problem a run works on. `layout`, when given, is the experiment whose
// search space `space` is (CollectSearchSpace): the knowledge-based
// operators need its domains; without it they do nothing.
struct HeoProblem {
  SearchSpace space;
  korvel::SimplexObjective objective;
  const korvel::Tspcmf* layout = nullptr;
  double tau = 0;  // the simplex's relative-gain threshold (NoiseThreshold)
};

// Called once per generation (0 = the evaluated initial population) with
// the best value so far; returning false stops the run there.
using HeoProgress = std::function<bool(int generation, double best)>;

struct HeoRunResult {
  std::vector<Individual> population;  // best first
  int generations = 0;                 // generations completed
  long evaluations = 0;                // objective calls
  bool stopped = false;                // progress stopped the run
};

// The seed of run `run` of experiment `experiment` under the user's seed:
// distinct, well mixed and independent of threads or machines.
std::uint64_t RunSeed(std::uint64_t seed, int experiment, int run);

// A seed as the user types it: decimal digits only, at most `largest`.
// Nothing else is a seed ("-1", "1e23", 2^64, "+5"): a conversion that wraps
// or saturates would give every such text the same seed without a word.
// Empty when the text is no seed.
std::optional<std::uint64_t> ParseSeed(std::string_view text,
                                       std::uint64_t largest = std::numeric_limits<std::uint64_t>::max());

// Runs the algorithm. The initial population holds the start vector
// `start` (coordinates 1..n, clamped and put on the grid) and random grid
// points drawn uniformly inside the limits.
HeoRunResult RunHeo(const HeoProblem& problem, const HeoSettings& settings, const ParamVec& start,
                    std::uint64_t seed, const HeoProgress& progress = {});

}  // namespace heo
