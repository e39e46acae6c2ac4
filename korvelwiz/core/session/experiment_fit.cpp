#include "session/experiment_fit.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/simulate.h"
#include "session/run_on_threads.h"

namespace korvel {

void FoldFrequencyCorrections(Tspcmf& exp) {
  // The engine simulates spectrum s at Frequency + ExpParams[s].Value; the
  // sum is kept as the frequency, so that showing the experiment again
  // (which resets the corrections) starts from the fitted state.
  for (int s = 1; s <= exp.SpectrumCount; ++s) {
    exp.Spectra[s].Frequency += exp.ExpParams[s].Value;
    exp.ExpParams[s].Value = 0;
  }
}

ExperimentFitOutcome FitExperiment(Session& session, int i, int runs, ErrorWorkspace& ws,
                                   const SimplexProgress& progress) {
  const ExperimentFitOutcome out =
      FitExperiment(session.project, i, runs, *session.buffers, session.work, ws, progress);
  session.project.CurrentExperiment = i;
  return out;
}

ExperimentFitOutcome FitExperiment(Project& project, int i, int runs, SimBuffers& buf, Tvrecica& work,
                                   ErrorWorkspace& ws, const SimplexProgress& progress) {
  ShowExperiment(project, i, buf, work);
  ExperimentFitOutcome out;
  out.start_fitness = project.Experiment(i).Fitness;
  work = WorkingCopy(project, i);
  // Each run starts from the vertex the previous one ended on, with a
  // fresh simplex around it: a restart escapes a simplex collapsed in one
  // direction.
  for (int run = 1; run <= (runs < 1 ? 1 : runs) && !out.stopped; ++run) {
    const SimplexOutcome o = LocalOptimization(work, buf, progress);
    out.steps += o.steps;
    out.evaluations += o.evaluations;
    out.fitness = o.fitness;
    out.stopped = o.stopped;
  }
  FoldFrequencyCorrections(work.exp);
  out.errors_valid = !out.stopped && ErrorAnalysis(work, buf, ws);
  work.exp.ErrorsValid = out.errors_valid;
  out.fitness = work.exp.Fitness;
  project.Experiment(i) = work.exp;
  return out;
}

double EstimatedFitCost(const Tspcmf& exp) {
  // Microseconds of one engine call per domain of each type at X band (the
  // engine benchmarks), times the engine calls a fit takes, which grow
  // with the number of switched parameters.
  static constexpr double kCallCost[kDomainTypeCount] = {12, 70, 280, 1200, 145, 57, 70, 75, 11};
  double call = 0;
  for (int k = 1; k <= exp.DomainCount; ++k) {
    const int type = exp.Domains[k].type;
    call += type >= 0 && type < kDomainTypeCount ? kCallCost[type] : 0;
  }
  return call * exp.SpectrumCount * (ActiveParamCount(exp) + 2);
}

std::vector<ExperimentFitOutcome> FitExperiments(Session& session, const std::vector<int>& chosen, int runs,
                                                 int jobs, const ExperimentsProgress& progress) {
  std::vector<ExperimentFitOutcome> outcomes(chosen.size());
  // The costliest fits start first, so that the threads end together
  // rather than one of them starting the longest fit last. The outcomes
  // keep the order of `chosen`.
  std::vector<std::size_t> order(chosen.size());
  for (std::size_t c = 0; c < order.size(); ++c) order[c] = c;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return EstimatedFitCost(session.project.Experiment(chosen[a])) >
           EstimatedFitCost(session.project.Experiment(chosen[b]));
  });
  for (ExperimentFitOutcome& o : outcomes) o.stopped = true;
  const int threads = std::max(1, std::min<int>(jobs, static_cast<int>(chosen.size())));

  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;  // serialises progress and diagnostics
  // Every thread writes its diagnostics beside the same project file: one
  // writer at a time.
  const DiagnosticSink& session_sink = session.buffers->diagnostics;
  const DiagnosticSink sink = [&](std::string_view text) {
    const std::lock_guard<std::mutex> hold(lock);
    if (session_sink) session_sink(text);
  };

  auto worker = [&] {
    auto buf = MakeSimBuffers();
    buf->diagnostics = sink;
    auto ws = MakeErrorWorkspace();
    Tvrecica work;
    for (std::size_t taken = next++; taken < order.size() && !stop; taken = next++) {
      const std::size_t c = order[taken];
      const int i = chosen[c];
      const SimplexProgress step = [&](int steps, double best) {
        if (stop) return false;
        if (!progress) return true;
        const std::lock_guard<std::mutex> hold(lock);
        if (!progress(i, steps, best)) stop = true;
        return !stop;
      };
      outcomes[c] = FitExperiment(session.project, i, runs, *buf, work, *ws, step);
    }
  };

  RunOnThreads(threads, worker, stop);
  return outcomes;
}

bool AnalyseExperimentErrors(Session& session, int i, ErrorWorkspace& ws) {
  ShowExperiment(session, i);
  Tvrecica work = WorkingCopy(session.project, i);
  work.exp.ErrorsValid = ErrorAnalysis(work, *session.buffers, ws);
  session.project.Experiment(i) = work.exp;
  return work.exp.ErrorsValid;
}

}  // namespace korvel
