#pragma once
// The values a project may hold. The project reader refuses what breaks
// these rules (with file and line), the writer checks them before it writes
// anything, and a delivery over the link that breaks them is refused, so a
// file written by one part is always read by the others.
//
//  - Every number is finite and at most kLargestNumber in magnitude: numbers
//    are written in fixed point, and beyond 1e15 a double no longer holds the
//    digits its fixed-point text would show (the text would not read back to
//    the value). This also keeps single-precision settings in their range.
//  - A spectrum's center field, sweep and frequency are positive.
//  - A spectral file name is a plain name: not empty, no directory part
//    ("\", "/" or ":"), no blank at either end, no control character.
//
// Each check returns what is wrong as a short text ("the sweep 0 is not
// positive"), or an empty string when the value is fine.
#include <string>
#include <string_view>

#include "project/records.h"

namespace korvel {

inline constexpr double kLargestNumber = 1e15;

std::string NumberProblem(double value);
std::string FileNameProblem(std::string_view name);
std::string SpectrumSettingsProblem(const Tspcsf& spectrum);

// Every number of the settings.
std::string SettingsProblem(const ProjectSettings& settings);

// The spectra (names and settings), every value slot of every domain and the
// fitness; prefixed with the spectrum or domain it concerns.
std::string ExperimentProblem(const Tspcmf& exp);

}  // namespace korvel
