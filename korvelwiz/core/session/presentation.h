#pragma once
// Texts that the window, the printout and the command line all show: a
// parameter's value with its error, the signal-to-noise ratio of a spectrum
// and the correlation table of an error analysis.
#include <string>
#include <string_view>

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

// A value and its error as shown to the user. The error gets two
// significant digits and the value the same number of decimals, but never
// more decimals than the parameter's own (those its values, limits and
// grids are kept and written with): that is the printing resolution. An
// error that rounds to nothing at that resolution is shown as "< 0.001"
// (one unit of the last decimal), never as 0. An error of exactly 0, or
// one that is not a finite number, was not determined (a grid step of 0,
// or a parameter dropped by the range test because twice its error exceeds
// its range) and is shown as "?". The value then keeps the parameter's
// decimals. An error of 100 or more keeps all its integer digits.
enum class ErrorShown { Digits, BelowResolution, Undetermined };

struct ValueErrorText {
  ErrorShown shown = ErrorShown::Digits;
  int decimals = 0;        // of the value
  std::string value;       // the value with `decimals` decimals
  std::string error;       // "0.012", "< 0.001" or "?"
  std::string last_units;  // the error in units of the value's last decimal: "12", "<1" or "?"
};
ValueErrorText ShowValueWithError(double value, double error, int decimals);

// The printout's text of palette row `row` of domain `domain` (row n is the
// absolute weight, slot 0): the value by ShowValueWithError, followed when
// RowShowsError by " (\xB1" and the error digits counted in units of the
// value's last decimal, as in "0.12346 (\xB1" "23)", or " (\xB1<1)" (less
// than one unit of the last decimal) below the printing resolution, or
// " (\xB1?)" when undetermined. The plus-minus sign is the 8-bit byte 0xB1.
std::string FormatValueWithError(const Tspcmf& exp, int domain, int row);

// A terminal's "value+-error" by ShowValueWithError ("1.235+-0.012",
// "1.23456+-< 0.00001", "1.235+-?"). Plain ASCII.
std::string ValueWithErrorText(double value, double error, int decimals);

// Which limit of its type a fitted value lies within one grid step of:
// palette row `row` of domain `domain` when its switch is set (the weight
// row compares the absolute weight with the limits of d). Fixed values are
// never marked: the fit does not move them. With a grid step of 0 only a
// value on or beyond the limit is marked.
enum class LimitSide { None, Lower, Upper };
LimitSide NearLimit(const ProjectSettings& settings, const Tspcmf& exp, int domain, int row);

// The mark written after a value that NearLimit finds: "[at min]",
// "[at max]", or empty. "lower", "upper" or empty in JSON.
std::string_view LimitMark(LimitSide side);
std::string_view LimitName(LimitSide side);

// "experiment 3 (a.dat, b.dat)": an experiment's number in the order of
// the project in memory together with its spectral files (names as
// stored), so that a line naming the experiment also names its sample.
std::string ExperimentName(const Tspcmf& exp, int i);

// The spectral files of an experiment, comma separated.
std::string SpectrumFiles(const Tspcmf& exp);

// The correlations of the last error analysis as text: one line per
// parameter 1..np, each entry " %6.3f" with 1 on the diagonal, every line
// prefixed by `indent`. Empty when there are fewer than two parameters.
std::string CorrelationTable(const ErrorWorkspace& ws, const std::string& indent = "   ");

}  // namespace korvel
