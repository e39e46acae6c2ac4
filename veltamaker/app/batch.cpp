/*
 * Runs the analysis without a window and turns the result into an exit status and a printed report
 * or JSON summary. RunBatch reads the settings file and calls LoadAndAnalyse. It can then write
 * pictures, and when the settings and the command line allow it, it starts a weight correction
 * through a SpawnEngine and polls it with WaitForCorrection. After that it saves the report and
 * prints either the memo or SessionJson. SessionJson reads the analysed state through EntryJson
 * and PhaseName. Latin1ToUtf8 converts the 8-bit report text for output.
 */
#include "batch.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <ctime>
#include <ostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "analysis/domain_solutions.h"
#include "common/text_file.h"
#include "pictures/condensation_pictures.h"
#include "spawn/spawn_engine.h"
#include "velta_error.h"

namespace velta::app {
namespace {

// strftime writes "year-month-day hour:minute:second" in local time, which is 19 characters and
// fits in the 32-byte buffer. localtime_r fills the caller's own std::tm instead of a shared
// static one.
std::string Timestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// An unset variable and an empty one both give "", so callers cannot tell them apart.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The arrays are 1-based, with k running from 1 to DimCount. Deviation[k] = -0.3 gives deviation
// 0.3 and correlation -1. A deviation of 0 counts as positive and gives +1.
nlohmann::json EntryJson(const AnalysisState& state, const SolutionEntry& entry, bool corrected = false) {
  const SliceGroup& group = GroupOf(state, entry);
  nlohmann::json mean = nlohmann::json::array();
  nlohmann::json deviation = nlohmann::json::array();
  nlohmann::json correlation = nlohmann::json::array();
  for (int k = 1; k <= state.DimCount(); ++k) {
    mean.push_back(group.Mean[k]);
    // Spreads are sizes; the sign of the covariance with the first
    // dimension, which orients the split points, goes apart.
    deviation.push_back(std::fabs(group.Deviation[k]));
    correlation.push_back(group.Deviation[k] < 0 ? -1 : 1);
  }
  nlohmann::json j = {{"slice", entry.Slice}, {"weight", group.Weight}, {"label", entry.Label},
                      {"mean", mean}, {"deviation", deviation}, {"correlation", correlation}};
  // Only slice 1 entries get "corrected_weight", and only when the caller passes corrected.
  if (corrected && entry.Slice == 1) j["corrected_weight"] = group.CorrectedWeight;
  return j;
}

// The default branch covers Idle and any other phase not listed, so each of them reads "not
// started".
const char* PhaseName(WcPhase phase) {
  switch (phase) {
    case WcPhase::Waiting: return "waiting";
    case WcPhase::Finished: return "finished";
    case WcPhase::Failed: return "failed";
    default: return "not started";
  }
}

// Waits for the engine with the 1000 ms tick of the window's timer, showing
// the elapsed seconds on a terminal; gives up past `limit_seconds`.
void WaitForCorrection(Session& session, WeightCorrection& wc, int limit_seconds, bool progress, std::ostream& err) {
  // Each tick sleeps until a fixed offset from the start, so time spent polling does not push
  // later ticks back. Tick 3 wakes at 3·kWcPollIntervalMs after start, whatever the earlier polls
  // cost.
  const auto start = std::chrono::steady_clock::now();
  for (int tick = 1;; ++tick) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(tick * kWcPollIntervalMs));
    if (PollWeightCorrection(session, wc) != WcPhase::Waiting) break;
    // The limit is checked only after a poll that still reports Waiting. With a limit of 600 s,
    // the correction is abandoned on the first tick where ElapsedMs ≥ 600000.
    if (wc.ElapsedMs >= limit_seconds * 1000) {
      AbandonWeightCorrection(session, wc, limit_seconds);
      break;
    }
    // "\r\033[K" moves to the start of the line and clears it, so each progress line overwrites
    // the one before.
    if (progress) err << "\r\033[KWeight correction with korvelBBW: " << wc.ElapsedMs / 1000 << " s" << std::flush;
  }
  if (progress) err << "\r\033[K" << std::flush;
}

}  // namespace

