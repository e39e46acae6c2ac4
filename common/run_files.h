#pragma once
// The run files of one optimization (resNNN.pop in a "_POP" folder): the
// optimizer numbers them up to this many and the condensation analysis
// reads at most this many as one run set, so every file written is read.
namespace common {

inline constexpr int kMaxRunFiles = 200;

}  // namespace common
