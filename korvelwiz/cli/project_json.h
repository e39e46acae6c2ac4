#pragma once
// Machine-readable and human-readable views of an opened project.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "project/records.h"

namespace korvel::cli {

// {"experiments":[{"index","files","group","fitness","fitness_type",
// "spectra":[...], "domains":[{"type","group_code","weight",
// "values":[slot 1..n-1], "at_limit":[row 1..n]}]}]}. "files" lists the
// experiment's spectral files; "at_limit" holds, per palette row, "lower"
// or "upper" for a fitted value within one grid step of that limit, else
// "". With `with_errors`, each domain carries "errors" (palette rows 1..n,
// as computed) and "error_texts" (as the text shows them: "0.012",
// "< 0.001", "?"), and each experiment "errors_valid".
nlohmann::json ProjectJson(const Project& project, bool with_errors = false);

// The table of experiments: group, fitness type, fitness, S/N per spectrum,
// domains with type and absolute weight, and the spectral files.
std::string ProjectTable(const Project& project);

// The CLI flags of the experiments' order: file order unless --sort; the
// old --no-sort is still accepted and changes nothing.
void AddOrderFlags(CLI::App* cmd, bool& sort, bool& no_sort);


// Prints "\r<text>" on standard error when it is a terminal.
// A parameter's value in its decimals, and "value+-error" (presentation.h),
// of palette row `row` (1..n; row n is the absolute weight).
std::string Value(const Domain& d, int row);
std::string ValueAndError(const Domain& d, int row);

// One line per domain: every parameter with its value and unit; with
// `with_errors`, the switched ones (and the weights of an experiment with a
// free weight) with "+-" and their error. A fitted value within one grid
// step of a limit is followed by "[at min]" or "[at max]".
std::string DomainLines(const ProjectSettings& settings, const Tspcmf& e, bool with_errors);

// The derived quantities of domain `domain` (derived_quantities.h) as
// text, "aN=15.12+-0.03 G aN=42.38+-0.08 MHz g_iso=2.00583+-0.00004
// nu_ex=12.3+-1.1 MHz" (g_iso(1)=..., g_iso(2)=... for several spectra;
// nu_ex only for lle and lbe), each error by ShowValueWithError and a
// value without error (nothing it depends on was fitted) alone. Empty
// when the domain has none.
std::string DerivedLine(const ProjectSettings& settings, const Tspcmf& e, int domain);

// The same as JSON: {"aN_G":{"value","error","text"}, "aN_MHz":{...},
// "g_iso":[{...} per spectrum 1..SpectrumCount], "exchange_MHz":{...}},
// each key only where the quantity exists; "error" 0 means not fitted.
nlohmann::json DerivedJson(const ProjectSettings& settings, const Tspcmf& e, int domain);

void ProgressLine(const std::string& text);
void EndProgressLine();

}  // namespace korvel::cli
