#include "mpi_runs.h"

#include <mpi.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fmt/format.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "link/link_messages.h"
#include "remote_messages.h"

namespace heo::app {

namespace {

enum Tag : int { kTasks = 1, kWork = 2, kResult = 3, kFailed = 4, kStop = 5 };

int failing_rank = 0;

// Plain byte blobs: values of trivially copyable types and length-prefixed
// strings, read back in the same order.
class Writer {
 public:
  template <class T>
  void Put(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void PutString(const std::string& s) {
    Put<std::uint64_t>(s.size());
    bytes_ += s;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class Reader {
 public:
  explicit Reader(const std::string& b) : bytes_(b) {}
  template <class T>
  T Get() {
    static_assert(std::is_trivially_copyable_v<T>);
    if (pos_ + sizeof(T) > bytes_.size()) throw std::runtime_error("a message from the Master is cut short");
    T v;
    std::memcpy(&v, bytes_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }
  std::string GetString() {
    const auto n = Get<std::uint64_t>();
    if (pos_ + n > bytes_.size()) throw std::runtime_error("a message from the Master is cut short");
    std::string s = bytes_.substr(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  const std::string& bytes_;
  std::size_t pos_ = 0;
};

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

// The tasks as the workers rebuild them: each experiment travels as the
// parameters message it came in (the same text gives the same values) with
// its spectra and the run settings.
std::string EncodeTasks(const std::vector<HeoTask>& tasks) {
  Writer w;
  w.Put<std::int32_t>(static_cast<std::int32_t>(tasks.size()));
  for (const HeoTask& t : tasks) {
    w.Put<std::int32_t>(t.experiment);
    w.PutString(korvel::ParametersMessage(t.input.work, t.experiment, t.experiment, korvel::kDomainTypeCount));
    w.Put(t.input.spectra->ExpRaw);
    w.Put(t.settings);
  }
  return w.bytes();
}

std::vector<HeoTask> DecodeTasks(const std::string& bytes) {
  Reader r(bytes);
  std::vector<HeoTask> tasks(static_cast<std::size_t>(r.Get<std::int32_t>()));
  for (HeoTask& t : tasks) {
    t.experiment = r.Get<std::int32_t>();
    const ParametersParse p = ParseParametersMessage(r.GetString(), true);
    if (p.status != MessageStatus::kComplete) throw std::runtime_error("experiment from the Master: " + p.problem);
    auto spectra = std::make_shared<korvel::LoadedSpectra>();
    spectra->ExpRaw = r.Get<decltype(spectra->ExpRaw)>();
    t.input.work = p.experiment.work;
    PrepareReceivedExperiment(t.input.work, *spectra);
    t.input.spectra = spectra;
    t.settings = r.Get<HeoSettings>();
  }
  return tasks;
}

struct Unit {
  int task = 0;
  int run = 0;
};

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
  Writer header;
  header.Put<std::uint64_t>(seed);
  const std::string blob = header.bytes() + EncodeTasks(tasks);
  for (int r = 1; r < world.size(); ++r) Send(blob, r, kTasks);

  std::deque<Unit> queue;
  for (std::size_t t = 0; t < tasks.size(); ++t)
    for (int run = 1; run <= runs; ++run) queue.push_back({static_cast<int>(t), run});
  std::vector<TaskOutcome> outcomes(tasks.size());
  std::vector<Unit> busy(static_cast<std::size_t>(world.size()));
  std::vector<bool> working(static_cast<std::size_t>(world.size()), false), failed = working;
  int running = 0;
  bool stop = false;

  auto hand_out = [&](int r) {
    if (stop || queue.empty() || failed[r]) return;
    const Unit u = queue.front();
    queue.pop_front();
    Writer w;
    w.Put<std::int32_t>(u.task);
    w.Put<std::int32_t>(u.run);
    Send(w.bytes(), r, kWork);
    busy[r] = u;
    working[r] = true;
    ++running;
  };
  for (int r = 1; r < world.size(); ++r) hand_out(r);

  while (running > 0) {
    MPI_Status status;
    const std::string bytes = Receive(MPI_ANY_SOURCE, status);
    const int r = status.MPI_SOURCE;
    const Unit u = busy[r];
    working[r] = false;
    --running;
    const HeoTask& task = tasks[u.task];
    if (status.MPI_TAG == kFailed) {
      failed[r] = true;
      queue.push_front(u);
      log << fmt::format("BB worker {} failed on experiment {} run {}: {}; the run goes to another worker", r,
                         task.experiment, u.run, bytes)
          << std::endl;
      int alive = 0;
      for (int k = 1; k < world.size(); ++k) alive += failed[k] ? 0 : 1;
      if (alive == 0) throw std::runtime_error("every BB worker failed");
      for (int k = 1; k < world.size(); ++k)
        if (!working[k]) hand_out(k);
      continue;
    }
    Reader in(bytes);
    const long evaluations = in.Get<std::int64_t>();
    const int count = in.Get<std::int32_t>();
    const int n = in.Get<std::int32_t>();
    std::vector<Individual> population(static_cast<std::size_t>(count));
    for (Individual& ind : population) {
      ind.fitness = in.Get<double>();
      for (int i = 1; i <= n; ++i) ind.x[i] = in.Get<double>();
    }
    TaskOutcome& out = outcomes[u.task];
    out.files.push_back(WriteRunFile(task.folder, PopulationText(task.input.work, population)));
    out.evaluations += evaluations;
    ++out.runs_done;
    if (!population.empty() && (!out.found || population.front().fitness < out.best.fitness)) {
      out.best = population.front();
      out.found = true;
    }
    log << fmt::format("BB worker {}: experiment {} run {} chi2 {:.4f}", r, task.experiment, u.run,
                       population.empty() ? 0.0 : population.front().fitness)
        << std::endl;
    if (progress && !progress(task.experiment, u.run, task.settings.generations,
                              population.empty() ? 0.0 : population.front().fitness))
      stop = true;
    hand_out(r);
  }
  return outcomes;
}

void MpiStopWorkers(MpiWorld& world) {
  for (int r = 1; r < world.size(); ++r) Send(std::string(), r, kStop);
}

int MpiWorker(MpiWorld& world) {
  std::vector<HeoTask> tasks;
  std::uint64_t seed = 1;
  bool fail_next = failing_rank == world.rank();
  for (;;) {
    MPI_Status status;
    const std::string bytes = Receive(0, status);
    if (status.MPI_TAG == kStop) return 0;
    if (status.MPI_TAG == kTasks) {
      Reader r(bytes);
      seed = r.Get<std::uint64_t>();
      tasks = DecodeTasks(bytes.substr(sizeof(std::uint64_t)));
      continue;
    }
    if (status.MPI_TAG != kWork) continue;
    Reader r(bytes);
    const int t = r.Get<std::int32_t>();
    const int run = r.Get<std::int32_t>();
    try {
      if (fail_next) {
        fail_next = false;
        throw std::runtime_error("failing as asked (--fail-worker)");
      }
      const HeoTask& task = tasks.at(static_cast<std::size_t>(t));
      const HeoRunResult result = RunExperimentHeo(task.input, task.settings, RunSeed(seed, task.experiment, run));
      korvel::SearchSpace space;
      korvel::CollectSearchSpace(task.input.work, space);
      Writer w;
      w.Put<std::int64_t>(result.evaluations);
      w.Put<std::int32_t>(static_cast<std::int32_t>(result.population.size()));
      w.Put<std::int32_t>(space.count);
      for (const Individual& ind : result.population) {
        w.Put<double>(ind.fitness);
        for (int i = 1; i <= space.count; ++i) w.Put<double>(ind.x[i]);
      }
      Send(w.bytes(), 0, kResult);
    } catch (const std::exception& e) {
      Send(e.what(), 0, kFailed);
    }
  }
}

}  // namespace heo::app
