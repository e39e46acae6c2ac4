// The genetic and knowledge-based operators on the coordinates of a
// three-domain experiment.
#include <gtest/gtest.h>

#include <cmath>

#include "fitting_fixture.h"
#include "genetic_operators.h"
#include "knowledge_operators.h"

namespace heo {
namespace {

using korvel::testing::SwitchOn;
constexpr double kWeightTolerance = 1e-12;

// Three iso domains with tc, W and the free weights switched on: domains 1
// and 3 share their fixed values (interchangeable); domain 2 has another Lw.
korvel::Tvrecica ThreeIso() {
  korvel::Tvrecica w = korvel::testing::TwoIsoExperiment(0.3);
  w.exp.DomainCount = 3;
  w.exp.Domains[3] = korvel::testing::IsoDomain(0.8, 1.0, 1.0);
  w.exp.Domains[2].Values[1] = 0.7;
  w.exp.Domains[1].Values[0] = 0.2;
  w.exp.Domains[2].Values[0] = 0.3;
  w.exp.Domains[3].Values[0] = 0.5;
  korvel::AbsoluteToConditional(w.exp);
  for (int k = 1; k <= 3; ++k) SwitchOn(w, k, {2, 3, 6});
  w.exp.Domains[3].Switches[6] = false;
  return w;
}

struct ThreeIsoCoordinates {
  korvel::Tvrecica work = ThreeIso();
  SearchSpace space;
  DomainLayout layout;
  ParamVec x{};
  ThreeIsoCoordinates() {
    korvel::CollectSearchSpace(work, space);
    layout = MakeLayout(work.exp, space);
    korvel::SearchStart(space, x);
  }
  double Sum(const ParamVec& v) const {
    const auto d = AbsoluteWeights(layout, v);
    return d[1] + d[2] + d[3];
  }
};

TEST(GeneticOperators, OnGridClampsAndRoundsToTheNearestGridPoint) {
  const SearchItem item{1, 1, 0, 0.05, 1.0, 0.1};
  EXPECT_DOUBLE_EQ(OnGrid(item, 0.33), 0.35);
  EXPECT_DOUBLE_EQ(OnGrid(item, -3), 0.05);
  EXPECT_DOUBLE_EQ(OnGrid(item, 1.2), 0.95);  // 1.05 would pass the limit
  EXPECT_DOUBLE_EQ(OnGrid({1, 1, 0, 0.0, 1.0, 0.0}, 0.123), 0.123);
}

TEST(GeneticOperators, MultiPointCrossoverAlternatesBetweenTheCuts) {
  ParamVec a{}, b{}, child{};
  for (int i = 1; i <= 10; ++i) a[i] = 0, b[i] = 1;
  Rng rng(5);
  for (int points = 1; points <= 4; ++points) {
    MultiPointCrossover(a, b, 10, points, rng, child);
    int changes = 0;
    EXPECT_EQ(child[1], 0.0);  // the first segment is the first parent's
    for (int i = 2; i <= 10; ++i) changes += child[i] != child[i - 1] ? 1 : 0;
    EXPECT_EQ(changes, points);
  }
}

TEST(KnowledgeOperators, TheLayoutFindsTheRowsAndTheFreeWeights) {
  ThreeIsoCoordinates s;
  EXPECT_TRUE(s.layout.free_weights);
  EXPECT_EQ(s.layout.tc_row[1], 2);
  EXPECT_EQ(s.layout.w_row[3], 3);
  EXPECT_EQ(s.layout.gene[3][6], 0);  // the last domain's weight is implicit
  EXPECT_NEAR(s.Sum(s.x), 1.0, kWeightTolerance);
  const auto d = AbsoluteWeights(s.layout, s.x);
  EXPECT_NEAR(d[3], 0.5, 1e-9);
}

TEST(KnowledgeOperators, PolaritySortLinesUpSwappedInterchangeableDomains) {
  ThreeIsoCoordinates s;
  // The same solution with domains 1 and 3 exchanged, weights included.
  ParamVec swapped = s.x;
  auto d = AbsoluteWeights(s.layout, s.x);
  for (int p : {2, 3}) std::swap(swapped[s.layout.gene[1][p]], swapped[s.layout.gene[3][p]]);
  std::swap(d[1], d[3]);
  SetAbsoluteWeights(s.layout, s.space, d, swapped);
  ASSERT_NE(swapped[s.layout.gene[1][2]], s.x[s.layout.gene[1][2]]);

  EXPECT_TRUE(PolaritySort(s.layout, s.space, s.x, swapped));
  // Weights come back to their grid (0.01); the other values exactly.
  for (int i = 1; i <= s.space.count; ++i)
    EXPECT_NEAR(swapped[i], s.x[i], s.space.item(i).index == 6 ? 0.011 : 0.0) << "coordinate " << i;
  EXPECT_FALSE(PolaritySort(s.layout, s.space, s.x, swapped));  // already in line
}

TEST(KnowledgeOperators, PolaritySortLeavesDomainsOfOtherFixedValuesInPlace) {
  ThreeIsoCoordinates s;
  ParamVec y = s.x;
  // Domain 2 (another Lw) would fit place 1 better, but is not interchangeable.
  std::swap(y[s.layout.gene[1][2]], y[s.layout.gene[2][2]]);
  const ParamVec before = y;
  PolaritySort(s.layout, s.space, s.x, y);
  EXPECT_EQ(y[s.layout.gene[2][2]], before[s.layout.gene[2][2]]);
}

TEST(KnowledgeOperators, EquilibratorsKeepLimitsWeightsAndThePeakHeight) {
  ThreeIsoCoordinates s;
  ParamVec sigma{};
  for (int i = 1; i <= s.space.count; ++i) sigma[i] = 0.3;
  Rng rng(11);
  for (const bool tc : {true, false}) {
    for (int trial = 0; trial < 200; ++trial) {
      ParamVec y = s.x;
      const auto d0 = AbsoluteWeights(s.layout, y);
      ASSERT_TRUE(tc ? EquilibrateTcD(s.layout, s.space, sigma, rng, y) : EquilibrateWD(s.layout, s.space, sigma, rng, y));
      EXPECT_NEAR(s.Sum(y), 1.0, kWeightTolerance);
      for (int i = 1; i <= s.space.count; ++i) {
        EXPECT_GE(y[i], s.space.item(i).min);
        EXPECT_LE(y[i], s.space.item(i).max);
      }
      // The moved domain keeps d / G^2 up to the weight grid (0.01) unless
      // its weight hit a limit.
      const auto d1 = AbsoluteWeights(s.layout, y);
      for (int k = 1; k <= 3; ++k) {
        const double tc0 = s.x[s.layout.gene[k][2]], w0 = s.x[s.layout.gene[k][3]];
        const double tc1 = y[s.layout.gene[k][2]], w1 = y[s.layout.gene[k][3]];
        if (tc0 == tc1 && w0 == w1) continue;
        const double g0 = std::max(0.05, w0 + kTcWidth * tc0), g1 = std::max(0.05, w1 + kTcWidth * tc1);
        if (d1[k] > 0.02 && d1[k] < 0.98) {
          EXPECT_NEAR(d1[k] / (g1 * g1), d0[k] / (g0 * g0), 0.02 / (g1 * g1));
        }
      }
    }
  }
}

TEST(KnowledgeOperators, DoNothingWithoutFreeWeights) {
  ThreeIsoCoordinates s;
  s.work.exp.Domains[1].Switches[6] = false;
  korvel::CollectSearchSpace(s.work, s.space);
  s.layout = MakeLayout(s.work.exp, s.space);
  EXPECT_FALSE(s.layout.free_weights);
  ParamVec sigma{}, y{};
  korvel::SearchStart(s.space, y);
  Rng rng(1);
  EXPECT_FALSE(EquilibrateTcD(s.layout, s.space, sigma, rng, y));
  EXPECT_FALSE(PolaritySort(s.layout, s.space, y, y));
}

}  // namespace
}  // namespace heo
