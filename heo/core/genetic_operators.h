#pragma once
// The plain evolutionary moves on coordinates 1..n of a search space:
// putting a value on its grid, crossover and mutation.
#include "fitting/search_space.h"
#include "rng.h"

namespace heo {

using korvel::ParamVec;
using korvel::SearchItem;
using korvel::SearchSpace;

// Clamps v into [min, max] and moves it to the nearest grid point
// min + k * step (k whole; a grid point beyond max gives way to the one
// below it). A step <= 0 leaves the clamped value.
double OnGrid(const SearchItem& item, double v);

// Uniform crossover: each coordinate of `child` (a copy of parent a) is
// taken from parent b with probability p.
void UniformCrossover(const ParamVec& a, const ParamVec& b, int n, double p, Rng& rng, ParamVec& child);

// Multi-point crossover: `points` distinct cuts between coordinates (at
// most n - 1) split 1..n into segments taken alternately from a and b.
void MultiPointCrossover(const ParamVec& a, const ParamVec& b, int n, int points, Rng& rng, ParamVec& child);

// Mutation: each coordinate i moves with probability p by
// round(sigma_i * N(0, 1) / step_i) grid steps (at least one step either
// way), then is kept inside the limits on the grid. sigma holds the step
// size of each coordinate (1..n).
void Mutate(const SearchSpace& space, const ParamVec& sigma, double p, Rng& rng, ParamVec& x);

}  // namespace heo
