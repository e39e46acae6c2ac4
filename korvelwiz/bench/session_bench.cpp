// Opening the bundled example as `korvel open` does: read the project, load,
// align and simulate every experiment, sort; and fitting all of its
// experiments as `korvel fit --all --jobs N` does, on one thread and on two.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "session/experiment_fit.h"
#include "session/session.h"

namespace {

namespace fs = std::filesystem;

// A fresh copy of the bundled example in a folder of the given name.
fs::path CopyOfExample(const char* name) {
  const fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(KORVEL_EXAMPLES))
    if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
  return dir;
}

void BM_OpenExample(benchmark::State& state) {
  const fs::path dir = CopyOfExample("korvel_bench_example");
  auto session = korvel::MakeSession();
  for (auto _ : state) {
    korvel::OpenProject(*session, (dir / "example.mtp").string());
    benchmark::DoNotOptimize(session->project.Experiment(1).Fitness);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenExample)->Unit(benchmark::kMillisecond);

void BM_FitExampleJobs(benchmark::State& state) {
  const fs::path dir = CopyOfExample("korvel_bench_fit_jobs");
  auto opened = korvel::MakeSession();
  korvel::OpenProject(*opened, (dir / "example.mtp").string(), false);
  std::vector<int> all;
  for (int i = 1; i <= opened->project.ExperimentCount; ++i) all.push_back(i);
  auto session = korvel::MakeSession();
  for (auto _ : state) {
    state.PauseTiming();
    session->project = opened->project;  // every round fits from the same start
    state.ResumeTiming();
    benchmark::DoNotOptimize(korvel::FitExperiments(*session, all, 1, static_cast<int>(state.range(0))));
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_FitExampleJobs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
