/*
 * Binds one experiment to the evolutionary run. The objective is the engine's chi^2 on a private
 * copy of the experiment and its spectra. A chosen solution is written back by simulating it and
 * folding its frequency corrections.
 */
#include "experiment_problem.h"

#include "engine/simulate.h"
#include "fitting/local_optimization.h"
#include "session/experiment_fit.h"

namespace heo {

std::shared_ptr<const korvel::LoadedSpectra> CopySpectra(const korvel::LoadedSpectra& buffers) {
  return std::make_shared<const korvel::LoadedSpectra>(buffers);
}

HeoRunResult RunExperimentHeo(const ExperimentInput& input, const HeoSettings& settings, std::uint64_t seed,
                              const HeoProgress& progress) {
  // Fresh buffers and a copied experiment per call keep concurrent runs apart. The objective
  // captures both by reference, which holds because RunHeo returns before they go out of scope.
  auto buf = korvel::MakeSimBuffers();
  static_cast<korvel::LoadedSpectra&>(*buf) = *input.spectra;
  korvel::Tvrecica work = input.work;
  HeoProblem problem;
  korvel::CollectSearchSpace(work, problem.space);
  problem.layout = &input.work.exp;
  problem.tau = korvel::NoiseThreshold(work.exp);
  problem.objective = [&](const ParamVec& v) { return static_cast<double>(korvel::SimulateExperiment(work, v, *buf)); };
  ParamVec start{};
  korvel::SearchStart(problem.space, start);
  return RunHeo(problem, settings, start, seed, progress);
}

float ApplySolution(korvel::Tvrecica& work, const ParamVec& x, korvel::SimBuffers& buf) {
  const float f = korvel::SimulateExperiment(work, x, buf);
  korvel::FoldFrequencyCorrections(work.exp);
  return f;
}

}  // namespace heo
