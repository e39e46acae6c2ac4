#include "analysis/analysis_settings.h"

#include <algorithm>
#include <cmath>

#include "common/fixed_format.h"
#include "common/rounding.h"
#include "analysis/neighbour_bound.h"
#include "format/general_format.h"

namespace velta {
namespace {

constexpr int kSigmaSliderMax = 20;
constexpr int kFactorSliderMax = 20;
constexpr int kLevelSliderMax = 100;
constexpr double kSnSlope = 0.00175;  // fall of the factor per unit of S/N

int SliderPosition(double value, int max) {
  return static_cast<int>(std::clamp<std::int64_t>(common::RoundToInt(value), 0, max));
}

void SigmasFromSliders(AnalysisState& state) {
  const AnalysisSettings& s = state.Settings;
  const int dims = state.DimCount();
  for (int k = 0; k < 4; ++k) state.ActiveSigma[k] = s.SigmaPositions[k] * s.SigmaFactor / 200.0;
  state.ActiveSigma[dims] = s.SigmaPositions[4] * s.SigmaFactor / 200.0;
}

}  // namespace

std::string DensityLevelLabel(const AnalysisSettings& settings) {
  return std::to_string(settings.LevelPosition) + " %";
}

std::string FactorLabel(const AnalysisSettings& settings) {
  return common::FormatFixed(settings.FactorPosition / 10.0, 0, 1);
}

std::string SigmaLabel(int position) { return GeneralFormat(position / 2.0, 15) + " %"; }

void ApplyLoadTimeSettings(AnalysisState& state, const std::optional<SigmaFractions>& ini_sigmas,
                           Notes& notes) {
  AnalysisSettings& s = state.Settings;
  s.SettingsReady = false;
  const ClassTable& table = state.Table();
  const int dims = table.DimCount;

  // The kernel widths at factor 1: the sliders set by the settings file, or
  // the class defaults (which the sliders then show); dimensions 4 and 5 of
  // mes have no slider.
  std::array<double, kMaxDims + 1> widths{};
  if (ini_sigmas) {
    for (int k = 0; k < 5; ++k)
      if ((*ini_sigmas)[k]) s.SigmaPositions[k] = SliderPosition(*(*ini_sigmas)[k] * 200, kSigmaSliderMax);
    for (int k = 0; k < 4; ++k) widths[k] = s.SigmaPositions[k] / 200.0;
    for (int k = 4; k < dims; ++k) widths[k] = table.DefaultSigma[k];
    widths[dims] = s.SigmaPositions[4] / 200.0;
  } else {
    for (int k = 0; k <= dims; ++k) widths[k] = table.DefaultSigma[k];
    for (int k = 0; k < 4; ++k) s.SigmaPositions[k] = SliderPosition(200.0 * table.DefaultSigma[k], kSigmaSliderMax);
    s.SigmaPositions[4] = SliderPosition(200.0 * table.DefaultSigma[dims], kSigmaSliderMax);
  }

  // The solutions of a spectrum scatter about as its parameter errors, which
  // fall as the S/N rises, so the kernels narrow with the S/N and the
  // minimum density rises. The scatter does not fall below what the
  // optimizer's convergence and the model leave, however: the factor never
  // goes below what gives a typical solution kBoundNeighbours neighbours
  // within one kernel width (in slider steps, at least one step), and the
  // minimum density then follows the S/N whose factor that is, since the
  // run set is no tighter than one of that S/N.
  const int sn = s.SignalToNoise;
  const double rule = static_cast<double>(common::RoundToInt((1.7 - kSnSlope * sn) * 10)) * 0.1;
  const double neighbours = NeighbourFactor(state, widths);
  const int needed = static_cast<int>(std::clamp(std::ceil(neighbours * 10 - 1e-9), 1.0, double{kFactorSliderMax}));
  double effective_sn = sn;
  s.SigmaFactor = rule;
  if (rule < needed * 0.1 - 1e-12) {
    s.SigmaFactor = needed * 0.1;
    effective_sn = std::clamp((1.7 - s.SigmaFactor) / kSnSlope, 0.0, static_cast<double>(std::max(sn, 0)));
    notes.push_back("The signal-to-noise ratio " + std::to_string(sn) + " would make the sigma multiplication factor " +
                    GeneralFormat(rule, 4) + ", narrower than the spacing of the solutions; the factor is set to " +
                    common::FormatFixed(s.SigmaFactor, 0, 1) + " and the minimum density to that of S/N " +
                    std::to_string(common::RoundToInt(effective_sn)));
  }
  s.FactorPosition = SliderPosition(s.SigmaFactor * 10, kFactorSliderMax);
  s.MinDensity = 1 + 0.02 * effective_sn;
  s.MinDensityText = std::to_string(common::RoundToInt(s.MinDensity));

  s.DensityLevel = 0.9;
  s.LevelPosition = 90;

  for (int k = 0; k <= dims; ++k) state.ActiveSigma[k] = widths[k] * s.SigmaFactor;
  s.SettingsReady = true;
}

void UpdateSigmaFactor(AnalysisState& state, int position) {
  if (!state.Settings.SettingsReady) return;
  state.Settings.FactorPosition = std::clamp(position, 0, kFactorSliderMax);
  state.Settings.SigmaFactor = state.Settings.FactorPosition / 10.0;
  if (state.Class != 0) SigmasFromSliders(state);
}

void SetDensityLevelPosition(AnalysisState& state, int position) {
  state.Settings.LevelPosition = std::clamp(position, 0, kLevelSliderMax);
  state.Settings.DensityLevel = state.Settings.LevelPosition / 100.0;
}

}  // namespace velta
