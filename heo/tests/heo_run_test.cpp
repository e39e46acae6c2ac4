// The algorithm on plain functions: a shifted Rastrigin function, whose
// grid of local minima traps a simplex, within bounds.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include <cmath>

#include "genetic_operators.h"
#include "heo_run.h"

namespace heo {
namespace {

// Coordinates are numbered 1..kDims in a ParamVec, while kCentre is indexed from 0. This is why
// every loop below reads kCentre[i - 1].
constexpr int kDims = 4;
constexpr double kCentre[kDims] = {1.3, -2.1, 0.7, 3.0};

// Each coordinate adds t² - 10cos(2πt) + 10. This term is 0 at t = 0 and has a local minimum near
// every whole t. At t = 1 it is 1 - 10 + 10 = 1, so each coordinate left one step off costs about
// 1.
double Rastrigin(const ParamVec& x) {
  double f = 0;
  for (int i = 1; i <= kDims; ++i) {
    const double t = x[i] - kCentre[i - 1];
    f += t * t - 10.0 * std::cos(6.283185307179586 * t) + 10.0;
  }
  return f;
}

HeoProblem RastriginProblem() {
  HeoProblem p;
  p.space.count = kDims;
  // Every coordinate gets the same limits -5.12..5.12 and grid step 0.01. These are the values the
  // limits-and-grid test below checks against.
  for (int i = 1; i <= kDims; ++i) p.space.items[i - 1] = {1, i, 0.0, -5.12, 5.12, 0.01};
  p.objective = Rastrigin;
  p.tau = 1e-9;
  return p;
}

ParamVec Start() {
  ParamVec x{};
  // Slot 0 stays zero. Starting at -4 puts t at -5.3, -1.9, -4.7 and -7.0, several local minima
  // away from the centre in every coordinate.
  for (int i = 1; i <= kDims; ++i) x[i] = -4.0;
  return x;
}

HeoSettings PlainSettings() {
  HeoSettings s;
  s.population = 60;
  s.mutation = 0.1;
  s.generations = 80;
  return s;
}

TEST(HeoOnRastrigin, TheSimplexFromTheStartStaysInALocalMinimum) {
  const HeoProblem p = RastriginProblem();
  ParamVec x = Start();
  const korvel::SimplexOutcome o = korvel::BoundedSimplex(p.objective, p.space, x, {1e-9, 4000});
  // A fitness above 5 cannot be the global minimum of 0, so the simplex ended in a local one.
  EXPECT_GT(o.fitness, 5.0);
}

// Runs are independent samples: most of them, and surely the best of a
// few, end in the global minimum that the simplex misses.
TEST(HeoOnRastrigin, RunsFindTheGlobalMinimum) {
  const HeoProblem p = RastriginProblem();
  int global = 0;
  double best = 1e300;
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    // Each seed gives its own run from the same start and settings.
    const HeoRunResult r = RunHeo(p, PlainSettings(), Start(), seed);
    ASSERT_FALSE(r.population.empty());
    // The best individual is taken from the front of the population, so this test relies on the
    // population being ordered best first.
    const Individual& b = r.population.front();
    best = std::min(best, b.fitness);
    // A run counts as global only if its fitness is below 1e-3 and every coordinate is within one
    // grid step (0.01) of the centre.
    bool near = b.fitness < 1e-3;
    for (int i = 1; i <= kDims; ++i) near = near && std::fabs(b.x[i] - kCentre[i - 1]) < 0.01;
    global += near ? 1 : 0;
  }
  EXPECT_GE(global, 6);
  EXPECT_LT(best, 1e-3);
}

TEST(HeoOnRastrigin, ARunIsReproducibleFromItsSeed) {
  const HeoProblem p = RastriginProblem();
  HeoSettings s = PlainSettings();
  s.generations = 10;
  // Runs a and b share seed 7 and must agree. Run c uses seed 8 and must differ somewhere. Ten
  // generations keep the three runs short.
  const HeoRunResult a = RunHeo(p, s, Start(), 7), b = RunHeo(p, s, Start(), 7), c = RunHeo(p, s, Start(), 8);
  ASSERT_EQ(a.population.size(), b.population.size());
  bool differs = false;
  for (std::size_t m = 0; m < a.population.size(); ++m) {
    // The comparison is exact, not approximate: the same seed must repeat the same arithmetic bit
    // for bit.
    EXPECT_EQ(a.population[m].fitness, b.population[m].fitness);
    for (int i = 1; i <= kDims; ++i) EXPECT_EQ(a.population[m].x[i], b.population[m].x[i]);
    differs = differs || a.population[m].fitness != c.population[m].fitness;
  }
  EXPECT_TRUE(differs);
}

// Without the final simplex every value the run makes is an evolutionary
// one: inside the limits and on the grid, whatever the crossover kind.
TEST(HeoOnRastrigin, EvolutionaryValuesStayInsideTheLimitsOnTheGrid) {
  const HeoProblem p = RastriginProblem();
  // The check is made for both crossover kinds the settings offer.
  for (const bool uniform : {true, false}) {
    HeoSettings s = PlainSettings();
    s.dso_after = false;
    s.uniform = uniform;
    s.generations = 15;
    const HeoRunResult r = RunHeo(p, s, Start(), 3);
    ASSERT_EQ(static_cast<int>(r.population.size()), s.population);
    for (const Individual& ind : r.population)
      for (int i = 1; i <= kDims; ++i) {
        const double v = ind.x[i];
        EXPECT_GE(v, -5.12);
        EXPECT_LE(v, 5.12);
        // k is the number of grid steps above the lower limit. For example, v = 0.7 gives 582. The
        // tolerance only absorbs rounding in this division.
        const double k = (v + 5.12) / 0.01;
        EXPECT_NEAR(k, std::nearbyint(k), 1e-6) << v;
      }
  }
}

TEST(HeoOnRastrigin, ProgressStopsTheRunAtTheNextGeneration) {
  const HeoProblem p = RastriginProblem();
  int calls = 0;
  // The callback gets the generation number and a double, and the run goes on while it returns
  // true. Here it returns false at generation 3, after generations 0, 1 and 2 returned true, which
  // makes four calls.
  const HeoRunResult r = RunHeo(p, PlainSettings(), Start(), 1, [&](int generation, double) {
    ++calls;
    return generation < 3;
  });
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.generations, 3);
  EXPECT_EQ(calls, 4);
  EXPECT_FALSE(r.population.empty());
}

