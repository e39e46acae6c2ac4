#pragma once
// The hybrid evolutionary algorithm over one experiment: its switched-on
// parameters in canonical order (the frequency corrections included, as
// the local optimization has them), chi^2 by the engine as the objective.
#include <cstdint>
#include <memory>

#include "engine/sim_buffers.h"
#include "heo_run.h"

namespace heo {

// What a run needs of an experiment: the working copy as shown (frequency
// corrections initialised, spectra aligned) and the loaded spectra it was
// shown with. A run copies both; they are not changed.
struct ExperimentInput {
  korvel::Tvrecica work;
  std::shared_ptr<const korvel::LoadedSpectra> spectra;
};

// Takes the loaded spectra out of buffers that showed the experiment.
std::shared_ptr<const korvel::LoadedSpectra> CopySpectra(const korvel::LoadedSpectra& buffers);

// One run on buffers of its own (allocated per call). Throws
// korvel::FitCapacityError beyond 100 active parameters.
HeoRunResult RunExperimentHeo(const ExperimentInput& input, const HeoSettings& settings, std::uint64_t seed,
                              const HeoProgress& progress = {});

// Puts solution x (coordinates of the experiment's search space) into
// `work`, simulates it with `buf` (whose spectra must be loaded) and folds
// the frequency corrections into the frequencies, as a fit ends. Returns
// chi^2.
float ApplySolution(korvel::Tvrecica& work, const ParamVec& x, korvel::SimBuffers& buf);

}  // namespace heo
