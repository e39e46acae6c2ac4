#pragma once
// Local optimization: the bounded downhill simplex (simplex.h) over the
// switched-on parameters of one experiment, with SimulateExperiment as the
// objective (chi^2 of the working copy's spectra in buf.ExpRaw).
//
// Search space: the canonical vector (search_space.h), at most 100
// coordinates, each starting at its current value inside its limits. The
// search stops when an expansion gains less than tau relative to the best
// value (tau = mean NoiseWeight of the spectra with a positive one) after
// more than 40 steps, when the step count exceeds DsoMaxGenPerParam * n, or
// when `progress` asks to stop. Nothing is allocated per step.
#include "engine/sim_buffers.h"
#include "fitting/search_space.h"
#include "fitting/simplex.h"
#include "project/records.h"

namespace korvel {

// Progress of the error analysis: simulations done and the base chi^2;
// `user` is passed through.
using FitProgressFn = void (*)(int steps, double best, void* user);

// The stopping rules of the local optimization for the working copy.
SimplexRules LocalSimplexRules(const Tvrecica& work, int n);

// Optimizes the first `n` coordinates of `space` starting from `vector`
// (1..n). Leaves the best point in `vector` and, through a final engine
// call, in work.exp (values, weights, Fitness) and `buf`, also when
// `progress` stopped the search.
SimplexOutcome DownhillSimplex(Tvrecica& work, const SearchSpace& space, ParamVec& vector,
                               SimBuffers& buf, const SimplexProgress& progress = {});

// Collects the search space of the working copy and runs DownhillSimplex
// from its current values. With no active parameter it only re-evaluates
// the starting point. Throws FitCapacityError beyond 100 active parameters.
SimplexOutcome LocalOptimization(Tvrecica& work, SimBuffers& buf, const SimplexProgress& progress = {});

// The noise threshold tau of the first stopping rule: the sum of the
// spectra's NoiseWeight divided by the number of positive ones (0 when none
// is positive, which leaves only the step-count rule).
double NoiseThreshold(const Tspcmf& exp);

}  // namespace korvel
