#pragma once
// Texts that the window, the printout and the command line all show: a
// parameter's value with its error, the signal-to-noise ratio of a spectrum
// and the correlation table of an error analysis.
#include <string>

#include "fitting/error_analysis.h"
#include "project/records.h"

namespace korvel {

// Signal-to-noise ratio shown for a spectrum: sqrt(1 / NoiseWeight) rounded
// half to even; 0 when NoiseWeight is not positive.
long SignalToNoise(const Tspcsf& spectrum);

// Whether palette row `row` (1..n) of domain `domain` shows an error: its
// switch is set, or it is the weight row (n) and the weight switch of at
// least one domain of the experiment is set.
bool RowShowsError(const Tspcmf& exp, int domain, int row);

// The printout's text of palette row `row` of domain `domain` (row n is the
// absolute weight, slot 0). With d the row's decimals and e its error, E the
// decimal exponent of e with two significant digits and c = min(-E, d):
// when c < d - 1 the value gets d - 1 decimals and the error its first d - c
// significant digits, else the value gets c decimals and the error one
// digit; the error digits count units of the value's last decimal, as in
// "0.12346 (\xB1" "23)". The error is shown only when RowShowsError; the
// plus-minus sign is the 8-bit byte 0xB1. More error digits than five are
// given in full (an error of 1.5 on a six-decimal parameter shows 150000).
std::string FormatValueWithError(const Tspcmf& exp, int domain, int row);

// A terminal's "value+-error": the error to two significant digits and the
// value to the same decimal place, but never fewer decimals than `decimals`
// nor more than 12 (an error of 0 gives "value+-0"). Plain ASCII.
std::string ValueWithErrorText(double value, double error, int decimals);

// The correlations of the last error analysis as text: one line per
// parameter 1..np, each entry " %6.3f" with 1 on the diagonal, every line
// prefixed by `indent`. Empty when there are fewer than two parameters.
std::string CorrelationTable(const ErrorWorkspace& ws, const std::string& indent = "   ");

}  // namespace korvel
