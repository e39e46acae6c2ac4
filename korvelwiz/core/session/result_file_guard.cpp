#include "session/result_file_guard.h"

#include <filesystem>
#include <system_error>

#include "session/presentation.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // Two existing names of one file (a link, a different spelling) are the
  // same file; otherwise compare the resolved paths.
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    const bool same = fs::equivalent(a, b, ec);
    if (!ec) return same;
  }
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return ca == cb;
}

}  // namespace

std::string ProjectFileAt(const Project& project, const std::string& result_path, int* reader) {
  const fs::path result(result_path);
  if (reader) *reader = 0;
  if (!project.MtpFileName.empty() && SameFile(result, project.MtpFileName)) return project.MtpFileName;
  const fs::path dir(project.ProjectDir);
  for (int i = 1; i <= project.ExperimentCount; ++i) {
    const Tspcmf& e = project.Experiment(i);
    for (int j = 1; j <= e.SpectrumCount; ++j) {
      const std::string& name = e.Spectra[j].FileName;
      if (name.empty()) continue;
      const fs::path spectrum = dir / name;
      if (SameFile(result, spectrum)) {
        if (reader) *reader = i;
        return spectrum.string();
      }
    }
  }
  return {};
}

void RefuseProjectFileAt(const Project& project, const std::string& result_path, int experiment) {
  int reader = 0;
  const std::string clash = ProjectFileAt(project, result_path, &reader);
  if (clash.empty()) return;
  const std::string whose =
      reader == 0 ? "the project file" : "a spectral file of " + ExperimentName(project.Experiment(reader), reader);
  throw ResultFileClash(result_path + ": result file of " +
                        ExperimentName(project.Experiment(experiment), experiment) + " not written: it would replace " +
                        clash + ", " + whose);
}

}  // namespace korvel
