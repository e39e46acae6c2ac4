#pragma once
// Result files are named after the spectra of their experiment. They go
// into the project's results folder, but a folder the user names (or
// spectra kept in that folder) can still put a result name on a file the
// project reads (the result of experiment "a.dat, b.dat" is "a_b.dat",
// which may be the spectrum of another experiment). Such a file is never
// replaced.
#include <string>

#include "common/text_file.h"
#include "project/records.h"

namespace korvel {

// A result file refused because it would replace a file the project reads.
class ResultFileClash : public common::FileError {
 public:
  using common::FileError::FileError;
};

// The file of `project` that writing `result_path` would replace: the
// project file (MtpFileName) or a spectral file of experiments
// 1..ExperimentCount in ProjectDir; empty when it is none of them. Paths are
// compared after resolving links and "." / ".." parts. `reader`, when
// given, becomes the experiment that reads the file (0 for the project
// file).
std::string ProjectFileAt(const Project& project, const std::string& result_path, int* reader = nullptr);

// Throws ResultFileClash naming both files when ProjectFileAt finds one;
// `experiment` is the one whose result file it is.
void RefuseProjectFileAt(const Project& project, const std::string& result_path, int experiment);

}  // namespace korvel
