#include "heo_run.h"

#include <charconv>

#include <algorithm>
#include <cmath>

#include "genetic_operators.h"
#include "knowledge_operators.h"
#include "rng.h"

namespace heo {

namespace {

std::size_t U(int i) { return static_cast<std::size_t>(i); }

void SortByFitness(std::vector<Individual>& pop) {
  // Stable, so equal values keep their order and a run stays reproducible.
  std::stable_sort(pop.begin(), pop.end(),
                   [](const Individual& a, const Individual& b) { return a.fitness < b.fitness; });
}

// Binary tournament on the sorted population (a lower index is better).
const Individual& Tournament(const std::vector<Individual>& pop, Rng& rng) {
  const int n = static_cast<int>(pop.size());
  const int a = rng.Below(n), b = rng.Below(n);
  return pop[U(std::min(a, b))];
}

// The mutation step of each coordinate. Fixed: a tenth of its range.
// Auto-tuned: half the spread (largest minus smallest) of the coordinate
// over the population, when that is smaller, so the steps shrink as the
// population converges and the search resolves finer detail; never below
// one grid step. The whole spread rather than the standard deviation keeps
// the outliers' reach, which lets a converging population still jump to a
// neighbouring valley.
void MutationSteps(const SearchSpace& space, const std::vector<Individual>& pop, bool auto_tune, ParamVec& sigma) {
  for (int i = 1; i <= space.count; ++i) {
    const korvel::SearchItem& item = space.item(i);
    const double unit = item.step > 0 ? item.step : (item.max - item.min) / 1000.0;
    double s = 0.1 * (item.max - item.min);
    if (auto_tune) {
      double lo = item.max, hi = item.min;
      for (const Individual& ind : pop) {
        lo = std::min(lo, ind.x[U(i)]);
        hi = std::max(hi, ind.x[U(i)]);
      }
      s = std::min(s, 0.5 * (hi - lo));
    }
    sigma[U(i)] = std::max(s, unit);
  }
}

}  // namespace

std::optional<std::uint64_t> ParseSeed(std::string_view text, std::uint64_t largest) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || text[0] < '0' || text[0] > '9' || ec != std::errc() || ptr != end || value > largest)
    return std::nullopt;
  return value;
}

std::uint64_t RunSeed(std::uint64_t seed, int experiment, int run) {
  // splitmix64 over the three numbers.
  std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(experiment) * 0xBF58476D1CE4E5B9ull +
                    static_cast<std::uint64_t>(run) * 0x94D049BB133111EBull + 0x632BE59BD9B4E019ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

HeoRunResult RunHeo(const HeoProblem& problem, const HeoSettings& st, const ParamVec& start, std::uint64_t seed,
                    const HeoProgress& progress) {
  const SearchSpace& space = problem.space;
  const int n = space.count;
  const int size = std::max(4, st.population);
  Rng rng(seed);
  HeoRunResult result;
  auto evaluate = [&](Individual& ind) {
    ind.fitness = problem.objective(ind.x);
    ++result.evaluations;
  };
  DomainLayout layout;
  if (problem.layout) layout = MakeLayout(*problem.layout, space);
  const bool kbo = problem.layout != nullptr;

  std::vector<Individual> pop(U(size));
  for (int i = 1; i <= n; ++i) pop[0].x[U(i)] = OnGrid(space.item(i), start[U(i)]);
  for (int m = 1; m < size; ++m)
    for (int i = 1; i <= n; ++i) {
      const korvel::SearchItem& item = space.item(i);
      pop[U(m)].x[U(i)] = OnGrid(item, item.min + rng.Uniform() * (item.max - item.min));
    }
  for (Individual& ind : pop) evaluate(ind);
  SortByFitness(pop);

  // A short simplex on one child; its steps limit is small so that the
  // hybridization costs a few evaluations per refined child.
  auto refine = [&](Individual& ind, long max_steps) {
    const korvel::SimplexOutcome o =
        korvel::BoundedSimplex(problem.objective, space, ind.x, {problem.tau, max_steps});
    result.evaluations += o.evaluations;
    ind.fitness = o.fitness;
  };

  const double mutation = n > 0 ? std::max(st.mutation, 1.0 / n) : 0.0;
  const int elite = st.elitism ? std::clamp(static_cast<int>(std::lround(st.elite_size * size)), 1, size - 1) : 0;
  ParamVec sigma{};
  std::vector<Individual> next(U(size));
  for (int g = 1; g <= st.generations; ++g) {
    if (progress && !progress(g - 1, pop[0].fitness)) {
      result.stopped = true;
      break;
    }
    MutationSteps(space, pop, st.auto_tune, sigma);
    for (int m = 0; m < elite; ++m) next[U(m)] = pop[U(m)];
    for (int m = elite; m < size; ++m) {
      const Individual& a = Tournament(pop, rng);
      Individual b = Tournament(pop, rng);
      if (kbo && st.polarity && rng.Chance(st.polarity_prob)) PolaritySort(layout, space, a.x, b.x);
      Individual& child = next[U(m)];
      if (n > 0 && rng.Chance(st.cross_prob)) {
        if (st.uniform)
          UniformCrossover(a.x, b.x, n, st.uniform_prob, rng, child.x);
        else
          MultiPointCrossover(a.x, b.x, n, st.cross_points, rng, child.x);
      } else {
        child.x = a.x;
      }
      Mutate(space, sigma, mutation, rng, child.x);
      if (kbo && st.tc_d && rng.Chance(st.tc_d_prob)) EquilibrateTcD(layout, space, sigma, rng, child.x);
      if (kbo && st.w_d && rng.Chance(st.w_d_prob)) EquilibrateWD(layout, space, sigma, rng, child.x);
      if (st.dso_during && rng.Chance(st.dso_during_prob))
        refine(child, static_cast<long>(st.during_steps_per_param) * n);
      else
        evaluate(child);
    }
    pop.swap(next);
    SortByFitness(pop);
    result.generations = g;
  }
  if (!result.stopped && progress && !progress(result.generations, pop[0].fitness)) result.stopped = true;
  if (!result.stopped && st.dso_after && n > 0) {
    const int part = std::clamp(static_cast<int>(std::ceil(st.dso_after_part * size)), 1, size);
    for (int m = 0; m < part; ++m) refine(pop[U(m)], static_cast<long>(st.after_steps_per_param) * n);
    SortByFitness(pop);
  }
  result.population = std::move(pop);
  return result;
}

}  // namespace heo