// Bytes below 0x80 are copied unchanged. Every other byte becomes a two-byte sequence; 0xB1 gives
// 0xC0|(0xB1>>6) = 0xC2 and 0x80|(0xB1&0x3F) = 0xB1. The output is therefore between one and two
// times the input length, and the reserve covers the shorter case.
std::string Latin1ToUtf8(const std::string& text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

std::string SessionJson(const Session& session, const WeightCorrection* wc, const std::vector<std::string>& pictures) {
  const AnalysisState& state = *session.State;
  nlohmann::json j;
  const std::string no_solution = NoSolutionReason(state);
  // "status" depends only on whether NoSolutionReason is empty; "reason" is added only when it is
  // not.
  j["status"] = no_solution.empty() ? "solved" : "no domain solution";
  if (!no_solution.empty()) j["reason"] = Latin1ToUtf8(no_solution);
  j["class"] = state.Class;
  j["points"] = state.PointCount;
  j["chi2_min"] = state.Chi2Min;
  j["chi2_sigma"] = state.Chi2Sigma;
  j["max_density"] = state.MaxDensity;
  j["threshold_density"] = state.ThresholdDensity;
  j["threshold_position"] = state.ThresholdPosition;
  j["density_level"] = state.Settings.DensityLevel;
  nlohmann::json thresholds = nlohmann::json::array();
  for (int s = 1; s <= kSliceCount; ++s) thresholds.push_back(state.Slices[s].Threshold);
  j["slice_thresholds"] = thresholds;
  nlohmann::json solutions = nlohmann::json::array();
  for (int e = 1; e <= state.CondensedSolutions.Count; ++e)
    solutions.push_back(EntryJson(state, state.CondensedSolutions.Entries[e], wc && wc->Phase == WcPhase::Finished));
  j["solutions"] = solutions;
  nlohmann::json trash = nlohmann::json::array();
  for (int e = 1; e <= state.Trash.Count; ++e) trash.push_back(EntryJson(state, state.Trash.Entries[e]));
  j["trash"] = trash;
  nlohmann::json slots = nlohmann::json::array();
  for (int s = 1; s <= state.Plot.FilledSlots; ++s) {
    const SliceGroup& slot = state.Plot.Slots[s];
    nlohmann::json mean = nlohmann::json::array();
    for (int k = 1; k <= state.DimCount(); ++k) mean.push_back(slot.Mean[k]);
    slots.push_back({{"weight", slot.Weight}, {"mean", mean}});
  }
  j["plot_slots"] = slots;
  nlohmann::json report = nlohmann::json::array();
  for (const std::string& line : session.Memo) report.push_back(Latin1ToUtf8(line));
  j["report"] = report;
  if (!pictures.empty()) j["pictures"] = pictures;
  if (wc) {
    nlohmann::json w = {{"status", PhaseName(wc->Phase)}};
    // An Idle correction gets only its status; paths, log and seconds are added for every other
    // phase.
    if (wc->Phase != WcPhase::Idle) {
      w["project"] = wc->Paths.WcMtpPath;
      w["result"] = wc->Paths.WcResultPath;
      w["log"] = wc->LogPath;
      w["seconds"] = wc->ElapsedMs / 1000;
    }
    if (wc->Phase == WcPhase::Finished) w["fitness"] = wc->FitnessAfter;
    // A failure text is reported only for an unfinished correction that has a non-empty Failure.
    if (wc->Phase != WcPhase::Finished && !wc->Failure.empty()) w["failure"] = Latin1ToUtf8(wc->Failure);
    j["wc"] = w;
  }
  return j.dump(2);
}

int RunBatch(const BatchOptions& options, const std::string& program_dir, std::ostream& out, std::ostream& err,
             const PictureWriter& pictures) {
  // Progress lines and the Status callback are used only when stderr is a terminal. This keeps
  // escape codes out of redirected output.
  const bool progress = ::isatty(STDERR_FILENO) != 0;
  Session session;
  if (progress) session.Status = [&err](const std::string& text) { err << "\r\033[K" << text << std::flush; };
  try {
    // With no --ini path, the usual settings location is derived from the program folder,
    // XDG_CONFIG_HOME and HOME.
    const std::string ini_path =
        options.ini_path.empty() ? SettingsFilePath(program_dir, Env("XDG_CONFIG_HOME"), Env("HOME")) : options.ini_path;
    const std::optional<VeltaMakerIni> ini = ReadVeltaIniFile(ini_path);
    Notes notes;
    LoadAndAnalyse(session, options.run_file, ini, notes);
    if (progress) err << "\r\033[K" << std::flush;
    for (const std::string& note : notes) err << "Note: " << note << "\n";
    // status is overwritten as the run goes, and the last assignment wins. A failed picture during
    // the first draw (1) can later be replaced by 3 or 4 from the correction. 5 is never followed
    // by 3 or 4, because no correction starts without a solution.
    int status = 0;
    const std::string no_solution = NoSolutionReason(*session.State);
    if (!no_solution.empty()) {
      err << "veltamaker: no domain solution: " << Latin1ToUtf8(no_solution) << "\n";
      status = kNoDomainSolution;
    }
    // A PlottingAvg outside 0..2, or a missing one, falls back to kPlotSplittings.
    const int plotting = ini && ini->PlottingAvg && *ini->PlottingAvg >= 0 && *ini->PlottingAvg <= 2
                             ? *ini->PlottingAvg
                             : static_cast<int>(kPlotSplittings);
    std::vector<std::string> picture_files;
    // A picture that cannot be written fails the run; the report is still saved.
    const auto draw = [&](bool after_wc) {
      if (!pictures) return;
      try {
        picture_files = pictures(session, plotting, after_wc);
      } catch (const std::exception& e) {
        err << "veltamaker: " << Latin1ToUtf8(e.what()) << "\n";
        status = 1;
      }
    };
    draw(false);
    SpawnEngine spawn;
    WeightCorrection wc;
    wc.Engine = &spawn;
    // Without a domain solution there is nothing to correct.
    const bool automatic_wc =
        !options.no_wc && (!ini || !ini->AutomaticWc || *ini->AutomaticWc) && no_solution.empty();
    if (automatic_wc) {
      // An engine named on the command line is what the window's open
      // dialog would give: it becomes the remembered path.
      if (!options.engine.empty()) RememberEnginePath(ini_path, options.engine);
      const std::string remembered = ini && ini->EnginePath ? *ini->EnginePath : std::string();
      const std::string engine = FindEngine(remembered, options.engine, program_dir, Env("PATH"));
      Notes wc_notes;
      bool started = false;
      try {
        started = StartWeightCorrection(session, wc, engine, wc_notes);
      } catch (const std::exception& e) {
        // The analysis stands; the report says why the correction could not run.
        wc.Phase = WcPhase::Failed;
        wc.Failure = e.what();
        session.Memo.push_back("Weight correction failed: " + wc.Failure);
        err << "veltamaker: " << Latin1ToUtf8(wc.Failure) << "\n";
        status = kWcNotFinished;
      }
      // When the correction neither started nor threw, its last note becomes the failure. Only the
      // kEngineNotFound note with an empty engine path turns into exit status 4; other notes leave
      // status unchanged.
      if (!started && wc.Phase != WcPhase::Failed && !wc_notes.empty()) {
        // Why the correction did not start goes into the JSON; a missing
        // engine fails the run, since the correction was asked for.
        wc.Failure = wc_notes.back();
        if (engine.empty() && wc.Failure == kEngineNotFound) status = kWcNoEngine;
      }
      if (started) {
        err << "Weight correction has started with korvelBBW... (" << wc.CommandLine << ")\n";
        WaitForCorrection(session, wc, options.wc_timeout, progress, err);
        if (wc.Phase == WcPhase::Finished) {
          err << "*** Weights has been corrected (" << wc.ElapsedMs / 1000 << ") sec ***\n";
          draw(true);
        } else {
          err << "veltamaker: " << Latin1ToUtf8(wc.Failure) << "\n";
          status = kWcNotFinished;
        }
      }
      for (const std::string& note : wc_notes) err << "Note: " << note << "\n";
    }
    // The report is saved after the correction, so memo lines added during it are part of the
    // saved file.
    const std::string path = SaveReport(session, Timestamp());
    if (options.json) {
      // wc is passed even when no correction was attempted; its Idle phase then shows as "not
      // started".
      out << SessionJson(session, &wc, picture_files) << "\n";
    } else {
      for (const std::string& line : session.Memo) out << Latin1ToUtf8(line) << "\n";
    }
    err << "*** VELTA Analysis was saved to " << path << " ***\n";
    return status;
  } catch (const VeltaError& e) {
    if (progress) err << "\r\033[K";
    err << "veltamaker: " << Latin1ToUtf8(e.what()) << "\n";
  } catch (const common::FileError& e) {
    if (progress) err << "\r\033[K";
    err << "veltamaker: " << e.what() << "\n";
  } catch (const std::exception& e) {
    // Whatever else ends the command is reported, never an abort.
    if (progress) err << "\r\033[K";
    err << "veltamaker: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace velta::app
