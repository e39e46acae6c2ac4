// Built without MPI: one process, threads only.
#include "mpi_runs.h"

#include <stdexcept>

namespace heo::app {

// Does nothing: MPI is never started, so rank and size keep the values the class declares.
MpiWorld::MpiWorld(int&, char**&) {}
MpiWorld::~MpiWorld() = default;

std::vector<TaskOutcome> MpiRunAll(MpiWorld&, const std::vector<HeoTask>&, int, std::uint64_t, const RunsProgress&,
                                   std::ostream&) {
  // main calls this only when size is above 1, which cannot happen in this build.
  throw std::logic_error("korvel-heo was built without MPI");
}
void MpiStopWorkers(MpiWorld&) {}
// Returns 1, because a worker loop cannot run in this build.
int MpiWorker(MpiWorld&) { return 1; }
void SetFailingWorker(int) {}

}  // namespace heo::app