TEST(HeoOnRastrigin, ProgressSeesEveryGenerationWithANonIncreasingBest) {
  const HeoProblem p = RastriginProblem();
  HeoSettings s = PlainSettings();
  s.generations = 12;
  std::vector<double> best;
  // The callback is called for generation 0 and then once after each generation. So 12 generations
  // give 13 calls, and each generation number equals the count of calls before it.
  RunHeo(p, s, Start(), 2, [&](int generation, double b) {
    EXPECT_EQ(generation, static_cast<int>(best.size()));
    best.push_back(b);
    return true;
  });
  ASSERT_EQ(best.size(), 13u);
  for (std::size_t g = 1; g < best.size(); ++g) EXPECT_LE(best[g], best[g - 1]);  // elitism keeps the best
}


// name becomes the test's name, text is what is parsed, and seed is the expected result (nullopt
// for a refusal).
struct SeedText {
  const char* name;
  const char* text;
  std::optional<std::uint64_t> seed;
};

class SeedsAsTyped : public ::testing::TestWithParam<SeedText> {};

// "-1", 2^64 and "1e23" all became 18446744073709551615.
TEST_P(SeedsAsTyped, AreWholeNumbersThatFitOrNothing) {
  EXPECT_EQ(ParseSeed(GetParam().text), GetParam().seed);
}

// Only plain decimal digits whose value fits in 64 bits are accepted. A sign, leading blank,
// exponent, fraction, empty text or one past the largest value are all refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, SeedsAsTyped,
    ::testing::Values(SeedText{"Zero", "0", 0}, SeedText{"One", "1", 1},
                      SeedText{"Largest", "18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
                      SeedText{"TwoToTheSixtyFour", "18446744073709551616", std::nullopt},
                      SeedText{"MinusOne", "-1", std::nullopt}, SeedText{"Exponent", "1e23", std::nullopt},
                      SeedText{"Plus", "+5", std::nullopt}, SeedText{"Empty", "", std::nullopt},
                      SeedText{"Blank", " 5", std::nullopt}, SeedText{"Fraction", "5.0", std::nullopt}),
    [](const ::testing::TestParamInfo<SeedText>& info) { return std::string(info.param.name); });

TEST(SeedsAsTyped, AreRefusedAboveTheLargestAsked) {
  // The second argument is an inclusive upper limit: the limit itself parses and one more is
  // refused.
  EXPECT_EQ(ParseSeed("4294967295", 4294967295u), 4294967295u);
  EXPECT_EQ(ParseSeed("4294967296", 4294967295u), std::nullopt);
}

}  // namespace
}  // namespace heo
