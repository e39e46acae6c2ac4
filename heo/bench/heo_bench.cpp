// The optimizer's speed on the bundled example: engine calls per second
// inside a run against the engine's own rate on the same experiment (at the
// start values, and on the points the run evaluates), and runs of all
// experiments on one thread and on two.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/simulate.h"
#include "fitting/local_optimization.h"
#include "heo_runs.h"

namespace {

namespace fs = std::filesystem;

// The example opened once, its experiments shown and ready as tasks whose
// run files go to a scratch folder.
struct Example {
  std::unique_ptr<korvel::Session> session = korvel::MakeSession();
  std::vector<heo::HeoTask> tasks;
  fs::path dir = fs::temp_directory_path() / "heo_bench_example";

  Example() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(KORVEL_EXAMPLES))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    korvel::OpenProject(*session, (dir / "example.mtp").string(), false);
    std::vector<int> all;
    for (int i = 1; i <= session->project.ExperimentCount; ++i) all.push_back(i);
    heo::HeoSettings settings = heo::SettingsFromProject(session->project.vreca.settings);
    tasks = heo::TasksFromProject(session->project, all, settings);
    for (heo::HeoTask& t : tasks) t.folder = (dir / "runs").string();
  }
};

Example& TheExample() {
  static Example example;
  return example;
}

// The engine alone at the experiment's start values.
void BM_EngineCall(benchmark::State& state) {
  const heo::HeoTask& task = TheExample().tasks[state.range(0) - 1];
  auto buf = korvel::MakeSimBuffers();
  static_cast<korvel::LoadedSpectra&>(*buf) = *task.input.spectra;
  korvel::Tvrecica work = task.input.work;
  korvel::ParamVec v{};
  korvel::CollectParamVector(work.exp, v);
  for (auto _ : state) benchmark::DoNotOptimize(korvel::SimulateExperiment(work, v, *buf));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// One run of 10 generations of the project's population; items are engine
// calls, so items_per_second compares with BM_EngineCall.
void BM_HeoRun(benchmark::State& state) {
  const heo::HeoTask& task = TheExample().tasks[state.range(0) - 1];
  heo::HeoSettings s = task.settings;
  s.generations = 10;
  std::int64_t calls = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    const heo::HeoRunResult r = heo::RunExperimentHeo(task.input, s, seed++);
    calls += r.evaluations;
  }
  state.SetItemsProcessed(calls);
}

// The engine alone on the very points a run of BM_HeoRun evaluates (seed 1),
// replayed in order: the engine's own rate on the run's parameter mix,
// which costs more or less than the start values depending on the model.
void BM_EngineOnRunPoints(benchmark::State& state) {
  const heo::HeoTask& task = TheExample().tasks[state.range(0) - 1];
  heo::HeoSettings s = task.settings;
  s.generations = 10;
  auto buf = korvel::MakeSimBuffers();
  static_cast<korvel::LoadedSpectra&>(*buf) = *task.input.spectra;
  korvel::Tvrecica work = task.input.work;
  heo::HeoProblem problem;
  korvel::CollectSearchSpace(work, problem.space);
  problem.layout = &task.input.work.exp;
  problem.tau = korvel::NoiseThreshold(work.exp);
  std::vector<korvel::ParamVec> points;
  problem.objective = [&](const korvel::ParamVec& v) {
    points.push_back(v);
    return static_cast<double>(korvel::SimulateExperiment(work, v, *buf));
  };
  korvel::ParamVec start{};
  korvel::SearchStart(problem.space, start);
  heo::RunHeo(problem, s, start, 1);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(korvel::SimulateExperiment(work, points[i], *buf));
    i = i + 1 == points.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void ExperimentArgs(benchmark::internal::Benchmark* b) {
  for (int i = 1; i <= 8; ++i) b->Arg(i);  // the example's experiments
}
BENCHMARK(BM_EngineCall)->Apply(ExperimentArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineOnRunPoints)->Apply(ExperimentArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeoRun)->Apply(ExperimentArgs)->Unit(benchmark::kMillisecond)->Iterations(2);

// Two runs of 5 generations of every experiment, as korvel heo --jobs N.
void BM_RunTasksJobs(benchmark::State& state) {
  std::vector<heo::HeoTask> tasks = TheExample().tasks;
  for (heo::HeoTask& t : tasks) t.settings.generations = 5;
  long calls = 0;
  for (auto _ : state) {
    for (const heo::TaskOutcome& o : heo::RunTasks(tasks, 2, static_cast<int>(state.range(0)), 1)) calls += o.evaluations;
    fs::remove_all(TheExample().dir / "runs");
  }
  state.SetItemsProcessed(calls);
}
BENCHMARK(BM_RunTasksJobs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
