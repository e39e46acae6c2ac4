/*
 * Builds run sets with known answers for the pipeline tests. GenerateRun draws the records of one
 * run from a RunSetSpec with a seeded Gaussian source, and WriteRunSet writes each run as a
 * numbered .pop file. The seed combines the plan seed and the run number, so runs differ from each
 * other while the same plan reproduces the same files.
 */
#include "run_set_generator.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "common/text_file.h"
#include "popfile/pop_file.h"
#include "runset/run_set_paths.h"

namespace velta::testing {
namespace {

// Box-Muller on the raw engine output, so that the values do not depend on
// the standard library's distributions.
class Gauss {
 public:
  explicit Gauss(std::uint32_t seed) : engine_(seed) {}
  // The engine gives 32-bit values. Adding 0.5 and dividing by 2^32 keeps u strictly inside (0,
  // 1), so log(u) below stays finite; the smallest u is 0.5 / 2^32.
  double Uniform() { return (static_cast<double>(engine_()) + 0.5) / 4294967296.0; }
  double Next() {
    const double u = Uniform();
    const double v = Uniform();
    // Each call uses two uniforms and returns only the cosine value of the Box-Muller pair.
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * 3.14159265358979323846 * v);
  }

 private:
  std::mt19937 engine_;
};

}  // namespace

std::vector<SolutionRecord> GenerateRun(const RunSetSpec& plan, int run) {
  // Unsigned arithmetic wraps modulo 2^32. For seed 1, run 3 is seeded with 7919 + 3 = 7922.
  Gauss gauss(plan.seed * 7919u + static_cast<std::uint32_t>(run));
  std::vector<SolutionRecord> records;
  // Clusters beyond kMaxDomains are left out of the records.
  const int domains = std::min<int>(static_cast<int>(plan.clusters.size()), kMaxDomains);
  for (int i = 0; i < plan.records_per_run; ++i) {
    SolutionRecord r;
    // The fitness is 1.2 plus a half-normal draw, so it is never below 1.2.
    r.Fitness = static_cast<float>(1.2 + 0.6 * std::fabs(gauss.Next()));
    r.DomainCount = domains;
    double left = 1.0;
    for (int j = 1; j <= domains; ++j) {
      const ClusterSpec& c = plan.clusters[j - 1];
      RecordDomain& d = r.Domains[j];
      d.TypeCode = 2;  // mem
      // Ranges of the mem axes: S 0..1, tc 0..3 ns, W 0..4 G, Pa 0.8..1.2.
      const auto& a = plan.axis_scatter;
      // S is clamped to its 0..1 range, and tc and W are kept at or above 0. Pa has no bound.
      d.Params[1] = std::clamp(c.S + plan.scatter * a[0] * 1.0 * gauss.Next(), 0.0, 1.0);
      d.Params[2] = std::max(0.0, c.tc + plan.scatter * a[1] * 3.0 * gauss.Next());
      d.Params[3] = std::max(0.0, c.W + plan.scatter * a[2] * 4.0 * gauss.Next());
      d.Params[4] = c.Pa + plan.scatter * a[3] * 0.4 * gauss.Next();
      d.Params[5] = 0;
      // Every domain but the last draws its cluster weight plus noise, clamped to what is left;
      // the last takes the remainder, so the weights add up to 1. With TwoMemClusters the first
      // weight is about 0.7 and the second gets about 0.3, and the last cluster's own weight is
      // not used.
      const double weight = j == domains ? left : std::clamp(c.weight + 0.01 * gauss.Next(), 0.0, left);
      d.Params[6] = weight;
      left -= weight;
    }
    records.push_back(r);
  }
  std::sort(records.begin(), records.end(),
            [](const SolutionRecord& a, const SolutionRecord& b) { return a.Fitness < b.Fitness; });
  return records;
}

std::string WriteRunSet(const std::string& folder, const RunSetSpec& plan) {
  std::string first;
  for (int run = 1; run <= plan.runs; ++run) {
    common::CrLfText out;
    for (const SolutionRecord& r : GenerateRun(plan, run)) WriteRecordLine(out, r);
    std::string number = std::to_string(run);
    // Pads the run number to three digits: run 7 gives 007, while 1000 keeps its four digits.
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
    const std::string path = JoinPath(folder, plan.prefix + number + ".pop");
    common::WriteFileAtomically(path, out.str());
    if (run == 1) first = path;
  }
  return first;
}

RunSetSpec TwoMemClusters() {
  RunSetSpec plan;
  // The values follow the ClusterSpec order: S, tc, W, Pa, weight.
  plan.clusters = {{0.3, 1.0, 1.5, 1.0, 0.7}, {0.75, 2.2, 2.8, 1.05, 0.3}};
  return plan;
}

RunSetSpec OneMemCluster() {
  RunSetSpec plan;
  plan.clusters = {{0.45, 1.4, 2.0, 1.0, 1.0}};
  return plan;
}

}  // namespace velta::testing
