#pragma once
// Checks of a project file that reads but is most likely not what its
// author meant: hand-written projects pass the reader with an all-zero
// tensor, a start value outside its limits or a short switch line, and
// then fit nonsense. Each finding is a warning; nothing is changed.
#include <string>
#include <vector>

#include "project/records.h"

namespace korvel {

// Warnings "FILE:LINE: text" for the lines of a project file, judged with
// the settings the reader took from it (the limits above all):
//  - no "Tensors:" section, or a zero g or A principal value;
//  - an optimizer keyword other than "DSO" or "HEA";
//  - a domain value outside its type's limits, or more values on a domain
//    line than its type has parameters;
//  - a switch line with fewer switches than the type has parameters.
// `file_name` is used in the messages only.
std::vector<std::string> CheckProjectLines(const std::string& file_name, const std::vector<std::string>& lines,
                                           const ProjectSettings& settings);

// The same on a file; a file that cannot be read gives no warnings (the
// reader reports it).
std::vector<std::string> CheckProjectFile(const std::string& path, const ProjectSettings& settings);

}  // namespace korvel
