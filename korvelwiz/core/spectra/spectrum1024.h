#pragma once
// The 1024-point spectra shared by the loader, the engine and the display,
// and the buffers the loader fills: the prepared experimental spectrum and
// the field axis of each spectrum slot (1..kMaxSpectra).
#include "common/one_based.h"
#include "project/records.h"

namespace korvel {

inline constexpr int kPoints = 1024;

using Spectrum1024 = OneBased<double, kPoints>;

// What LoadSpectrum fills; the engine's SimBuffers extends it, so the
// loader writes straight into the buffers the engine reads.
struct LoadedSpectra {
  OneBased<Spectrum1024, kMaxSpectra> ExpRaw{};
  OneBased<Spectrum1024, kMaxSpectra> ExpFieldAxis{};
};

}  // namespace korvel
