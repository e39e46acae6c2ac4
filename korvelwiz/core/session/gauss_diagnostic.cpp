/*
 * Derives the path of the singular-matrix diagnostic file from a project file name and writes the
 * text there, so that a failed write comes back only as false. DiagnosticBeside binds that writer
 * to one name as a sink.
 */
#include "session/gauss_diagnostic.h"

#include <exception>
#include <utility>

#include "common/text_file.h"

namespace korvel {
namespace {

constexpr std::string_view kDiagnosticSuffix = "_Exc_GaussJ.txt";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string GaussJDiagnosticPath(std::string_view mtp_file_name) {
  std::size_t name_start = 0;
  // Scans backwards for the last "/" or "\\". With neither, name_start stays 0 and the whole name
  // is the file name.
  for (std::size_t i = mtp_file_name.size(); i-- > 0;)
    if (IsSeparator(mtp_file_name[i])) {
      name_start = i + 1;
      break;
    }
  // Only the extension goes: a project named "c.mtp" keeps its "c".
  std::size_t end = mtp_file_name.size();
  const std::size_t dot = mtp_file_name.rfind('.');
  // The test dot >= name_start ignores a dot in the folder part: "run.v2/spin" has no extension
  // and gives "run.v2/spin_Exc_GaussJ.txt".
  if (dot != std::string_view::npos && dot >= name_start) end = dot;
  std::string path(mtp_file_name.substr(0, end));
  path += kDiagnosticSuffix;
  return path;
}

bool WriteGaussJDiagnostic(std::string_view text, std::string_view mtp_file_name) {
  try {
    common::WriteFileAtomically(GaussJDiagnosticPath(mtp_file_name), text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

DiagnosticSink DiagnosticBeside(std::string mtp_file_name) {
  // The lambda owns its moved copy of the name. Each call rewrites the whole file, so only the
  // last diagnostic stays.
  return [name = std::move(mtp_file_name)](std::string_view text) { WriteGaussJDiagnostic(text, name); };
}

}  // namespace korvel
