// Writes a generated run set: ten HEO runs of 60 mem solutions each,
// scattered around known components, as res001.pop ... res010.pop in the
// given folder. By default two components with weights 0.7 and 0.3 (the
// bundled example); two weights give them other weights (as optimizers that
// missed them would report). --single makes every solution one mem domain of
// weight 1 (one true component); --scatter sets the spread of the solutions
// around the components as a fraction of each axis range (0.01 by default);
// --seed another draw of the same plan.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "run_set_generator.h"

namespace {

int Usage() {
  std::cerr << "usage: velta_generate_run_set FOLDER [WEIGHT1 WEIGHT2] [--single] [--scatter F] [--seed N]\n";
  return 2;
}

bool ToNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  velta::testing::RunSetSpec plan = velta::testing::TwoMemClusters();
  std::vector<std::string> positional;
  bool single = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    double value = 0;
    if (arg == "--single") {
      single = true;
    } else if (arg == "--scatter" || arg == "--seed") {
      if (i + 1 == argc || !ToNumber(argv[i + 1], value) || !(value > 0)) {
        std::cerr << "velta_generate_run_set: " << arg << " takes a positive number\n";
        return 2;
      }
      ++i;
      if (arg == "--scatter") plan.scatter = value;
      else plan.seed = static_cast<std::uint32_t>(value);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 1 && positional.size() != 3) return Usage();
  if (positional.size() == 3 && single) {
    std::cerr << "velta_generate_run_set: one component has the weight 1\n";
    return 2;
  }
  if (single) plan.clusters = velta::testing::OneMemCluster().clusters;
  for (std::size_t i = 1; i < positional.size(); ++i) {
    double w = 0;
    if (!ToNumber(positional[i], w) || !(w > 0 && w < 1)) {
      std::cerr << "velta_generate_run_set: a weight is a number between 0 and 1: " << positional[i] << "\n";
      return 2;
    }
    plan.clusters[i - 1].weight = w;
  }
  std::filesystem::create_directories(positional[0]);
  const std::string first = velta::testing::WriteRunSet(positional[0], plan);
  std::cout << first << "\n";
  return 0;
}
