#pragma once
// Quantities a spectroscopist reports that the fitted parameters give only
// indirectly: the isotropic nitrogen coupling aN, the isotropic g value and,
// for the exchange models, the exchange frequency, each with its standard
// error propagated from the errors of the fitted parameters it depends on.
#include "project/records.h"

namespace korvel {

// mu_B / h: the electron's Larmor frequency per gauss at g = 1 [MHz/G].
inline constexpr double kBohrMHzPerGauss = 1.39962449;

// The most decimals the derived quantities are shown with (the printing
// resolution of ShowValueWithError): aN in G, aN and the exchange
// frequency in MHz to 0.001 (pa is kept to 0.0001, some 0.0015 G of aN),
// g to 0.00001.
inline constexpr int kCouplingDecimals = 3;
inline constexpr int kGDecimals = 5;

// A value and its standard error. The error is 0 when none of the
// parameters the value depends on is switched on (fixed parameters carry no
// error); it is linear propagation, sqrt(sum (df/dp_i e_i)^2), with the
// palette rows' errors e_i as the last error analysis left them.
struct DerivedValue {
  double value = 0;
  double error = 0;
};

// The derived quantities of one domain of an experiment.
struct DomainDerived {
  // aN = pa (Axx + Ayy + Azz) / 3 [G] and the same as a frequency,
  // g mu_B/h aN [MHz] with g the domain's isotropic g; all types but trp,
  // whose couplings are parameters of their own.
  bool has_coupling = false;
  DerivedValue aN_gauss;
  DerivedValue aN_MHz;

  // The domain's isotropic g value as the spectrum of slot s (1..spectra)
  // shows it: the model's g (pg times the trace of the g tensor over 3; for
  // mes and psd the trace of the polarity- and proticity-corrected tensor;
  // for trp 2.0023 pg) times nu / (nu + dnu), nu the spectrum's recorded
  // frequency and dnu its frequency correction (ExpParams[s]), since the
  // simulation places its lines at the corrected frequency. The error
  // counts the parameter errors only.
  int spectra = 0;
  OneBased<DerivedValue, kMaxSpectra> g_iso{};

  // lle and lbe: the exchange width Wex as a frequency, g mu_B/h Wex [MHz]
  // (2.80 MHz per gauss at g = 2.0023; times 2 pi it is the exchange rate
  // in rad/us).
  bool has_exchange = false;
  DerivedValue exchange_MHz;
};

// The quantities of domain `domain` (1..DomainCount) of `exp`, with the
// project's tensors from `settings`. A domain of an invalid type gives a
// record with nothing set (has_coupling and has_exchange false, no
// spectra).
DomainDerived DeriveDomainQuantities(const ProjectSettings& settings, const Tspcmf& exp, int domain);

}  // namespace korvel
