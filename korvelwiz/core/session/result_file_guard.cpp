#include "session/result_file_guard.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "session/presentation.h"
#include "project/mtp_writer.h"
#include "spectra/spectral_values.h"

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

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The extensions of the files read together with a spectral file of
// extension `ext` (lower case).
std::vector<std::string> CompanionExtensions(const std::string& ext) {
  if (ext == "spc") return {"par"};
  if (ext == "dta" || ext == "dsc") return {"dsc", "dta", "xgf"};
  return {};
}

// `output` is a companion of `spectrum`: in the same folder, named like it
// with a companion's extension in place of its last three characters, in
// any case (the readers find a companion whatever its case).
bool IsCompanion(const fs::path& output, const fs::path& spectrum) {
  const std::string name = spectrum.filename().string();
  const std::vector<std::string> exts = CompanionExtensions(SpectralExtension(name));
  if (exts.empty()) return false;
  const std::string out_name = Lower(output.filename().string());
  const std::string stem = Lower(name.substr(0, name.size() - 3));
  const bool named = std::any_of(exts.begin(), exts.end(), [&](const std::string& e) { return out_name == stem + e; });
  if (!named) return false;
  const fs::path out_dir = output.has_parent_path() ? output.parent_path() : fs::path(".");
  const fs::path spec_dir = spectrum.has_parent_path() ? spectrum.parent_path() : fs::path(".");
  return SameFile(out_dir, spec_dir);
}

struct Clash {
  std::string file;
  int reader = 0;
  bool companion = false;
};

Clash FindClash(const Project& project, const std::string& path, bool own_project_file) {
  const fs::path out(path);
  if (!own_project_file && !project.MtpFileName.empty() && SameFile(out, project.MtpFileName))
    return {project.MtpFileName, 0, false};
  const fs::path dir(project.ProjectDir);
  for (int i = 1; i <= project.ExperimentCount; ++i) {
    const Tspcmf& e = project.Experiment(i);
    for (int j = 1; j <= std::min(e.SpectrumCount, kMaxSpectra); ++j) {
      const std::string& name = e.Spectra[j].FileName;
      if (name.empty()) continue;
      const fs::path spectrum = dir / name;
      if (SameFile(out, spectrum)) return {spectrum.string(), i, false};
      if (IsCompanion(out, spectrum)) return {spectrum.string(), i, true};
    }
  }
  return {};
}

// What the refusal says after "not written: ".
std::string Why(const Project& project, const Clash& c) {
  if (c.reader == 0) return "it would replace " + c.file + ", the project file";
  const std::string spectrum = c.file + ", a spectral file of " + ExperimentName(project.Experiment(c.reader), c.reader);
  return c.companion ? "it would replace a file read with " + spectrum : "it would replace " + spectrum;
}

}  // namespace

std::string ProjectFileAt(const Project& project, const std::string& path, int* reader) {
  const Clash c = FindClash(project, path, false);
  if (reader) *reader = c.reader;
  return c.companion ? path : c.file;
}

void RefuseProjectFileAt(const Project& project, const std::string& result_path, int experiment) {
  RefuseOutputOverProjectFile(project, result_path,
                              "result file of " + ExperimentName(project.Experiment(experiment), experiment));
}

void RefuseOutputOverProjectFile(const Project& project, const std::string& path, std::string_view what,
                                 bool own_project_file) {
  const Clash c = FindClash(project, path, own_project_file);
  if (c.file.empty()) return;
  throw ResultFileClash(path + ": " + std::string(what) + " not written: " + Why(project, c));
}

void SaveProjectFile(Project& project, const std::string& path) {
  RefuseOutputOverProjectFile(project, path, "the project", true);
  common::CheckOutputTarget(path);
  WriteProject(project, path);
}

}  // namespace korvel
