/*
 * Chooses a reader for a spectral file by the last three characters of its name. Also supplies the
 * helpers the readers share: a size-limited byte read, a regular-file test and a case-tolerant
 * search for a companion file with the same stem. For .spc, the companion .PAR decides between the
 * WinEPR reader and the integer reader. Without a companion, the integer reader runs with no
 * recorded conditions.
 */
#include "spectra/spectral_values.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "common/text_file.h"
#include "spectra/par_file.h"
#include "spectra/spectrum_io.h"
#include "spectra/text_numbers.h"

namespace korvel {

namespace spectra_detail {

std::string ReadBytes(const std::string& path) {
  std::error_code ec;
  // A folder gets its own message instead of a read failure.
  if (std::filesystem::is_directory(path, ec))
    throw SpectrumError(path + ": is a folder, not a spectral file");
  const auto size = std::filesystem::file_size(path, ec);
  // When the size cannot be found, ec is set and this check is skipped. ReadFileBytes still
  // enforces the limit.
  if (!ec && size > kMaxSpectralFileBytes)
    throw SpectrumError(path + ": " + std::to_string(size) + " bytes; a spectral file holds at most " +
                        std::to_string(kMaxSpectralFileBytes) + " bytes (" + std::to_string(kMaxFileValues) +
                        " values)");
  // The size is looked at again as the file is read: a device or a pipe
  // (or a link to one) has no size to check above and is refused there,
  // and a file that grows meanwhile stops at the limit.
  try {
    return common::ReadFileBytes(path, kMaxSpectralFileBytes);
  } catch (const common::FileError& e) {
    // Rethrowing as SpectrumError lets callers catch a single type.
    throw SpectrumError(e.what());
  }
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // Gives false for a missing path, a folder or any filesystem error.
  return std::filesystem::is_regular_file(path, ec);
}

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string FindCompanion(const std::string& path, const std::string& extension) {
  if (path.size() < 3) return "";
  // The stem drops only the last three characters. "a.spc" with "PAR" gives "a.PAR", and "xspc"
  // gives "xPAR".
  const std::string stem = path.substr(0, path.size() - 3);
  const std::string own = path.substr(path.size() - 3);
  // A lower-case extension tries the lower-case companion first. "run.spc" tries "run.par", then
  // "run.PAR". "RUN.SPC" tries "RUN.PAR" first.
  const bool own_lower = std::none_of(
      own.begin(), own.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
  const std::string lower = Lower(extension);
  for (const std::string& ext : own_lower ? std::vector<std::string>{lower, extension}
                                          : std::vector<std::string>{extension, lower}) {
    if (FileExists(stem + ext)) return stem + ext;
  }
  // Any other spelling of the name (files copied between systems keep odd
  // cases such as ".Dsc").
  namespace fs = std::filesystem;
  const fs::path wanted = fs::path(stem + extension);
  const fs::path dir = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
  const std::string wanted_name = Lower(wanted.filename().string());
  std::error_code ec;
  // Directory order is unspecified, so the first matching entry found is returned. Any iteration
  // error ends the scan with "".
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (Lower(it->path().filename().string()) == wanted_name && it->is_regular_file(ec)) {
      // The result keeps the parent form that was given, or a bare name when none was given.
      return wanted.has_parent_path() ? (dir / it->path().filename()).string()
                                      : it->path().filename().string();
    }
  }
  return "";
}

}  // namespace spectra_detail

std::string SpectralExtension(const std::string& file_name) {
  // A name shorter than three characters gives "", which matches no reader and reaches the error
  // below.
  if (file_name.size() < 3) return "";
  return spectra_detail::Lower(file_name.substr(file_name.size() - 3));
}

// A default TextChoice has no chosen column and no unit override.
SpectralValues ReadSpectralValues(const std::string& path) { return ReadSpectralValues(path, TextChoice{}); }

SpectralValues ReadSpectralValues(const std::string& path, const TextChoice& choice) {
  const std::string ext = SpectralExtension(path);
  if (ext == "asc") return ReadAscFile(path, choice);
  if (ext == "dat" || ext == "dsp") return ReadTwoColumnFile(path, 0, choice);
  if (ext == "fls") return ReadTwoColumnFile(path, 5, choice);
  if (ext == "spc") {
    // A missing .spc or a folder fails here with its own read error, before any companion .par is
    // searched for or parsed.
    if (!spectra_detail::FileExists(path)) spectra_detail::ReadBytes(path);  // the open error
    const std::string par = spectra_detail::FindCompanion(path, "PAR");
    if (par.empty()) return ReadIntegerSpcFile(path);
    // The .par is parsed here only for its dos_format flag. The chosen reader then reads it again.
    return spectra_detail::ReadParFile(par).dos_format ? ReadWinEprFile(path, par)
                                                       : ReadIntegerSpcFile(path, par);
  }
  if (ext == "dta" || ext == "dsc") return ReadBes3tFile(path);
  if (ext == "xml") return ReadMagnettechFile(path);
  if (ext == "txt" || ext == "csv") return ReadUserTextFile(path, choice);
  // The message lists every extension handled above.
  throw SpectrumError(spectra_detail::Where(path) + "unknown spectral file type \"" + ext +
                      "\" (known: asc, dat, dsp, fls, spc, dta, dsc, xml, txt, csv)");
}

}  // namespace korvel
