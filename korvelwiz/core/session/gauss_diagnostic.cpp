#include "session/gauss_diagnostic.h"

#include <exception>
#include <utility>

#include "common/text_file.h"

namespace korvel {
namespace {

constexpr std::string_view kDiagnosticSuffix = "_Exc_GaussJ.txt";
// The diagnostic's name drops this many characters from the end of the
// project file name (so "spin.mtp" gives "spi_Exc_GaussJ.txt").
constexpr std::size_t kNameCut = 5;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string GaussJDiagnosticPath(std::string_view mtp_file_name) {
  if (mtp_file_name.size() < kNameCut) return std::string(kDiagnosticSuffix);
  const std::size_t keep = mtp_file_name.size() - kNameCut;
  std::string_view stem = mtp_file_name.substr(0, keep);
  const std::string_view cut = mtp_file_name.substr(keep);
  // A file name shorter than the cut: cutting would climb into the folder's
  // own name, so the file goes into the folder instead.
  for (std::size_t i = cut.size(); i-- > 0;) {
    if (IsSeparator(cut[i])) {
      stem = mtp_file_name.substr(0, keep + i + 1);
      break;
    }
  }
  std::string path(stem);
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
  return [name = std::move(mtp_file_name)](std::string_view text) { WriteGaussJDiagnostic(text, name); };
}

}  // namespace korvel
