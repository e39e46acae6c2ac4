/*
 * Connects the bounded simplex to the engine. LocalOptimization collects the search space and
 * copies its current values into a vector. DownhillSimplex wraps SimulateExperiment as the chi^2
 * objective. LocalSimplexRules builds the stopping rules from the noise threshold and a step
 * budget of DsoMaxGenPerParam per coordinate.
 */
#include "fitting/local_optimization.h"

#include "engine/simulate.h"

namespace korvel {

double NoiseThreshold(const Tspcmf& exp) {
  double sum = 0;
  int positive = 0;
  for (int s = 1; s <= exp.SpectrumCount && s <= kMaxSpectra; ++s) {
    const double nw = exp.Spectra[s].NoiseWeight;
    // Every NoiseWeight, including zero and negative ones, goes into the sum, but only positive
    // ones are counted; for example, weights 2, 0, 4 give 6 / 2 = 3.
    sum += nw;
    if (nw > 0) ++positive;
  }
  return positive > 0 ? sum / positive : 0.0;
}

SimplexRules LocalSimplexRules(const Tvrecica& work, int n) {
  return {NoiseThreshold(work.exp), static_cast<long>(work.settings.DsoMaxGenPerParam) * n};
}

SimplexOutcome DownhillSimplex(Tvrecica& work, const SearchSpace& space, ParamVec& vector,
                               SimBuffers& buf, const SimplexProgress& progress) {
  const SimplexObjective chi2 = [&](const ParamVec& v) {
    return static_cast<double>(SimulateExperiment(work, v, buf));
  };
  return BoundedSimplex(chi2, space, vector, LocalSimplexRules(work, space.count), progress);
}

SimplexOutcome LocalOptimization(Tvrecica& work, SimBuffers& buf, const SimplexProgress& progress) {
  SearchSpace space;
  CollectSearchSpace(work, space);
  ParamVec vector{};
  SearchStart(space, vector);
  return DownhillSimplex(work, space, vector, buf, progress);
}

}  // namespace korvel
