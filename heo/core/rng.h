#pragma once
// The run's random numbers: mt19937_64 with the draws made here rather than
// by the standard distributions, whose results differ between libraries,
// so a seed gives the same run everywhere.
#include <cmath>
#include <cstdint>
#include <random>

namespace heo {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : engine_(seed) {}

  // Uniform in [0, 1) with 53 random bits.
  double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

  // Uniform integer in 0..n-1 (n >= 1).
  int Below(int n) { return static_cast<int>(Uniform() * n); }

  // Standard normal by Box-Muller (one value per call; the pair's second
  // value is dropped to keep the stream simple to reproduce).
  double Normal() {
    const double u1 = 1.0 - Uniform();  // (0, 1]
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

  bool Chance(double p) { return Uniform() < p; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace heo
