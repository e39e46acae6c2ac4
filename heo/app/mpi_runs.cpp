/*
 * Spreads the runs over MPI ranks. Rank 0 sends each worker the encoded task set, then keeps a
 * queue of (task, run) units and gives each idle worker one unit at a time. It probes for any
 * message, writes a run file from each result and keeps each task's lowest-fitness individual.
 * Each worker loops on messages from rank 0: a task set replaces its tasks, a work unit is run and
 * answered with a result or a failure, and a stop message ends the loop. Messages from rank 0 to
 * one worker arrive in the order sent, so the task set always comes before the first unit. A
 * worker that fails is left out from then on, and its unit goes back to the front of the queue.
 */
#include "mpi_runs.h"

#include <mpi.h>

#include <cstdlib>
#include <deque>
#include <fmt/format.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "link/link_messages.h"
#include "mpi_codec.h"
#include "remote_messages.h"

namespace heo::app {

namespace {

enum Tag : int { kTasks = 1, kWork = 2, kResult = 3, kFailed = 4, kStop = 5 };

// Rank 0 never runs a worker loop, so the value 0 means no worker fails.
int failing_rank = 0;

void Send(const std::string& bytes, int to, int tag) {
  MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_CHAR, to, tag, MPI_COMM_WORLD);
}

// Receives one message from `from` (or any source) with any tag.
std::string Receive(int from, MPI_Status& status) {
  MPI_Probe(from, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
  int count = 0;
  MPI_Get_count(&status, MPI_CHAR, &count);
  std::string bytes(static_cast<std::size_t>(count), '\0');
  MPI_Recv(bytes.data(), count, MPI_CHAR, status.MPI_SOURCE, status.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  return bytes;
}

using Unit = WorkUnit;

}  // namespace

MpiWorld::MpiWorld(int& argc, char**& argv) {
  // Only under mpirun: a plain start stays a single process without MPI.
  if (!std::getenv("OMPI_COMM_WORLD_SIZE") && !std::getenv("PMIX_RANK") && !std::getenv("PMI_SIZE")) return;
  MPI_Init(&argc, &argv);
  initialized_ = true;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
}

MpiWorld::~MpiWorld() {
  if (initialized_) MPI_Finalize();
}

void SetFailingWorker(int rank) { failing_rank = rank; }

std::vector<TaskOutcome> MpiRunAll(MpiWorld& world, const std::vector<HeoTask>& tasks, int runs, std::uint64_t seed,
                                   const RunsProgress& progress, std::ostream& log) {
  const std::string blob = EncodeTasks(seed, tasks);
  // Every worker gets the whole task set once per call, before any work unit.
  for (int r = 1; r < world.size(); ++r) Send(blob, r, kTasks);

  std::deque<Unit> queue;
  // All runs of task 0 come first: with 2 tasks and 3 runs the queue is
  // (0,1),(0,2),(0,3),(1,1),(1,2),(1,3).
  for (std::size_t t = 0; t < tasks.size(); ++t)
    for (int run = 1; run <= runs; ++run) queue.push_back({static_cast<int>(t), run});
  std::vector<TaskOutcome> outcomes(tasks.size());
  // Indexed by rank; index 0 is the Master and stays unused.
  std::vector<Unit> busy(static_cast<std::size_t>(world.size()));
  std::vector<bool> working(static_cast<std::size_t>(world.size()), false), failed = working;
  int running = 0;
  bool stop = false;
  // DecodeResult needs each task's gene count to split a result into individuals.
  std::vector<int> coordinates;  // genes of each task's solutions
  for (const HeoTask& t : tasks) {
    korvel::SearchSpace space;
    korvel::CollectSearchSpace(t.input.work, space);
    coordinates.push_back(space.count);
  }

  // Gives a worker the next unit unless a stop was requested, the queue is empty or the worker has
  // failed.
  auto hand_out = [&](int r) {
    if (stop || queue.empty() || failed[r]) return;
    const Unit u = queue.front();
    queue.pop_front();
    Send(EncodeWork(u), r, kWork);
    busy[r] = u;
    working[r] = true;
    ++running;
  };
  for (int r = 1; r < world.size(); ++r) hand_out(r);

  // The loop ends when no worker holds a unit. Units still queued after a stop are never run, so
  // their tasks get fewer runs_done.
  while (running > 0) {
    MPI_Status status;
    const std::string bytes = Receive(MPI_ANY_SOURCE, status);
    const int r = status.MPI_SOURCE;
    if (r < 1 || r >= world.size() || !working[static_cast<std::size_t>(r)]) {
      // Nothing was asked of it: counting this as the end of a run would
      // hand out or drop the wrong one.
      log << fmt::format("BB worker {} sent a message while it had no run; ignored", r) << std::endl;
      continue;
    }
    const Unit u = busy[r];
    working[r] = false;
    --running;
    const HeoTask& task = tasks[u.task];
    // A failed worker is left out from now on and its run goes to another.
    auto hand_over = [&](const std::string& what) {
      failed[r] = true;
      queue.push_front(u);
      log << fmt::format("BB worker {} {}; the run goes to another worker", r, what) << std::endl;
      int alive = 0;
      for (int k = 1; k < world.size(); ++k) alive += failed[k] ? 0 : 1;
      if (alive == 0) throw std::runtime_error("every BB worker failed");
      for (int k = 1; k < world.size(); ++k)
        if (!working[k]) hand_out(k);
    };
    if (status.MPI_TAG == kFailed) {
      hand_over(fmt::format("failed on experiment {} run {}: {}", task.experiment, u.run, bytes));
      continue;
    }
    RunReport report;
    try {
      // A result that cannot be decoded is handled like a reported failure, so its run is redone
      // elsewhere.
      report = DecodeResult(bytes, coordinates[static_cast<std::size_t>(u.task)]);
    } catch (const CodecError& e) {
      hand_over(fmt::format("sent an unreadable result for experiment {} run {}: {}", task.experiment, u.run, e.what()));
      continue;
    }
    const long evaluations = report.evaluations;
    const std::vector<Individual>& population = report.population;
    TaskOutcome& out = outcomes[u.task];
    // Run files are written here on rank 0; workers only send their populations back.
    out.files.push_back(WriteRunFile(task.folder, PopulationText(task.input.work, population)));
    out.evaluations += evaluations;
    ++out.runs_done;
    // The first individual of a population is taken as the run's best, and the lowest across runs
    // is kept. An empty population adds a run file but never a best.
    if (!population.empty() && (!out.found || population.front().fitness < out.best.fitness)) {
      out.best = population.front();
      out.found = true;
    }
    log << fmt::format("BB worker {}: experiment {} run {} chi2 {:.4f}", r, task.experiment, u.run,
                       population.empty() ? 0.0 : population.front().fitness)
        << std::endl;
    // A false return from progress sets stop, so no further units are handed out while the running
    // ones finish.
    if (progress && !progress(task.experiment, u.run, task.settings.generations,
                              population.empty() ? 0.0 : population.front().fitness))
      stop = true;
    // The worker that just reported gets the next unit right away.
    hand_out(r);
  }
  return outcomes;
}

void MpiStopWorkers(MpiWorld& world) {
  // An empty message with the stop tag ends each worker's loop.
  for (int r = 1; r < world.size(); ++r) Send(std::string(), r, kStop);
}

int MpiWorker(MpiWorld& world) {
  std::vector<HeoTask> tasks;
  std::uint64_t seed = 1;
  std::string tasks_problem;
  // Fails only its first work unit, so tests can check that a unit is reassigned without every
  // unit failing.
  bool fail_next = failing_rank == world.rank();
  for (;;) {
    MPI_Status status;
    const std::string bytes = Receive(0, status);
    if (status.MPI_TAG == kStop) return 0;
    try {
      if (status.MPI_TAG == kTasks) {
        // The Master waits for nothing here: a set that cannot be read
        // fails the first run handed out, which the Master then reassigns.
        tasks.clear();
        tasks_problem.clear();
        try {
          TaskSet set = DecodeTasks(bytes);
          seed = set.seed;
          tasks = std::move(set.tasks);
        } catch (const CodecError& e) {
          tasks_problem = e.what();
        }
        continue;
      }
      // Any tag other than task set, work or stop is ignored.
      if (status.MPI_TAG != kWork) continue;
      // An unreadable task set surfaces here, when the first unit comes in, as a reported failure.
      if (!tasks_problem.empty()) throw std::runtime_error(tasks_problem);
      const WorkUnit unit = DecodeWork(bytes, tasks.size());
      if (fail_next) {
        fail_next = false;
        throw std::runtime_error("failing as asked (--fail-worker)");
      }
      const HeoTask& task = tasks[static_cast<std::size_t>(unit.task)];
      const HeoRunResult result =
          RunExperimentHeo(task.input, task.settings, RunSeed(seed, task.experiment, unit.run));
      korvel::SearchSpace space;
      korvel::CollectSearchSpace(task.input.work, space);
      Send(EncodeResult(result, space.count), 0, kResult);
    } catch (const std::exception& e) {
      // Any exception is reported with its message and the loop goes on, so the Master decides
      // what happens to the run and to this worker.
      Send(e.what(), 0, kFailed);
    }
  }
}

}  // namespace heo::app
