#pragma once
// The settings of one hybrid evolutionary run: the project's "Hybrid
// Evolutionary Algorithm" block plus what the project file does not store
// (the number of generations, the seed).
#include <cstdint>

#include "project/records.h"

namespace heo {

// Generations of a run when the caller gives none. With the population of
// 100, nine runs in ten of a two-component mem experiment end within the
// noise (best chi^2 within 10 % of the truth's) after 120 generations,
// against six in ten after 60; 100 is the default.
inline constexpr int kDefaultGenerations = 100;

struct HeoSettings {
  int population = 100;          // at least 4
  // Probability per gene; a run uses at least 1 / n for n coordinates (one
  // mutated gene per child on average): below that whole generations pass
  // without a mutation and the population stalls.
  double mutation = 0.01;
  bool auto_tune = true;         // mutation step follows the population's spread
  bool elitism = true;
  double elite_size = 0.1;       // part of the population kept unchanged
  double cross_prob = 0.8;       // probability that a child comes from crossover
  bool uniform = true;           // uniform crossover, else multi-point
  double uniform_prob = 0.5;     // uniform: probability of taking a gene from the second parent
  int cross_points = 3;          // multi-point: number of cut points
  bool dso_during = false;
  double dso_during_prob = 0.01; // probability that a child is refined by a short simplex
  bool dso_after = true;
  double dso_after_part = 0.1;   // part of the final population refined at the end
  bool tc_d = false;
  double tc_d_prob = 0.1;
  bool w_d = false;
  double w_d_prob = 0.1;
  bool polarity = false;
  double polarity_prob = 0.1;
  int generations = kDefaultGenerations;
  // Steps of the short simplex of "During", per coordinate.
  int during_steps_per_param = 5;
  // Step limit of the simplex of "After", per coordinate (the local
  // optimization's DsoMaxGenPerParam).
  int after_steps_per_param = 40;
};

// Which of the project's switches a run honours. The operators that did not
// help on the benchmark are off by default whatever the project says; the
// caller may force each one on or off.
enum class OperatorChoice { kDefault, kProject, kOn, kOff };

// Whether the project's switch of each operator is honoured by default
// (kDefault); see the README for the measurements behind them.
inline constexpr bool kPolarityByDefault = false;  // did not help: off unless asked for
inline constexpr bool kTcDByDefault = true;
inline constexpr bool kWDByDefault = true;

struct OperatorChoices {
  OperatorChoice polarity = OperatorChoice::kDefault;
  OperatorChoice tc_d = OperatorChoice::kDefault;
  OperatorChoice w_d = OperatorChoice::kDefault;
};

// The run settings from a project's settings. A generation count <= 0 takes
// the project's HeoMaxGenerations, or kDefaultGenerations when that is 0.
// Out-of-range values are brought into range (population at least 4,
// probabilities into 0..1, at least one crossover point).
HeoSettings SettingsFromProject(const korvel::ProjectSettings& s, int generations = 0,
                                const OperatorChoices& choices = {});

}  // namespace heo
