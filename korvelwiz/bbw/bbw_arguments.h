#pragma once
// The command line of korvelBBW as the condensation analysis writes it:
//   korvelBBW -p="PATH_wc.mtp" -n=1 -k=1
#include <string>
#include <vector>

#include "session/weight_fit_engine.h"

namespace korvel {

// Exit status for bad arguments or input: a message and no result file.
inline constexpr int kBbwBadInput = 2;

// The most local optimizations -k asks for (each starts from the best point
// of the one before; a few are all that ever help).
inline constexpr int kBbwMaxRuns = 1000;

// Parses "-p=VALUE" (or "-p VALUE"), "-n=DIGITS" and "-k=COUNT" in any
// order; -p is required, -n defaults to 1, -k to 1. Throws BbwUsageError
// for an unknown option, a missing value, a number that is not an integer,
// a count outside 1..kBbwMaxRuns or a project name without ".mtp".
BbwArguments ParseBbwArguments(const std::vector<std::string>& args);

}  // namespace korvel
