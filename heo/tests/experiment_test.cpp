// The algorithm on a synthetic two-domain experiment, where the local
// simplex from the start stays in a local minimum, and the runs of one
// machine on threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/text_file.h"
#include "experiment_fixture.h"
#include "engine/simulate.h"
#include "fitting/local_optimization.h"
#include "heo_runs.h"
#include "temp_dir.h"

namespace heo {
namespace {

// chi^2 is about 1 at the truth (noise of S/N 100, NoiseWeight 1e-4); a
// solution within the noise stays below this.
constexpr double kWithinNoise = 1.2;

HeoSettings ExperimentSettings() {
  HeoSettings s;
  s.population = 40;
  s.mutation = 0.1;
  s.generations = 30;
  return s;
}

korvel::Tvrecica Solved(const ExperimentInput& in, const Individual& best) {
  auto buf = korvel::MakeSimBuffers();
  static_cast<korvel::LoadedSpectra&>(*buf) = *in.spectra;
  korvel::Tvrecica w = in.work;
  ApplySolution(w, best.x, *buf);
  return w;
}

TEST(HeoOnTwoDomains, TheLocalSimplexFromTheStartStaysInALocalMinimum) {
  const ExperimentInput in = testing::TwoDomainInput();
  auto buf = korvel::MakeSimBuffers();
  static_cast<korvel::LoadedSpectra&>(*buf) = *in.spectra;
  korvel::Tvrecica w = in.work;
  // Restarted until it no longer moves, as korvel fit would.
  float f = 0;
  for (int restart = 0; restart < 3; ++restart) f = korvel::LocalOptimization(w, *buf).fitness;
  EXPECT_GT(f, 5 * kWithinNoise);
}

TEST(HeoOnTwoDomains, RunsFindTheGlobalMinimumWithinTheNoise) {
  const ExperimentInput in = testing::TwoDomainInput();
  for (int run = 1; run <= 2; ++run) {
    const HeoRunResult r = RunExperimentHeo(in, ExperimentSettings(), RunSeed(1, 1, run));
    ASSERT_FALSE(r.population.empty());
    EXPECT_LT(r.population.front().fitness, kWithinNoise) << "run " << run;
    const korvel::Tvrecica w = Solved(in, r.population.front());
    // The components may come in either order: the fast one first.
    const int fast = w.exp.Domains[1].Values[2] < w.exp.Domains[2].Values[2] ? 1 : 2;
    const korvel::Domain& a = w.exp.Domains[fast];
    const korvel::Domain& b = w.exp.Domains[3 - fast];
    EXPECT_NEAR(a.Values[2], 0.2, 0.05);
    EXPECT_NEAR(b.Values[2], 2.5, 0.25);
    EXPECT_NEAR(a.Values[0], 0.3, 0.03);
    EXPECT_NEAR(a.Values[0] + b.Values[0], 1.0, 1e-9);
  }
}

TEST(HeoOnTwoDomains, ThreadsGiveTheSameRunsAndNumberTheFilesOnward) {
  const auto dir = korvel::testing::PrivateTempDir("heo_runs");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "test_POP");
  // An earlier run set: numbering continues after it.
  std::FILE* f = std::fopen((dir / "test_POP" / "res004.pop").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  HeoTask task;
  task.experiment = 1;
  task.input = testing::TwoDomainInput();
  task.folder = PopulationFolder(dir.string(), task.input.work.exp);
  task.settings = ExperimentSettings();
  task.settings.generations = 4;
  task.settings.population = 12;
  const std::vector<HeoTask> tasks{task};
  const std::vector<TaskOutcome> one = RunTasks(tasks, 3, 1, 9);
  const std::vector<TaskOutcome> two = RunTasks(tasks, 3, 2, 9);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].runs_done, 3);
  EXPECT_EQ(two[0].runs_done, 3);
  EXPECT_EQ(one[0].best.fitness, two[0].best.fitness);
  EXPECT_EQ(one[0].evaluations, two[0].evaluations);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir / "test_POP")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected{"res004.pop", "res005.pop", "res006.pop", "res007.pop",
                                          "res008.pop", "res009.pop", "res010.pop"};
  EXPECT_EQ(names, expected);
  std::filesystem::remove_all(dir);
}

TEST(HeoOnTwoDomains, TheProjectTakesTheBestSolutionOnlyWhenItIsBetter) {
  HeoTask task;
  task.experiment = 1;
  task.input = testing::TwoDomainInput();
  {
    // As shown: the start's chi^2 in Fitness.
    auto buf = korvel::MakeSimBuffers();
    static_cast<korvel::LoadedSpectra&>(*buf) = *task.input.spectra;
    korvel::ParamVec v{};
    korvel::CollectParamVector(task.input.work.exp, v);
    korvel::SimulateExperiment(task.input.work, v, *buf);
  }
  auto project = std::make_unique<korvel::Project>();
  project->ExperimentCount = 1;
  project->Experiment(1) = task.input.work.exp;
  project->Experiment(1).ErrorsValid = true;
  const float start = task.input.work.exp.Fitness;

  TaskOutcome worse;
  worse.found = true;
  korvel::SearchSpace space;
  korvel::CollectSearchSpace(task.input.work, space);
  for (int i = 1; i <= space.count; ++i) worse.best.x[i] = space.item(i).max;
  EXPECT_EQ(TakeBest(*project, task, worse), start);
  EXPECT_TRUE(project->Experiment(1).ErrorsValid);  // unchanged

  TaskOutcome better;
  better.found = true;
  better.best = RunExperimentHeo(task.input, ExperimentSettings(), 5).population.front();
  const float f = TakeBest(*project, task, better);
  EXPECT_LT(f, kWithinNoise);
  EXPECT_EQ(project->Experiment(1).Fitness, f);
  EXPECT_FALSE(project->Experiment(1).ErrorsValid);  // errors of the old values
  EXPECT_EQ(project->Experiment(1).ExpParams[1].Value, 0.0);  // the correction is in the frequency
}

TEST(HeoOnTwoDomains, AStoppedRunWritesNoFile) {
  const auto dir = korvel::testing::PrivateTempDir("heo_stop");
  std::filesystem::remove_all(dir);
  HeoTask task;
  task.experiment = 1;
  task.input = testing::TwoDomainInput();
  task.folder = (dir / "x_POP").string();
  task.settings = ExperimentSettings();
  const std::vector<TaskOutcome> out =
      RunTasks({task}, 4, 2, 1, [](int, int, int generation, double) { return generation < 1; });
  EXPECT_EQ(out[0].runs_done, 0);
  EXPECT_FALSE(out[0].found);
  EXPECT_FALSE(std::filesystem::exists(dir / "x_POP" / "res001.pop"));
  std::filesystem::remove_all(dir);
}

// With res999.pop in the folder every run was computed and then none could
// be written. Now the runs that would not fit are refused before any runs.
TEST(HeoOnTwoDomains, RunsWhoseFilesWouldNotFitAreRefusedBeforeAnyRuns) {
  const auto dir = korvel::testing::PrivateTempDir("heo_full");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "x_POP");
  std::FILE* f = std::fopen((dir / "x_POP" / "res199.pop").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  HeoTask task;
  task.experiment = 1;
  task.input = testing::TwoDomainInput();
  task.folder = (dir / "x_POP").string();
  task.settings = ExperimentSettings();
  int progress_calls = 0;
  EXPECT_THROW(RunTasks({task}, 2, 1, 1,
                        [&](int, int, int, double) {
                          ++progress_calls;
                          return true;
                        }),
               common::FileError);
  EXPECT_EQ(progress_calls, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "x_POP" / "res200.pop"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace heo
