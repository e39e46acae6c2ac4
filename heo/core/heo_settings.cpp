/*
 * Turns a project's stored hybrid-evolution settings into the settings of one run. Each
 * probability is forced into 0..1 and each count gets a lower bound. The three knowledge-based
 * operators are switched on or off by combining the caller's OperatorChoices, the project's switch
 * and the compiled-in defaults.
 */
#include "heo_settings.h"

#include <algorithm>
#include <cmath>

namespace heo {

namespace {

// NaN and infinities become 0, so a damaged project value switches the step off instead of passing
// through; 1.7 becomes 1 and -0.2 becomes 0.
double Probability(float p) { return std::isfinite(p) ? std::clamp(static_cast<double>(p), 0.0, 1.0) : 0.0; }

bool Choose(OperatorChoice choice, bool project, bool by_default) {
  switch (choice) {
    case OperatorChoice::kProject: return project;
    case OperatorChoice::kOn: return true;
    case OperatorChoice::kOff: return false;
    case OperatorChoice::kDefault: break;
  }
  // kDefault honours the project's switch only for an operator that is on by default. With
  // kPolarityByDefault false, a project that sets polarity gets it only through kProject or kOn.
  return by_default && project;
}

}  // namespace

HeoSettings SettingsFromProject(const korvel::ProjectSettings& s, int generations, const OperatorChoices& choices) {
  HeoSettings h;
  h.population = std::max(4, static_cast<int>(s.HeoPopulation));
  h.mutation = Probability(s.HeoMutation);
  h.auto_tune = s.HeoAutoTune;
  h.elitism = s.HeoElitism;
  h.elite_size = Probability(s.HeoEliteSize);
  h.cross_prob = Probability(s.HeoCrossProb);
  h.uniform = s.HeoCrossKind == 0;
  h.uniform_prob = Probability(s.HeoCrossArgUniform);
  h.cross_points = std::max(1, static_cast<int>(s.HeoCrossArgPoints));
  h.dso_during = s.HeoDsoDuring;
  h.dso_during_prob = Probability(s.HeoDsoDuringProb);
  h.dso_after = s.HeoDsoAfter;
  h.dso_after_part = Probability(s.HeoDsoAfterPart);
  h.tc_d = Choose(choices.tc_d, s.HeoKboTcD, kTcDByDefault);
  h.tc_d_prob = Probability(s.HeoKboTcDProb);
  h.w_d = Choose(choices.w_d, s.HeoKboWD, kWDByDefault);
  h.w_d_prob = Probability(s.HeoKboWDProb);
  h.polarity = Choose(choices.polarity, s.HeoKboPolarity, kPolarityByDefault);
  h.polarity_prob = Probability(s.HeoKboPolarityProb);
  // The caller's count comes first, then the project's, then kDefaultGenerations: (0, project 0)
  // gives 100.
  h.generations = generations > 0 ? generations : (s.HeoMaxGenerations > 0 ? s.HeoMaxGenerations : kDefaultGenerations);
  h.after_steps_per_param = s.DsoMaxGenPerParam > 0 ? s.DsoMaxGenPerParam : 40;
  return h;
}

}  // namespace heo
