// Simulating and fitting on several threads at once: every thread has its
// own buffers, so results are bit for bit those of one thread.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/simulate.h"
#include "session/experiment_fit.h"
#include "session/save.h"
#include "temp_dir.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

class ExampleCopy : public ::testing::Test {
 protected:
  fs::path dir = testing::PrivateTempDir("korvel_parallel");
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(KORVEL_EXAMPLES))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
  }
  void TearDown() override { fs::remove_all(dir); }
  std::unique_ptr<Session> Opened() {
    auto s = MakeSession();
    OpenProject(*s, (dir / "example.mtp").string(), false);
    return s;
  }
};

bool SameSpectra(const SimBuffers& a, const SimBuffers& b, int spectra) {
  for (int s = 1; s <= spectra; ++s)
    if (std::memcmp(a.SimTotal[s].data(), b.SimTotal[s].data(), sizeof(double) * kPoints) != 0) return false;
  return true;
}

TEST_F(ExampleCopy, TwoThreadsSimulateEveryModelAsOneThreadDoes) {
  auto session = Opened();
  const int count = session->project.ExperimentCount;
  ASSERT_GE(count, 6);
  // Reference: each experiment shown and simulated alone, one after another.
  std::vector<Tvrecica> works(static_cast<std::size_t>(count) + 1);
  std::vector<std::unique_ptr<SimBuffers>> loaded, reference;
  std::vector<float> fitness(static_cast<std::size_t>(count) + 1);
  loaded.emplace_back();
  reference.emplace_back();
  for (int i = 1; i <= count; ++i) {
    loaded.push_back(MakeSimBuffers());
    ShowExperiment(session->project, i, *loaded.back(), works[i]);
    reference.push_back(MakeSimBuffers());
    *reference.back() = *loaded.back();
    Tvrecica w = works[i];
    CollectParamVector(w.exp, reference.back()->ParamVector);
    fitness[i] = SimulateExperiment(w, reference.back()->ParamVector, *reference.back());
  }
  // Two threads, each with buffers of its own, take turns over the odd and
  // the even experiments, three rounds each.
  auto run = [&](int first, std::vector<int>& mismatches) {
    auto buf = MakeSimBuffers();
    for (int round = 0; round < 3; ++round)
      for (int i = first; i <= count; i += 2) {
        const auto k = static_cast<std::size_t>(i);
        static_cast<LoadedSpectra&>(*buf) = *loaded[k];
        Tvrecica w = works[k];
        CollectParamVector(w.exp, buf->ParamVector);
        const float f = SimulateExperiment(w, buf->ParamVector, *buf);
        if (std::memcmp(&f, &fitness[k], sizeof f) != 0 || !SameSpectra(*buf, *reference[k], w.exp.SpectrumCount))
          mismatches.push_back(i);
      }
  };
  std::vector<int> odd_mismatches, even_mismatches;
  std::thread odd(run, 1, std::ref(odd_mismatches));
  std::thread even(run, 2, std::ref(even_mismatches));
  odd.join();
  even.join();
  EXPECT_TRUE(odd_mismatches.empty()) << "first mismatch: experiment " << odd_mismatches.front();
  EXPECT_TRUE(even_mismatches.empty()) << "first mismatch: experiment " << even_mismatches.front();
}

TEST_F(ExampleCopy, FitsOnTwoThreadsEqualThoseOnOne) {
  const std::vector<int> chosen = {1, 2, 4};
  auto one = Opened();
  auto two = Opened();
  const auto a = FitExperiments(*one, chosen, 1, 1);
  const auto b = FitExperiments(*two, chosen, 1, 2);
  ASSERT_EQ(a.size(), chosen.size());
  ASSERT_EQ(b.size(), chosen.size());
  for (std::size_t c = 0; c < chosen.size(); ++c) {
    EXPECT_EQ(a[c].fitness, b[c].fitness);
    EXPECT_EQ(a[c].steps, b[c].steps);
    EXPECT_EQ(a[c].errors_valid, b[c].errors_valid);
    const Tspcmf& x = one->project.Experiment(chosen[c]);
    const Tspcmf& y = two->project.Experiment(chosen[c]);
    for (int k = 1; k <= x.DomainCount; ++k) {
      EXPECT_EQ(x.Domains[k].Values, y.Domains[k].Values) << "experiment " << chosen[c] << " domain " << k;
      EXPECT_EQ(x.Domains[k].Errors, y.Domains[k].Errors) << "experiment " << chosen[c] << " domain " << k;
    }
    for (int s = 1; s <= x.SpectrumCount; ++s) EXPECT_EQ(x.Spectra[s].Frequency, y.Spectra[s].Frequency);
  }
}

TEST_F(ExampleCopy, AStoppedFitKeepsItsBestPointAndLeavesTheRestUnfitted) {
  auto session = Opened();
  const float before[] = {session->project.Experiment(1).Fitness, session->project.Experiment(2).Fitness};
  int calls = 0;
  const auto out = FitExperiments(*session, {1, 2}, 1, 1, [&](int, int, double) { return ++calls < 15; });
  // One thread: the fit begun first is stopped with its best point, the
  // other never begins (which comes first is the scheduler's choice).
  const std::size_t begun = out[0].evaluations > 0 ? 0 : 1, waiting = 1 - begun;
  EXPECT_TRUE(out[begun].stopped);
  EXPECT_FALSE(out[begun].errors_valid);
  EXPECT_EQ(session->project.Experiment(static_cast<int>(begun) + 1).Fitness, out[begun].fitness);
  EXPECT_LT(out[begun].fitness, out[begun].start_fitness);
  EXPECT_TRUE(out[waiting].stopped);
  EXPECT_EQ(out[waiting].evaluations, 0);
  EXPECT_EQ(session->project.Experiment(static_cast<int>(waiting) + 1).Fitness, before[waiting]);
}

TEST_F(ExampleCopy, SavingAfterAFitKeepsTheFittedChiSquare) {
  // The fitted frequency corrections live in the frequencies after the fit,
  // so the save, which shows every experiment afresh, finds the same fit.
  auto session = Opened();
  const int count = session->project.ExperimentCount;
  std::vector<int> all;
  for (int i = 1; i <= count; ++i) all.push_back(i);
  const auto fits = FitExperiments(*session, all, 1, 2);
  ASSERT_TRUE(SaveProject(*session, (dir / "fitted.mtp").string()));
  for (int i = 1; i <= count; ++i) {
    const float saved = session->project.Experiment(i).Fitness;
    // The alignment may still move a spectrum by a point when that is
    // better; it never makes the fit worse.
    EXPECT_LE(saved, fits[i - 1].fitness * (1 + 1e-4)) << "experiment " << i;
    EXPECT_GE(saved, fits[i - 1].fitness * 0.99) << "experiment " << i;
  }
}

}  // namespace
}  // namespace korvel
