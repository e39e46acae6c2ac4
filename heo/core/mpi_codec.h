#pragma once
// The bytes the MPI Master and its workers exchange, free of MPI so that
// they are tested and fuzzed without it. Values of trivially copyable types
// and length-prefixed strings, read back in the same order. Every decoder
// checks counts, indices and numbers before it uses them and throws
// CodecError on anything out of bounds or cut short: a message from another
// process is outside input like any other.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_files.h"
#include "heo_runs.h"
#include "remote_messages.h"

namespace heo {

class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The experiments of one Master: the user's seed and the tasks. Each
// experiment travels as the parameters message it came in (the same text
// gives the same values) with its spectra and the run settings.
struct TaskSet {
  std::uint64_t seed = 1;
  std::vector<HeoTask> tasks;
};
std::string EncodeTasks(std::uint64_t seed, const std::vector<HeoTask>& tasks);
// At most kMaxExperiments tasks with indices 1..kMaxExperiments, spectra
// points finite and within the value rules, settings within what a run can
// do (population 4..kMaxPopulation, probabilities 0..1, generations
// 1..kMaxGenerations). The tasks' folders stay empty.
TaskSet DecodeTasks(std::string_view bytes);

// One run to do: task 0..count-1, run 1..kMaxRuns (each run writes a run file).
struct WorkUnit {
  int task = 0;
  int run = 0;
};
std::string EncodeWork(const WorkUnit& unit);
WorkUnit DecodeWork(std::string_view bytes, std::size_t task_count);

// A finished run: its objective calls and final population over
// `coordinates` genes.
struct RunReport {
  long evaluations = 0;
  std::vector<Individual> population;
};
std::string EncodeResult(const HeoRunResult& result, int coordinates);
// The population must have the task's `coordinates` genes (1..100), at
// most kMaxPopulation solutions, finite values.
RunReport DecodeResult(std::string_view bytes, int coordinates);

inline constexpr int kMaxGenerations = 100000;
inline constexpr int kMaxRuns = common::kMaxRunFiles;

}  // namespace heo
