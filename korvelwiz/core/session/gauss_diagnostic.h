#pragma once
// The diagnostic file of a singular matrix, written beside the project
// whose experiment met it (by an exchange model of the engine or by the
// error analysis).
//
// Its name is the whole name of the project file without its extension,
// followed by "_Exc_GaussJ.txt", in the project's folder: "c.mtp" gives
// "c_Exc_GaussJ.txt", "spin.mtp" "spin_Exc_GaussJ.txt". With no project
// file yet (an empty name) it is "_Exc_GaussJ.txt" in the current folder.
// Both "/" and "\\" end the folder part of the name.
#include <string>
#include <string_view>

#include "engine/gauss_jordan.h"

namespace korvel {

// Path of the diagnostic file for a project file name, by the rule above.
std::string GaussJDiagnosticPath(std::string_view mtp_file_name);

// Creates or overwrites the diagnostic file for `mtp_file_name`. Best
// effort: a file that cannot be written is passed over (returns false),
// since the singular matrix, not the file, is what the caller reacts to.
bool WriteGaussJDiagnostic(std::string_view text, std::string_view mtp_file_name);

// A sink that writes every diagnostic it receives beside `mtp_file_name`.
DiagnosticSink DiagnosticBeside(std::string mtp_file_name);

}  // namespace korvel
