#pragma once
// Fitting experiments of a session's project end to end: show each (load,
// align, simulate), run the local optimization, run the error analysis and
// keep the result in the project; on one thread or on several.
#include <vector>

#include "fitting/error_analysis.h"
#include "fitting/local_optimization.h"
#include "session/session.h"

namespace korvel {

struct ExperimentFitOutcome {
  float start_fitness = 0;  // chi^2 after showing, before the fit
  float fitness = 0;        // chi^2 of the fitted parameters
  int steps = 0;            // simplex steps of all runs together
  int evaluations = 0;      // engine calls of the simplex runs
  bool errors_valid = false;
  bool stopped = false;     // progress stopped the fit (no error analysis then)
};

// Moves each spectrum's frequency correction (ExpParams 1..SpectrumCount)
// into its Frequency, as the alignment does with its own correction; the
// simulation does not change.
void FoldFrequencyCorrections(Tspcmf& exp);

// Shows experiment i (1..ExperimentCount), then runs `runs` local
// optimizations (at least one), each starting from the best point of the
// one before, on a working copy; folds the fitted frequency corrections
// into the frequencies; then the error analysis. The fitted
// experiment, with its errors and ErrorsValid, is copied back into the
// project. `progress` sees each simplex step (steps counted within the
// current run); when it returns false the fit ends at once with its best
// point kept in the project, without the error analysis (ErrorsValid
// false). Throws the loader's SpectrumError when a spectrum cannot be
// loaded (the project is then unchanged) and FitCapacityError beyond 100
// active parameters.
ExperimentFitOutcome FitExperiment(Session& session, int i, int runs, ErrorWorkspace& ws,
                                   const SimplexProgress& progress = {});

// The same on buffers and a working copy of the caller's own; only
// experiment i of the project is written.
ExperimentFitOutcome FitExperiment(Project& project, int i, int runs, SimBuffers& buf, Tvrecica& work,
                                   ErrorWorkspace& ws, const SimplexProgress& progress = {});

// Progress of one of several fits: the experiment, and its simplex step and
// best chi^2. Called from the fitting threads (one at a time); returning
// false stops every fit at its next step.
using ExperimentsProgress = std::function<bool(int experiment, int steps, double best)>;

// A rough cost of fitting an experiment (engine cost of its domains and
// spectra times its switched parameters), to start the costliest first.
double EstimatedFitCost(const Tspcmf& exp);

// Fits the experiments `chosen` (each 1..ExperimentCount, each at most once)
// as FitExperiment does, costliest first (EstimatedFitCost), on `jobs` threads (at least one), each with
// buffers, a working copy and an error workspace of its own. The outcomes
// come in the order of `chosen` and equal those of one thread bit for bit.
// A fit stopped by `progress` keeps its best point; fits not yet begun are
// not run (their outcome says stopped). The first exception of any fit is
// rethrown after every thread has ended; experiments fitted by then keep
// their result.
std::vector<ExperimentFitOutcome> FitExperiments(Session& session, const std::vector<int>& chosen, int runs,
                                                 int jobs, const ExperimentsProgress& progress = {});

// Shows experiment i and runs the error analysis on it alone, keeping the
// errors and ErrorsValid in the project. Returns the success flag.
bool AnalyseExperimentErrors(Session& session, int i, ErrorWorkspace& ws);

}  // namespace korvel
