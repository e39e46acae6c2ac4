#pragma once
// korvel-heo --master: the remote optimizer ("Master") over the link. It
// listens for the link's replies, asks with "Nbb=" and its worker count,
// fetches every experiment (its parameters message, then "Spc" four times
// per spectrum, then "Next" until the experiment tagged "al"), rebuilds
// each from those messages alone, runs the runs (population files under
// OUT/<stem>_POP/), and delivers each experiment's best solution as an
// optimized-parameters message on the second port.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "heo_runs.h"

namespace heo::app {

struct MasterOptions {
  std::string host;
  int request_port = 53934;
  int parameters_port = 53935;
  int reply_port = 53939;
  int runs = 10;
  int generations = 0;  // 0: the default
  std::string out = ".";
  std::uint64_t seed = 1;
  int idle_ms = 100;       // a pause that ends a reply
  int timeout_s = 120;     // longest wait for a connection or a reply
  OperatorChoices operators;
};

// Runs `runs` runs of every task and returns their outcomes (files
// written): threads of this process, or the MPI workers.
using RunAll = std::function<std::vector<TaskOutcome>(const std::vector<HeoTask>& tasks, int runs,
                                                      std::uint64_t seed, const RunsProgress& progress)>;

// The whole exchange; `workers` is the count sent with "Nbb=". Progress and
// events go to `log`, one line each. Returns the exit status (0 when every
// experiment was fetched and every best delivered, 130 when stopped).
// Throws LinkError or the core's errors on failure.
int RunMaster(const MasterOptions& options, int workers, const RunAll& run_all, std::ostream& log,
              const std::function<bool()>& stop_requested);

// The tasks of fetched experiments: each experiment's input and its run
// folder OUT/<stem>_POP.
struct Fetched {
  int index = 0;
  ExperimentInput input;
};
std::vector<HeoTask> MakeTasks(const std::vector<Fetched>& fetched, const MasterOptions& options);

}  // namespace heo::app
