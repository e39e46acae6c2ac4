#pragma once
// Runs across machines with MPI: rank 0 (the Master) hands the runs to
// ranks 1..N-1 (the "BB" workers) one at a time as each finishes, writes
// their population files and keeps the best solutions. A worker whose run
// fails reports it; the Master logs it, gives that worker no more work and
// hands the run to another. Built without MPI, MpiWorld is a world of one
// process and the rest is never called.
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "heo_runs.h"

namespace heo::app {

// MPI_Init when the process was started by mpirun (MPI_Finalize at the end);
// otherwise rank 0 of 1.
class MpiWorld {
 public:
  MpiWorld(int& argc, char**& argv);
  ~MpiWorld();
  MpiWorld(const MpiWorld&) = delete;
  MpiWorld& operator=(const MpiWorld&) = delete;
  int rank() const { return rank_; }
  int size() const { return size_; }

 private:
  int rank_ = 0;
  int size_ = 1;
  bool initialized_ = false;
};

// Rank 0: the runs of all tasks on the workers. When `progress` asks to
// stop (it is asked between runs), no further run is handed out and the
// running ones are waited for.
std::vector<TaskOutcome> MpiRunAll(MpiWorld& world, const std::vector<HeoTask>& tasks, int runs, std::uint64_t seed,
                                   const RunsProgress& progress, std::ostream& log);

// Rank 0: tells every worker to end.
void MpiStopWorkers(MpiWorld& world);

// Ranks 1..N-1: serve the Master until it says stop. Returns the exit status.
int MpiWorker(MpiWorld& world);

// Test seam: the worker of this rank fails its first run (0: none).
void SetFailingWorker(int rank);

}  // namespace heo::app
