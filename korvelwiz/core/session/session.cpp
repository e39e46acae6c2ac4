/*
 * Holds one project with its simulation buffers and working copy, and runs the steps every front
 * end shares. Showing an experiment copies it into the working copy, loads its spectra into the
 * buffers, resets the per-spectrum frequency corrections, writes it back and aligns it. Quick
 * simulation, opening and the result files all build on that. The buffers hold whatever was shown
 * or simulated last, so result text must be made right after showing the same experiment. Opening
 * reads into a copy and restores the previous project when showing fails.
 */
#include "session/session.h"

#include <filesystem>

#include "common/fixed_format.h"
#include "common/text_file.h"
#include "session/align.h"
#include "session/gauss_diagnostic.h"
#include "engine/simulate.h"
#include "project/mtp_reader.h"
#include "session/result_file_guard.h"
#include "spectra/load_spectrum.h"
#include "common/file_name.h"

namespace korvel {
namespace {

std::string WithoutLastFour(const std::string& name) {
  // Drops a four-character extension, so "mix_a.spc" gives "mix_a"; a name of four characters or
  // fewer gives an empty string.
  return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

}  // namespace

Session::Session() {
  buffers->diagnostics = [this](std::string_view text) { WriteGaussJDiagnostic(text, project.MtpFileName); };
}

std::string FolderOfPath(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return {};
  std::string dir = parent.string();
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::unique_ptr<Session> MakeSession() { return std::make_unique<Session>(); }

void ShowExperiment(Session& session, int i) {
  ShowExperiment(session.project, i, *session.buffers, session.work);
  // Set only after the show returns, so a spectrum that fails to load leaves CurrentExperiment at
  // its previous value.
  session.project.CurrentExperiment = i;
}

void ShowExperiment(Project& project, int i, SimBuffers& buf, Tvrecica& work) {
  work = WorkingCopy(project, i);
  for (int s = 1; s <= work.exp.SpectrumCount; ++s) LoadSpectrum(work, s, buf, project.ProjectDir);
  // The frequency correction of each spectrum may move it by a twentieth of
  // its sweep either way.
  for (int s = 1; s <= work.exp.SpectrumCount; ++s) {
    const Tspcsf& sp = work.exp.Spectra[s];
    ExpParam& e = work.exp.ExpParams[s];
    // At a fixed ratio of frequency to field, a field shift of Sweep/20 is a frequency shift of
    // Frequency·(Sweep/20)/CenterField. For example, 9.5 GHz, sweep 100 G and centre 3400 G give
    // ±0.01397 GHz, stepped in 25ths of about 0.00056 GHz.
    const double range = sp.Frequency * sp.Sweep / (20.0 * sp.CenterField);
    e.Active = true;
    e.Value = 0;
    e.Max = range;
    e.Min = -range;
    e.Step = range / 25.0;
  }
  CollectParamVector(work.exp, buf.ParamVector);
  // Experiment i is written back before aligning because AlignSpectra works on the project, not on
  // `work`.
  project.Experiment(i) = work.exp;
  AlignSpectra(project, i, buf);
  // A second copy picks up what AlignSpectra left in experiment i, so `work` and the project agree
  // on return.
  work = WorkingCopy(project, i);
}

float QuickSimulation(Session& session) {
  Project& project = session.project;
  SimBuffers& buf = *session.buffers;
  const int i = project.CurrentExperiment;
  session.work = WorkingCopy(project, i);
  CollectParamVector(session.work.exp, buf.ParamVector);
  const float f = SimulateExperiment(session.work, buf.ParamVector, buf);
  project.Experiment(i) = session.work.exp;
  return f;
}

void OpenProject(Session& session, const std::string& path, bool sort, ProgressFn progress,
                 void* user) {
  // Read into a fresh project so that a bad file, or a spectral file that
  // cannot be loaded, leaves the session's project as it was.
  auto fresh = std::make_unique<Project>(session.project);
  fresh->ProjectDir = FolderOfPath(path);
  fresh->DomainTypeCount = kDomainTypeCount;
  fresh->CurrentExperiment = 1;
  fresh->CopiesRead = 1;
  ReadProjectFile(*fresh, path);

  // The old project is kept aside until every experiment has been shown; both hand-overs are moves
  // of the large records.
  auto saved = std::make_unique<Project>(std::move(session.project));
  session.project = std::move(*fresh);
  // A singular matrix met from now on (an exchange model while showing, the
  // error analysis later) is reported beside this project.
  try {
    const int count = session.project.ExperimentCount;
    for (int i = 1; i <= count; ++i) {
      ShowExperiment(session, i);
      if (progress) progress(i, count, user);
    }
    // Sorting reorders the experiments, so experiment 1 is shown again to make the buffers, work
    // and CurrentExperiment refer to the new first one. With no experiments nothing is shown.
    if (sort) SortExperimentsByFitness(session.project, count);
    if (count >= 1) ShowExperiment(session, 1);
  } catch (...) {
    // Only the project is restored; the buffers and the working copy keep whatever the failed show
    // left in them.
    session.project = std::move(*saved);
    throw;
  }
  // Only a project that opened completely gets its result folders.
  CreateResultFolders(session.project);
}

std::string ResultFileName(const Tspcmf& exp) {
  if (exp.SpectrumCount < 1) return "_.dat";
  // Spectra "a1.spc" and "a3.spc" give "a1_a3.dat"; with one spectrum both parts come from it, as
  // in "a1_a1.dat".
  const std::string first = WithoutLastFour(common::FileNameOnly(exp.Spectra[1].FileName));
  const std::string last =
      WithoutLastFour(common::FileNameOnly(exp.Spectra[exp.SpectrumCount].FileName));
  return first + "_" + last + ".dat";
}

std::string ResultFileText(const Tspcmf& exp, const SimBuffers& buf) {
  using common::FormatFixed;
  common::CrLfText text;
  std::string line;
  for (int l = 1; l <= kPoints; ++l) {
    line.clear();
    for (int s = 1; s <= exp.SpectrumCount; ++s) {
      const auto ss = static_cast<std::size_t>(s);
      const Tspcsf& sp = exp.Spectra[ss];
      if (s > 1) line += "; ";
      // Field of point l: l = 1 gives CenterField − Sweep/2 and l = 1024 gives CenterField +
      // Sweep/2, with the points evenly spaced in between.
      line += FormatFixed(sp.CenterField + sp.Sweep * (l - 512.5) / 1023.0, 7, 3);
      line += "; ";
      line += FormatFixed(buf.ExpCorrected[ss][l], 5, 4);
      line += "; ";
      line += FormatFixed(buf.SimTotal[ss][l], 5, 4);
      for (int k = 1; k <= exp.DomainCount; ++k) {
        line += "; ";
        line += FormatFixed(buf.SimDomains[ss][k][l], 5, 4);
      }
    }
    text.Line(line);
  }
  return text.str();
}

std::string ResultsFolder(const std::string& mtp_path) {
  const std::filesystem::path mtp(mtp_path);
  return FolderOfPath(mtp_path) + mtp.stem().string() + "_results/";
}

std::string WriteResultFile(Session& session, int i, const std::string& dir) {
  ShowExperiment(session, i);
  const Tspcmf& exp = session.project.Experiment(i);
  std::string path = ResultFileName(exp);
  if (!dir.empty()) path = (std::filesystem::path(dir) / path).string();
  // The clash check runs before the folder is made, so a refused name leaves neither a folder nor
  // a file behind.
  RefuseProjectFileAt(session.project, path, i);
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw common::FileError(dir + ": cannot make the folder of the result files: " + ec.message());
  }
  common::WriteFileAtomically(path, ResultFileText(exp, *session.buffers));
  return path;
}

}  // namespace korvel
