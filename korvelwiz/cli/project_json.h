#pragma once
// Machine-readable and human-readable views of an opened project.
#include <nlohmann/json.hpp>
#include <string>

#include "project/records.h"

namespace korvel::cli {

// {"experiments":[{"index","group","fitness","fitness_type","spectra":[...],
// "domains":[{"type","group_code","weight","values":[slot 1..n-1]}]}]}.
// With `with_errors`, each domain carries "errors" (palette rows 1..n) and
// each experiment "errors_valid".
nlohmann::json ProjectJson(const Project& project, bool with_errors = false);

// The table of experiments: group, fitness type, fitness, S/N per spectrum,
// domains with type and absolute weight.
std::string ProjectTable(const Project& project);


// Prints "\r<text>" on standard error when it is a terminal.
// A parameter's value in its decimals, and "value+-error" (presentation.h),
// of palette row `row` (1..n; row n is the absolute weight).
std::string Value(const Domain& d, int row);
std::string ValueAndError(const Domain& d, int row);

// One line per domain: every parameter with its value and unit; with
// `with_errors`, the switched ones (and the weights of an experiment with a
// free weight) with "+-" and their error.
std::string DomainLines(const Tspcmf& e, bool with_errors);

void ProgressLine(const std::string& text);
void EndProgressLine();

}  // namespace korvel::cli
