/*
 * Runs the weight correction. It finds the engine, writes the correction project, starts the
 * engine through wc.Engine without waiting, polls for the result, and adds the corrected weights
 * to the slice-1 groups. Callers run StartWeightCorrection, then PollWeightCorrection once per
 * interval until the phase leaves Waiting, and AbandonWeightCorrection on timeout.
 * FinishWeightCorrection is reached from the poll. wc.Phase carries the state, and failures go to
 * wc.Failure and the session memo.
 */
#include "wc/weight_correction.h"

#include <filesystem>

#include "analysis/domain_solutions.h"
#include "common/text_file.h"
#include "format/general_format.h"
#include "report/ini_file.h"
#include "report/velta_ini.h"
#include "runset/run_set_paths.h"
#include "velta_error.h"

namespace velta {
namespace {

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Any execute bit counts; status follows symbolic links.
bool IsExecutable(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  return !ec && fs::is_regular_file(st) &&
         (st.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
}

void Status(const Session& session, const std::string& text) {
  if (session.Status) session.Status(text);
}

std::string LogPathOf(const std::string& wc_mtp_path) {
  // Takes the last four characters as the extension: "a_wc.mtp" gives "a_wc.log".
  return wc_mtp_path.substr(0, wc_mtp_path.size() - 4) + ".log";
}

void Fail(Session& session, WeightCorrection& wc, const std::string& why) {
  wc.Phase = WcPhase::Failed;
  wc.Failure = why;
  session.Memo.push_back("Weight correction failed: " + why);
}

}  // namespace

std::string FindEngine(const std::string& remembered, const std::string& chosen, const std::string& program_dir,
                       const std::string& path_env) {
  // A chosen path is used only if it is a regular file, with no fallback. Otherwise the order is
  // the program folder, then absolute PATH entries, then the remembered path.
  if (!chosen.empty()) return IsFile(chosen) ? chosen : std::string();
  if (!program_dir.empty() && IsExecutable(JoinPath(program_dir, kEngineFileName)))
    return JoinPath(program_dir, kEngineFileName);
  // Using <= lets a trailing ':' yield a final empty entry, which the check below skips.
  for (std::size_t start = 0; start <= path_env.size();) {
    std::size_t end = path_env.find(':', start);
    if (end == std::string::npos) end = path_env.size();
    const std::string folder = path_env.substr(start, end - start);
    // An empty or relative PATH entry ("", ".", "bin") leads into the
    // current folder, which is often the data folder: not searched.
    if (!folder.empty() && folder.front() == '/' && IsExecutable(JoinPath(folder, kEngineFileName))) return JoinPath(folder, kEngineFileName);
    start = end + 1;
  }
  if (IsFile(remembered)) return remembered;
  return {};
}

bool StartWeightCorrection(Session& session, WeightCorrection& wc, const std::string& engine_path, Notes& notes) {
  // Stops any engine still running from an earlier start before the state is reset.
  if (wc.Phase == WcPhase::Waiting && wc.Engine) wc.Engine->Stop();  // a new load restarts the correction
  wc.Phase = WcPhase::Idle;
  wc.Failure.clear();
  const RecordBatch& batch = *session.Batch;
  const ReferenceInfo& reference = session.Reference;
  // Without a reference there is no header to copy (the load noted it).
  if (!reference.ReferenceFound) return false;
  const AnalysisState& state = *session.State;
  if (state.Plot.ChosenCount == 0) {
    notes.push_back("No domain solution in slice 1. Weight correction would not start.");
    return false;
  }

  // The correction file is written before the spectrum and engine checks, so it exists even when
  // the engine cannot start.
  wc.Paths = ChooseWcPaths(batch.ProjectDir, batch.SpectrumStem);
  const std::vector<std::string> lines = common::ReadTextLines(reference.ReferenceMtp);
  common::WriteFileAtomically(
      wc.Paths.WcMtpPath,
      CorrectionFileText(reference.ReferenceMtp, lines, batch.SpectrumStem, batch.OldPopLayout, state));

  if (!reference.SpectrumFound) {
    notes.push_back("Spectrum data file is not found in the current folder. Weight correction would not start.");
    return false;
  }
  if (engine_path.empty()) {
    notes.push_back(kEngineNotFound);
    return false;
  }

  // The chosen solutions and their slots as the file has them.
  wc.ChosenCount = state.Plot.ChosenCount;
  wc.FilledSlots = state.Plot.FilledSlots;
  // ChosenSolutions and the slot lists are 1-based. They are copied so that Finish maps weights
  // with the slots as written, not with any later plot state.
  for (int i = 1; i <= wc.ChosenCount; ++i) {
    const SolutionEntry& entry = state.CondensedSolutions.Entries[state.Plot.ChosenEntry[i]];
    WeightCorrection::Chosen& chosen = wc.ChosenSolutions[i];
    chosen.Slice = entry.Slice;
    chosen.Group = entry.Group;
    chosen.SplitCount = state.Plot.SplitCount[i];
    chosen.Slots = state.Plot.SlotsOf[i];
  }

  wc.EnginePath = engine_path;
  wc.CommandLine = EngineCommandLine(engine_path, wc.Paths.WcMtpPath);
  wc.LogPath = LogPathOf(wc.Paths.WcMtpPath);
  if (!wc.Engine) throw VeltaError("No way to start korvelBBW in this program");
  wc.Engine->Start(SplitCommandLine(wc.CommandLine), wc.LogPath);

  Status(session, "Weight correction has started with korvelBBW...");
  session.Memo.emplace_back();
  session.Memo.push_back("Corrected weights MTP file:" + wc.Paths.WcResultPath);
  wc.ElapsedMs = 0;
  wc.Phase = WcPhase::Waiting;
  return true;
}

WcPhase PollWeightCorrection(Session& session, WeightCorrection& wc, int interval_ms) {
  if (wc.Phase != WcPhase::Waiting) return wc.Phase;
  // Read the exit status first: a result present after the engine ended is
  // complete, one seen while it runs may not be.
  const std::optional<int> exit_status = wc.Engine ? wc.Engine->ExitStatus() : std::optional<int>(-1);
  if (IsFile(wc.Paths.WcResultPath)) {
    // A result that fails to parse while the engine still runs is retried on the next poll; once
    // the engine has ended, the failure is final.
    try {
      const WcResult result = ParseWcResult(wc.Paths.WcResultPath, common::ReadTextLines(wc.Paths.WcResultPath));
      Status(session, "*** Weights has been corrected (" + std::to_string(wc.ElapsedMs / 1000) + ") sec ***");
      FinishWeightCorrection(session, wc, result);
      return wc.Phase;
    } catch (const VeltaError& e) {
      if (exit_status) {
        Fail(session, wc, e.what());
        return wc.Phase;
      }
    } catch (const common::FileError& e) {
      if (exit_status) {
        Fail(session, wc, e.what());
        return wc.Phase;
      }
    }
  } else if (exit_status) {
    Fail(session, wc,
         "korvelBBW ended with status " + std::to_string(*exit_status) + " without writing " +
             wc.Paths.WcResultPath + " (its output is in " + wc.LogPath + ")");
    return wc.Phase;
  }
  // Time advances only on polls that keep waiting, and the status message shows it in whole
  // seconds.
  wc.ElapsedMs += interval_ms;
  return wc.Phase;
}

void FinishWeightCorrection(Session& session, WeightCorrection& wc, const WcResult& result) {
  AnalysisState& state = *session.State;
  // Solutions that received no slot keep no weight of an earlier correction.
  for (int e = 1; e <= state.CondensedSolutions.Count; ++e) {
    const SolutionEntry& entry = state.CondensedSolutions.Entries[e];
    if (entry.Slice == 1) state.Slices[entry.Slice].Groups[entry.Group].CorrectedWeight = 0;
  }
  // Slots beyond the filled count or beyond the result's weights add nothing. A solution split
  // over slots 2 and 4 with weights 0.1 and 0.25 gets 0.35.
  const int filled = std::min<int>(wc.FilledSlots, static_cast<int>(result.Weights.size()));
  for (int i = 1; i <= wc.ChosenCount; ++i) {
    const WeightCorrection::Chosen& chosen = wc.ChosenSolutions[i];
    double sum = 0;
    for (int x = 1; x <= chosen.SplitCount; ++x) {
      const int slot = chosen.Slots[x];
      if (slot >= 1 && slot <= filled) sum += result.Weights[slot - 1];
    }
    state.Slices[chosen.Slice].Groups[chosen.Group].CorrectedWeight = sum;
  }
  if (session.PrintSwitch)
    for (std::string& line : SolutionTable(state, true)) session.Memo.push_back(std::move(line));
  session.Memo.push_back("After WC Hi2=" + GeneralFormat(result.Fitness, 4));
  wc.FitnessAfter = result.Fitness;
  wc.Phase = WcPhase::Finished;
}

void AbandonWeightCorrection(Session& session, WeightCorrection& wc, int limit_seconds) {
  if (wc.Phase != WcPhase::Waiting) return;
  if (wc.Engine) wc.Engine->Stop();
  Fail(session, wc,
       "korvelBBW did not finish within " + std::to_string(limit_seconds) + " s and was stopped (its output is in " +
           wc.LogPath + ")");
}

void RememberEnginePath(const std::string& ini_path, const std::string& engine_path) {
  std::error_code ec;
  // Other settings are kept and only the engine key is replaced. A failure to create the folder is
  // ignored here, and the write may then throw.
  IniFile ini = std::filesystem::exists(ini_path, ec) ? IniFile::Parse(common::ReadFileBytes(ini_path)) : IniFile{};
  ini.Set(kIniSection, "Default korvelBBW.exe path", engine_path);
  const std::filesystem::path folder = std::filesystem::path(ini_path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  common::WriteFileAtomically(ini_path, ini.Text());
}

}  // namespace velta
