#pragma once
// The command line of korvelBBW as the condensation analysis writes it:
//   korvelBBW -p="PATH_wc.mtp" -n=1 -k=1
#include <string>
#include <vector>

#include "session/weight_fit_engine.h"

namespace korvel {

// Exit status for bad arguments or input: a message and no result file.
inline constexpr int kBbwBadInput = 2;

// Parses "-p=VALUE" (or "-p VALUE"), "-n=DIGITS" and "-k=COUNT" in any
// order; -p is required, -n defaults to 1, -k to 1 (a count below 1 runs
// once). Throws BbwUsageError for an unknown option, a missing value, a
// number that is not an integer or a project name without ".mtp".
BbwArguments ParseBbwArguments(const std::vector<std::string>& args);

}  // namespace korvel
