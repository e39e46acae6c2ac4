/*
 * Tests the local search on a simulated iso experiment. InitialDisplacement and NoiseThreshold are
 * checked alone. In each fixture test, MakeExperimentalSpectra first turns a truth experiment into
 * experimental spectra held in the shared SimBuffers. A copy then has domain 1's parameters moved
 * off and switched on, and LocalOptimization or DownhillSimplex fits them back. The copy is taken
 * after the spectra are made so that it carries them.
 */
#include "fitting/local_optimization.h"

#include <gtest/gtest.h>

#include <vector>

#include "fitting_fixture.h"

namespace korvel {
namespace {

using testing::IsoFitExperiment;
using testing::MakeExperimentalSpectra;
using testing::SwitchOn;

struct DisplacementCase {
  const char* name;
  double min, max, step, expected;
};

class InitialDisplacementTest : public ::testing::TestWithParam<DisplacementCase> {};

// The expected value is sqrt(range * step): for limits 1 to 5 and step 0.01, sqrt(4 * 0.01) = 0.2.
// A zero range, a zero step or a reversed range (negative under the root) all give 0.
TEST_P(InitialDisplacementTest, IsTheGeometricMeanOfRangeAndStep) {
  const DisplacementCase& c = GetParam();
  SearchItem item;
  item.min = c.min;
  item.max = c.max;
  item.step = c.step;
  EXPECT_DOUBLE_EQ(InitialDisplacement(item), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitialDisplacementTest,
    ::testing::Values(DisplacementCase{"RangeFourStepHundredth", 1.0, 5.0, 0.01, 0.2},
                      DisplacementCase{"EqualLimits", 2.0, 2.0, 0.01, 0.0},
                      DisplacementCase{"ZeroStep", 0.0, 1.0, 0.0, 0.0},
                      DisplacementCase{"ReversedLimits", 1.0, 0.0, 0.01, 0.0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Spectra are one-based. A spectrum with zero weight is left out of both the sum and the count, so
// (2e-4 + 4e-4) / 2 = 3e-4. With no positive weight the result is 0, not a division by zero.
TEST(NoiseThreshold, AveragesOverSpectraWithPositiveNoiseWeight) {
  Tspcmf exp;
  exp.SpectrumCount = 3;
  exp.Spectra[1].NoiseWeight = 2e-4;
  exp.Spectra[2].NoiseWeight = 0.0;
  exp.Spectra[3].NoiseWeight = 4e-4;
  EXPECT_DOUBLE_EQ(NoiseThreshold(exp), 3e-4);
  exp.Spectra[1].NoiseWeight = exp.Spectra[3].NoiseWeight = 0.0;
  EXPECT_EQ(NoiseThreshold(exp), 0.0);
}

class LocalOptimizationTest : public ::testing::Test {
 protected:
  // gtest builds a fresh fixture for each test, so no buffers carry over between tests.
  std::unique_ptr<SimBuffers> buf = MakeSimBuffers();
};

// With nothing switched on, the start is simulated once and no parameter moves. The fitness is
// still written back into work.exp.Fitness.
TEST_F(LocalOptimizationTest, WithNoSwitchedParameterOnlyTheStartIsEvaluated) {
  Tvrecica truth = IsoFitExperiment();
  MakeExperimentalSpectra(truth, *buf);
  Tvrecica work = truth;
  work.exp.Domains[1].Values[2] = 1.3;
  const SimplexOutcome out = LocalOptimization(work, *buf);
  EXPECT_EQ(out.parameters, 0);
  EXPECT_EQ(out.evaluations, 1);
  EXPECT_EQ(work.exp.Domains[1].Values[2], 1.3);
  EXPECT_EQ(out.fitness, work.exp.Fitness);
}

// DsoMaxGenPerParam 10 with four switched parameters gives a limit of 40 steps. The callback sees
// the step count after each move and returns true to let the search go on.
TEST_F(LocalOptimizationTest, StopsOnceTheStepCountExceedsTenPerParameter) {
  Tvrecica truth = IsoFitExperiment();
  MakeExperimentalSpectra(truth, *buf);
  Tvrecica work = truth;
  work.settings.DsoMaxGenPerParam = 10;
  SwitchOn(work, 1, {1, 2, 3, 4});
  work.exp.Domains[1].Values[2] = 1.4;
  work.exp.Domains[1].Values[3] = 0.7;
  std::vector<int> seen;
  auto record = [&seen](int steps, double) {
    seen.push_back(steps);
    return true;
  };
  const SimplexOutcome out = LocalOptimization(work, *buf, record);
  ASSERT_EQ(out.parameters, 4);
  ASSERT_FALSE(seen.empty());
  EXPECT_GT(out.steps, 40);
  EXPECT_LE(out.steps, 40 + 4);  // a shrink adds at most n steps at once
  EXPECT_EQ(seen.back(), out.steps);
  // Every report but the last stays within 40, so the search stops at the first report past the
  // limit.
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_LE(seen[i], 40) << "went on after step " << seen[i];
}

TEST_F(LocalOptimizationTest, AReflectionBeyondALimitLandsOnTheLimit) {
  // The true tc lies above its upper limit: the search walks up and every
  // clamped reflection or expansion sits exactly on the limit.
  Tvrecica truth = IsoFitExperiment(2.0, 1.0);
  MakeExperimentalSpectra(truth, *buf);
  Tvrecica work = truth;
  // Here limit index 1 bounds Values[2], with a range of 0 to 1.5 and step 0.01. The truth of 2.0
  // cannot be reached.
  testing::SetLimits(work.settings, kIso, 1, 0.0, 1.5, 0.01);
  work.exp.Domains[1].Values[2] = 1.0;
  SwitchOn(work, 1, {2});
  SearchSpace space;
  // CollectSearchSpace gathers the switched-on parameters. SearchStart copies their current values
  // into vector. DownhillSimplex changes vector in place and writes the result back into work,
  // which is why both are checked.
  CollectSearchSpace(work, space);
  ParamVec vector{};
  SearchStart(space, vector);
  DownhillSimplex(work, space, vector, *buf);
  // Exact equality shows that the value is clamped to the limit rather than approached.
  EXPECT_EQ(vector[1], 1.5);
  EXPECT_EQ(work.exp.Domains[1].Values[2], 1.5);
}

TEST_F(LocalOptimizationTest, APinnedParameterStaysWhereItIs) {
  Tvrecica truth = IsoFitExperiment();
  MakeExperimentalSpectra(truth, *buf);
  Tvrecica work = truth;
  // Equal limits give a zero initial displacement (the EqualLimits case), so the simplex has no
  // extent along Lw.
  testing::SetLimits(work.settings, kIso, 0, 0.8, 0.8, 0.01);  // Lw pinned
  work.exp.Domains[1].Values[2] = 1.2;
  SwitchOn(work, 1, {1, 2});
  LocalOptimization(work, *buf);
  EXPECT_EQ(work.exp.Domains[1].Values[1], 0.8);
}

// The truth has tc 1 and width 1, and the search starts 20% high on one and 20% low on the other.
// Both must come back within 0.05.
TEST_F(LocalOptimizationTest, RecoversCorrelationTimeAndWidthStartedTwentyPercentOff) {
  Tvrecica truth = IsoFitExperiment(1.0, 1.0);
  MakeExperimentalSpectra(truth, *buf);
  Tvrecica work = truth;
  SwitchOn(work, 1, {2, 3});
  work.exp.Domains[1].Values[2] = 1.2;
  work.exp.Domains[1].Values[3] = 0.8;
  Tvrecica start = work;
  // The start is simulated on a copy, so work reaches LocalOptimization untouched. The lambda
  // builds the parameter vector from start's own values.
  const float start_fitness = SimulateExperiment(start, [&] {
    ParamVec v{};
    CollectParamVector(start.exp, v);
    return v;
  }(), *buf);
  const SimplexOutcome out = LocalOptimization(work, *buf);
  EXPECT_LT(out.fitness, start_fitness);
  EXPECT_LT(out.fitness, 1.5);  // noise of S/N 100 gives about 1
  EXPECT_NEAR(work.exp.Domains[1].Values[2], 1.0, 0.05);
  EXPECT_NEAR(work.exp.Domains[1].Values[3], 1.0, 0.05);
  EXPECT_EQ(out.fitness, work.exp.Fitness);
}

}  // namespace
}  // namespace korvel
