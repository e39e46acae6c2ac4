#pragma once
// The remote side of the optimization link: reading the parameters and
// spectra messages the wizard (or korvel serve) sends, rebuilding an
// experiment from them alone, and writing the optimized-parameters message
// that takes a result back.
#include <string>
#include <string_view>

#include "engine/sim_buffers.h"
#include "project/records.h"

namespace heo {

enum class MessageStatus { kIncomplete, kComplete, kMalformed };

// The largest population a received experiment may ask for: a run keeps two
// populations of this many solutions of up to 100 coordinates (some 16 MB).
inline constexpr int kMaxPopulation = 10000;

// One experiment as the parameters message gives it.
struct RemoteExperiment {
  int index = 0;            // 1..kMaxExperiments
  bool last = false;        // tagged "al": no experiment follows
  korvel::Tvrecica work;    // settings and experiment (spectra not loaded)
};

struct ParametersParse {
  MessageStatus status = MessageStatus::kIncomplete;
  RemoteExperiment experiment;
  std::string problem;
};

// Parses a whole parameters message: the 7-character tag ("003pr01"), then
// the ";"-terminated fields of the link, ending with GroupNumber ";"
// FitnessType. `at_end`: nothing more is coming, so a final FitnessType is
// complete. Limits and grids must cover the nine domain types. Fields that
// are missing give kIncomplete; a bad tag, an experiment index outside
// 1..kMaxExperiments, a field that is not what it should be (numbers must
// be finite), a spectrum count that differs from the tag's, or a population
// beyond kMaxPopulation give kMalformed with the reason.
ParametersParse ParseParametersMessage(std::string_view message, bool at_end);

struct SpectraParse {
  MessageStatus status = MessageStatus::kIncomplete;
  int index = 0;   // experiment
  int number = 0;  // running message number m = 1..20: spectrum (m-1) div 4 + 1, quarter (m-1) mod 4
  std::string problem;
};

// Parses a spectra message (index, two echoed characters, m, then 256
// values separated by ";") and stores its values as points
// 256 q + 1 .. 256 q + 256 of spectra.ExpRaw of its spectrum. `at_end` as
// above for the last value. An index outside 1..kMaxExperiments, or a value
// that is not finite or beyond the value rules' 1e15, is kMalformed.
// Nothing is stored unless the whole message is good.
SpectraParse ParseSpectraMessage(std::string_view message, bool at_end, korvel::LoadedSpectra& spectra);

// Makes a received experiment ready to optimize, as showing it in the
// wizard does: each spectrum's NoiseWeight measured on its received points
// and its frequency correction (ExpParams 1..SpectrumCount) active, 0,
// within a twentieth of the sweep either way.
void PrepareReceivedExperiment(korvel::Tvrecica& work, const korvel::LoadedSpectra& spectra);

// The optimized-parameters message of experiment `index`: the 3-digit index,
// then the fields of the parameters message without its tag (limits and
// grids of all nine types), one field the receiver skips (FitnessType) and
// the GroupNumber.
std::string OptimizedParametersMessage(const korvel::Tvrecica& work, int index);

}  // namespace heo
