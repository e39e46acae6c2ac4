#pragma once
// Every file the program writes beside a project (the project file when it
// is saved elsewhere, result files, printouts, pictures) is checked here
// first: result files are named after the spectra, a printout or picture
// may be given any name, so an output name can fall on a file the project
// reads (the result of experiment "a.dat, b.dat" is "a_b.dat", which may be
// the spectrum of another experiment). Such a file is never replaced.
#include <string>
#include <string_view>

#include "common/text_file.h"
#include "project/records.h"

namespace korvel {

// An output refused because it would replace a file the project reads.
class ResultFileClash : public common::FileError {
 public:
  using common::FileError::FileError;
};
using OutputFileClash = ResultFileClash;

// The file of `project` that writing `path` would replace: the project file
// (MtpFileName), a spectral file of experiments 1..ExperimentCount in
// ProjectDir, or a file read together with one (the ".par" of an ".spc",
// the ".DSC", ".DTA" and ".XGF" of a BES3T dataset, in any case of the
// extension); empty when it is none of them. Paths are compared after
// resolving links and "." / ".." parts. `reader`, when given, becomes the
// experiment that reads the file (0 for the project file).
std::string ProjectFileAt(const Project& project, const std::string& path, int* reader = nullptr);

// Throws ResultFileClash naming both files when ProjectFileAt finds one;
// `experiment` is the one whose result file it is.
void RefuseProjectFileAt(const Project& project, const std::string& result_path, int experiment);

// The same for any other output: `what` names it in the message ("the
// printout", "the picture of experiment 3"). With `own_project_file` the
// project file itself may be replaced (saving a project over itself).
void RefuseOutputOverProjectFile(const Project& project, const std::string& path, std::string_view what,
                                 bool own_project_file = false);

// Saves `project` to `path` (WriteProject) after checking that `path` is no
// spectral file of the project nor a file read with one, and that it may be
// written (common::CheckOutputTarget). Saving over the project's own file is
// what Save does and is allowed. Throws ResultFileClash or
// common::FileError, writing nothing.
void SaveProjectFile(Project& project, const std::string& path);

}  // namespace korvel
