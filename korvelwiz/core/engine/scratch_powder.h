#pragma once
// Scratch of the powder and exchange models (mem, lle, lbe), reused on every
// call: the stick histograms and line tables of mem, the absorption curve of
// lle, the small exchange system rebuilt at every field point, and the
// record of a singular system for the one diagnostic of an engine call.
#include <array>

#include "common/one_based.h"
#include "engine/scratch_histogram.h"
#include "engine/gauss_jordan.h"

namespace korvel {

// Largest exchange system: lbe's 8 unknowns (lle has 6).
inline constexpr int kExchangeMaxOrder = 8;
using ExchangeMatrix = FixedMatrix<kExchangeMaxOrder, kExchangeMaxOrder>;
using ExchangeRhs = FixedMatrix<kExchangeMaxOrder, 1>;

struct PowderScratch {
  // mem: one histogram of orientation intensities per nitrogen line
  // (index 0, 1, 2 = m +1, 0, -1), bins 1..1024, and the line kernels.
  LineHistograms hist{};
  LineKernel kernel{};

  // lle: absorption at every point; failed[l] marks a point whose system
  // was singular (it contributes nothing).
  common::OneBased<double, 1024> absorption{};
  common::OneBased<bool, 1024> failed{};

  // The system of the current point.
  ExchangeMatrix a{};
  ExchangeRhs b{};

  // The last singular system met by the first model call of this engine
  // call that met one (BeginEngineCall clears the record); the frame hands
  // its diagnostic to the caller at the end of the engine call.
  ExchangeMatrix singular{};
  int singular_order = 0;
  bool singular_pending = false;
  bool singular_met = false;
};

}  // namespace korvel
