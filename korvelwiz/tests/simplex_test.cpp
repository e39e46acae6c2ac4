#include "fitting/simplex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvel {
namespace {

// A box [lo, hi]^n with grid step `step` in every coordinate.
SearchSpace Box(int n, double lo, double hi, double step) {
  SearchSpace s;
  s.count = n;
  for (int i = 0; i < n; ++i) s.items[i] = {0, i + 1, 0.0, lo, hi, step};
  return s;
}

constexpr SimplexRules kPatient{1e-12, 20000};

TEST(BoundedSimplex, FindsTheMinimumOfAQuadratic) {
  const double centre[] = {0, 1.5, -0.7, 2.2};
  const SimplexObjective f = [&](const ParamVec& x) {
    double sum = 0;
    for (int i = 1; i <= 3; ++i) sum += (i + 1.0) * (x[i] - centre[i]) * (x[i] - centre[i]);
    return 1.0 + sum;
  };
  ParamVec x{};
  const SimplexOutcome out = BoundedSimplex(f, Box(3, -5, 5, 0.1), x, kPatient);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(x[i], centre[i], 1e-4) << i;
  EXPECT_NEAR(out.fitness, 1.0f, 1e-6);
  EXPECT_FALSE(out.stopped);
  EXPECT_EQ(out.parameters, 3);
}

TEST(BoundedSimplex, FollowsRosenbrocksValleyAndStopsAtABound) {
  const SimplexObjective rosenbrock = [](const ParamVec& x) {
    return 100.0 * std::pow(x[2] - x[1] * x[1], 2) + std::pow(1.0 - x[1], 2);
  };
  // Free: the minimum at (1, 1) from the classic start (-1.2, 1).
  ParamVec x{};
  x[1] = -1.2;
  x[2] = 1.0;
  BoundedSimplex(rosenbrock, Box(2, -2, 2, 0.05), x, kPatient);
  EXPECT_NEAR(x[1], 1.0, 1e-3);
  EXPECT_NEAR(x[2], 1.0, 2e-3);

  // With x1 held below 0.5 the best point lies on that bound, on the
  // valley floor x2 = x1^2, and the search never leaves the box.
  SearchSpace box = Box(2, -2, 2, 0.05);
  box.items[0].max = 0.5;
  ParamVec y{};
  y[1] = -1.2;
  y[2] = 1.0;
  const SimplexObjective watched = [&](const ParamVec& p) {
    EXPECT_LE(p[1], 0.5);
    EXPECT_GE(p[2], -2.0);
    return rosenbrock(p);
  };
  BoundedSimplex(watched, box, y, kPatient);
  EXPECT_NEAR(y[1], 0.5, 1e-3);
  EXPECT_NEAR(y[2], 0.25, 1e-3);
}

TEST(BoundedSimplex, AStopFromProgressKeepsTheBestPointAndEvaluatesIt) {
  const SimplexObjective f = [](const ParamVec& x) { return (x[1] - 3) * (x[1] - 3) + (x[2] + 1) * (x[2] + 1); };
  ParamVec x{};
  double best_seen = 0;
  int calls = 0;
  const SimplexProgress stop_at_ten = [&](int steps, double best) {
    ++calls;
    best_seen = best;
    return steps < 10;
  };
  int evaluations = 0;
  const SimplexObjective counted = [&](const ParamVec& p) {
    ++evaluations;
    return f(p);
  };
  const SimplexOutcome out = BoundedSimplex(counted, Box(2, -10, 10, 0.5), x, kPatient, stop_at_ten);
  EXPECT_TRUE(out.stopped);
  EXPECT_GE(out.steps, 10);
  EXPECT_LT(out.steps, 10 + 3);  // the step that reached 10, a shrink at most
  EXPECT_EQ(out.evaluations, evaluations);
  // The point left in x is the best one seen, evaluated once more.
  EXPECT_DOUBLE_EQ(f(x), best_seen);
  EXPECT_EQ(out.fitness, static_cast<float>(best_seen));
  EXPECT_LT(best_seen, f(ParamVec{}));
  EXPECT_GE(calls, 1);
}

TEST(BoundedSimplex, WithNoCoordinateOnlyEvaluatesTheStart) {
  int evaluations = 0;
  ParamVec x{};
  const SimplexOutcome out = BoundedSimplex(
      [&](const ParamVec&) {
        ++evaluations;
        return 4.0;
      },
      SearchSpace{}, x, kPatient);
  EXPECT_EQ(evaluations, 1);
  EXPECT_EQ(out.fitness, 4.0f);
}

}  // namespace
}  // namespace korvel
