#include "session/save.h"

#include <algorithm>
#include <memory>

#include "fitting/error_analysis.h"
#include "project/mtp_writer.h"
#include "session/result_file_guard.h"

namespace korvel {

bool SaveProject(Session& session, const std::string& path, const std::string& result_dir,
                 SaveProgressFn progress, void* user) {
  Project& project = session.project;
  const int count = project.ExperimentCount;
  if (count < 1) return false;
  const int current = project.CurrentExperiment >= 1 && project.CurrentExperiment <= count
                          ? project.CurrentExperiment
                          : 1;
  if (project.Experiment(current).DomainCount < 1) return false;
  // A target that will be refused is refused before the long error analysis.
  RefuseOutputOverProjectFile(project, path, "the project", true);
  common::CheckOutputTarget(path);
  for (int i = 1; i <= count; ++i) {
    const Tspcmf& e = project.Experiment(i);
    for (int j = 1; j <= std::min(e.SpectrumCount, kMaxSpectra); ++j)
      if (const std::string problem = SpectrumAsWrittenProblem(e.Spectra[j]); !problem.empty())
        throw common::FileError(path + ": experiment " + std::to_string(i) + ": spectrum " + std::to_string(j) +
                                " (" + e.Spectra[j].FileName + "): " + problem);
  }

  // Everything up to the written file works on the session's project, so
  // keep what it was: a spectrum that cannot be loaded, or a file that
  // cannot be written, then leaves the project as before the save.
  auto before = std::make_unique<Project>(project);
  auto ws = MakeErrorWorkspace();
  try {
    project.MtpFileName = path;
    for (int i = 1; i <= count; ++i) {
      Tspcmf& exp = project.Experiment(i);
      exp.SaveSelected = true;
      exp.SaveWritten = false;
      ShowExperiment(session, i);
      Tvrecica work = WorkingCopy(project, i);
      work.exp.ErrorsValid = ErrorAnalysis(work, *session.buffers, *ws);
      project.Experiment(i) = work.exp;
      if (progress) progress(SavePhase::ErrorCalculation, i, count, user);
    }
    SaveProjectFile(project, path);
    if (progress) progress(SavePhase::SavingFiles, 1, count + 1, user);
  } catch (...) {
    project = std::move(*before);
    throw;
  }

  const std::string dir = result_dir.empty() ? ResultsFolder(path) : result_dir;
  // A result file that would replace one of the project's own files is
  // refused; the other result files are still written.
  std::string refused;
  for (int i = 1; i <= count; ++i) {
    try {
      WriteResultFile(session, i, dir);
    } catch (const ResultFileClash& e) {
      refused += refused.empty() ? e.what() : std::string("\n") + e.what();
    }
    if (progress) progress(SavePhase::SavingFiles, i + 1, count + 1, user);
  }
  ShowExperiment(session, current);
  if (!refused.empty()) throw ResultFileClash(refused);
  return true;
}

}  // namespace korvel
