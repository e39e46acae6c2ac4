#pragma once
// Many runs of the hybrid evolutionary algorithm on several experiments, on
// threads of one machine. Each finished run writes its population file;
// the best solution of each experiment is kept for the project.
#include <functional>
#include <string>
#include <vector>

#include "experiment_problem.h"
#include "population_file.h"
#include "session/session.h"

namespace heo {

struct HeoTask {
  int experiment = 0;       // the experiment's number (seeds and messages)
  ExperimentInput input;
  std::string folder;       // where its run files go
  HeoSettings settings;
};

struct TaskOutcome {
  bool found = false;        // at least one run finished
  Individual best;           // the best solution of all finished runs
  int runs_done = 0;
  long evaluations = 0;
  std::vector<std::string> files;  // run files written, in the order written
};

// Progress of one run: experiment, run (1..runs), generation and its best
// chi^2. Called from the run threads, one call at a time; returning false
// stops every run at its next generation (finished runs keep their files,
// stopped runs write none).
using RunsProgress = std::function<bool(int experiment, int run, int generation, double best)>;

// The run files `runs` runs of every task will write, per folder, for
// CheckRunFileRoom.
std::vector<std::pair<std::string, int>> PlannedRunFiles(const std::vector<HeoTask>& tasks, int runs);

// Runs `runs` runs of every task on `jobs` threads (at least one). Run r of
// experiment e is seeded with RunSeed(seed, e, r), so its population does
// not depend on the thread count; the file numbers follow the order in
// which runs finish. Before any run starts, CheckRunFileRoom refuses runs
// whose files would not fit into their folders. The first exception of any
// run (a file that cannot be written) is rethrown after every thread has
// ended.
std::vector<TaskOutcome> RunTasks(const std::vector<HeoTask>& tasks, int runs, int jobs, std::uint64_t seed,
                                  const RunsProgress& progress = {});

// The tasks of the chosen experiments (1..ExperimentCount) of a project:
// each shown (loaded, aligned) on buffers of its own, results going into
// the "_POP" folder of its first spectrum under ProjectDir.
std::vector<HeoTask> TasksFromProject(korvel::Project& project, const std::vector<int>& chosen,
                                      const HeoSettings& settings);

// Puts the best solution of a task into its experiment of the project:
// simulated, frequency corrections folded, errors marked not valid; unless
// it is no better than the experiment as shown when the task was made
// (possible without elitism), which then stays. Returns the experiment's
// chi^2.
float TakeBest(korvel::Project& project, const HeoTask& task, const TaskOutcome& outcome);

}  // namespace heo
