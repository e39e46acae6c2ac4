#pragma once
// The bounded downhill simplex (Nelder-Mead) on any objective over the
// coordinates 1..n of a parameter vector (n <= 100). The local optimization
// runs it on chi^2 of an experiment; the global optimizer's hybrid step and
// the tests run it on plain functions.
//
// Coordinate i starts at x[i] and is bounded by [space.item(i).min, max];
// the initial simplex displaces it by sqrt((max - min) * step), the
// geometric mean of its range and grid step (no displacement when that
// product is not positive, e.g. equal limits). Vertices 1..n are evaluated
// first, then the start. Reflections and expansions are clamped to the
// bounds (upper bound first); contractions and shrinks stay inside the
// simplex. The search stops when an expansion gains less than `tau`
// relative to the best value after more than 40 steps, when the step count
// exceeds `max_steps`, or when `progress` returns false. Then the best
// vertex goes to x and is evaluated once more, so that whatever the
// objective leaves behind (the engine's buffers) matches it. Nothing is
// allocated per step.
#include <functional>

#include "engine/sim_buffers.h"
#include "fitting/search_space.h"

namespace korvel {

using SimplexObjective = std::function<double(const ParamVec& x)>;

// Called after every step (a reflection, expansion or contraction, or a
// whole shrink) with the step count and the best value so far. Returning
// false stops the search there (the best point is kept, as at a normal
// finish).
using SimplexProgress = std::function<bool(int steps, double best)>;

struct SimplexRules {
  double tau = 0;       // relative gain of an expansion below which the search ends (0: never)
  long max_steps = 0;   // the search ends when the step count exceeds this
};

struct SimplexOutcome {
  int parameters = 0;   // n, the number of coordinates
  int steps = 0;        // the step count at the stop (starts at n + 1)
  int evaluations = 0;  // objective calls, the final one included
  float fitness = 0;    // the objective at the best point, in single precision
  bool stopped = false; // progress asked to stop
};

// Displacement of a coordinate in the initial simplex:
// sqrt((max - min) * step), or 0 when that product is not positive.
double InitialDisplacement(const SearchItem& item);

// Minimizes `f` over the first space.count coordinates from `x`; leaves the
// best point in x. With no coordinate it only evaluates x once.
SimplexOutcome BoundedSimplex(const SimplexObjective& f, const SearchSpace& space, ParamVec& x,
                              const SimplexRules& rules, const SimplexProgress& progress = {});

}  // namespace korvel
