/*
 * Turns the data file of one spectrum slot into a normalised 1024-point spectrum. LoadSpectrum
 * joins the project folder and the slot's file name, ReadSpectralValues reads the values, and
 * PrepareSpectrum resamples, scales, optionally adds noise, and measures the noise and the
 * absorption. The caller's buffers and slot fields are written only at the end of PrepareSpectrum.
 * The four-argument LoadSpectrum seeds a fresh generator for each call, and the five-argument one
 * takes the caller's generator.
 */
#include "spectra/load_spectrum.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "spectra/spectrum_steps.h"

namespace korvel {
namespace {

std::mt19937 ClockSeededGenerator() {
  // The clock alone may repeat between two quick loads; a counter keeps
  // every load's noise different.
  static std::atomic<unsigned> counter{0};
  const auto ticks = static_cast<unsigned long long>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  // The seed mixes the low and high 32 bits of the tick count with the counter.
  std::seed_seq seq{static_cast<unsigned>(ticks), static_cast<unsigned>(ticks >> 32), ++counter};
  return std::mt19937(seq);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  // An empty folder leaves the name as given, so it is resolved against the working directory.
  if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir + name;
  return dir + "/" + name;
}

}  // namespace

void PrepareSpectrum(const SpectralValues& file, const std::string& path, double noise_amplitude,
                     std::mt19937& rng, Spectrum1024& raw, Spectrum1024& field, Tspcsf& spectrum) {
  const std::size_t n = file.values.size();
  if (n < 2)
    throw SpectrumError(path + ": " + std::to_string(n) + (n == 1 ? " value" : " values") +
                        "; a spectrum needs at least 2");
  // The maximum starts at 0, so only a file whose every value is 0 keeps it at 0. Dividing by it
  // would give no usable spectrum.
  double largest = 0;
  for (double v : file.values) largest = std::max(largest, std::fabs(v));
  if (largest == 0)
    throw SpectrumError(path + ": all values are 0; the spectrum cannot be normalised");

  Spectrum1024 y;
  ResampleTo1024(file.values, y);
  // The scale comes from the file's values, not the resampled ones. Resampled points need not
  // reach exactly ±1.
  for (double& v : y) v /= largest;
  if (noise_amplitude != 0) AddSyntheticNoise(y, noise_amplitude, rng);
  // The noise is measured after the synthetic noise is added, so NoiseWeight includes it.
  const double noise_weight = NoiseLevel(y);
  Spectrum1024 integral;
  IntegralBaseline(y, integral);
  const AbsorptionPoints points = AbsorptionPosition(integral, noise_weight);

  raw = y;
  // A file without a field axis leaves the slot's previous field buffer in place.
  if (!file.field_axis.empty()) FieldAxisTo1024(file.field_axis, field);
  spectrum.NoiseWeight = noise_weight;
  spectrum.IntegralPeak = points.integral_peak;
  spectrum.PeakLeft = points.peak_left;
  spectrum.PeakRight = points.peak_right;
}

void LoadSpectrum(Tvrecica& work, int j, LoadedSpectra& buf, const std::string& project_dir,
                  std::mt19937& rng) {
  const auto slot = static_cast<std::size_t>(j);
  Tspcsf& spectrum = work.exp.Spectra[slot];
  const std::string path = JoinPath(project_dir, spectrum.FileName);
  // The empty name is refused before any read, so a bare project folder is never opened as a file.
  if (spectrum.FileName.empty())
    throw SpectrumError("spectrum " + std::to_string(j) + ": no spectral file name is given");
  const SpectralValues file = ReadSpectralValues(path);
  PrepareSpectrum(file, path, work.settings.NoiseAmplitude, rng, buf.ExpRaw[slot],
                  buf.ExpFieldAxis[slot], spectrum);
}

void LoadSpectrum(Tvrecica& work, int j, LoadedSpectra& buf, const std::string& project_dir) {
  std::mt19937 rng = ClockSeededGenerator();
  LoadSpectrum(work, j, buf, project_dir, rng);
}

}  // namespace korvel
