#pragma once
// The engine's buffers: one set per thread that simulates. They hold the
// last call's results until the next call overwrites them. Everything is
// fixed size (some megabytes with the model scratch), so allocate one set
// once (MakeSimBuffers) and reuse it; the engine allocates nothing per call.
#include <functional>
#include <memory>

#include "common/one_based.h"
#include "engine/gauss_jordan.h"
#include "engine/scratch_isotropic.h"
#include "engine/scratch_ordering.h"
#include "engine/scratch_powder.h"
#include "engine/scratch_restricted.h"
#include "project/records.h"
#include "spectra/spectrum1024.h"

namespace korvel {

inline constexpr int kParamVectorSize = 100;

using ParamVec = OneBased<double, kParamVectorSize>;

// Scratch storage of the models, reused on every call.
struct EngineScratch {
  IsotropicScratch isotropic;
  PowderScratch powder;
  RestrictedScratch restricted;
  OrderingScratch ordering;
};

// ExpRaw and ExpFieldAxis, filled by the loader, come from LoadedSpectra.
struct SimBuffers : LoadedSpectra {
  ParamVec ParamVector{};                                           // built by callers
  OneBased<Spectrum1024, kMaxSpectra> SimTotal{};                   // engine
  OneBased<Spectrum1024, kMaxSpectra> ExpCorrected{};               // engine
  OneBased<OneBased<Spectrum1024, kMaxDomains>, kMaxSpectra> SimDomains{};  // engine
  EngineScratch scratch;

  // What the caller gives the engine along with the buffers. `pump` is the
  // front end's message pump, run once at the end of every engine call on
  // both the normal and the failure path (a window stays responsive and
  // its stop button is seen during a fit). `diagnostics` receives the text
  // of a singular-matrix diagnostic: at most one per engine call, and the
  // error analysis' own. Both may be empty.
  std::function<void()> pump;
  DiagnosticSink diagnostics;
};

std::unique_ptr<SimBuffers> MakeSimBuffers();

}  // namespace korvel
