/*
 * Finds the reference project of a run set and reads its signal-to-noise value. FindReference
 * lists the .mtp files of the project folder in name order. It keeps those whose spectrum block
 * names a file with the run's stem, picks one, and checks that the spectrum file exists.
 * Conditions that do not stop a load are added to the notes. ReadSignalToNoise then reads the
 * chosen project and parses the comma-separated integers on the line that follows the first "Hi2"
 * line after the matching block.
 */
#include "reference/reference_search.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "common/text_file.h"
#include "runset/run_set_paths.h"
#include "velta_error.h"
#include "common/file_name.h"

namespace velta {
namespace {

// A spectrum block starts with a line beginning with this keyword, and the spectrum file name is
// two lines below it.
constexpr std::string_view kBlockKeyword = "Spectrum characteristics";

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Project files written on either platform name spectra with either
// separator.
std::string WithoutFolder(const std::string& path) { return common::FileNameOnly(path); }

// The test ignores case, so "A.MTP" counts.
bool HasMtpExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mtp";
}

// Drops four characters; it is used only on names that passed HasMtpExtension.
std::string WithoutExtension(const std::string& name) { return name.substr(0, name.size() - 4); }

}  // namespace

std::string MatchingSpectrum(const std::vector<std::string>& lines, const std::string& stem) {
  // Stopping at i + 2 < size keeps line i + 2 in range. The first matching block in file order
  // wins.
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (!StartsWith(lines[i], kBlockKeyword)) continue;
    const std::string name = WithoutFolder(lines[i + 2]);
    // Any four-character extension is dropped before the exact comparison: with stem "abc",
    // "abc.dat" matches and "abc1.dat" does not.
    if (name.size() >= 4 && name.substr(0, name.size() - 4) == stem) return name;
  }
  return {};
}

ReferenceInfo FindReference(const std::string& project_dir, const std::string& stem,
                            std::vector<std::string>& notes) {
  namespace fs = std::filesystem;
  ReferenceInfo info;
  std::vector<std::string> names;
  std::error_code ec;
  // An empty project directory lists "/".
  const fs::path folder = project_dir.empty() ? fs::path("/") : fs::path(project_dir);
  // A directory error ends the listing quietly; no names then leads to the not-found note.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code type_ec;
    // Names containing "wc" anywhere, with case kept, are left out.
    if (it->is_regular_file(type_ec) && HasMtpExtension(name) && name.find("wc") == std::string::npos)
      names.push_back(name);
  }
  // Sorting makes the candidate order, and the list in the error message, independent of the
  // directory's listing order.
  std::sort(names.begin(), names.end());

  // The projects that name the spectrum of the run folder.
  struct Candidate {
    std::string name;
    std::string spectrum;
  };
  std::vector<Candidate> candidates;
  for (const std::string& name : names) {
    std::vector<std::string> lines;
    try {
      lines = common::ReadTextLines(JoinPath(project_dir, name));
    } catch (const common::FileError&) {
      continue;  // an unreadable candidate is not the reference
    }
    std::string spectrum = MatchingSpectrum(lines, stem);
    if (!spectrum.empty()) candidates.push_back({name, std::move(spectrum)});
  }
  // A missing reference is not an error: the default info, with ReferenceFound unset, comes back
  // with a note.
  if (candidates.empty()) {
    notes.push_back(
        "Reference MTP file was not found in the current folder. Signal/Noise ratio is not loaded. "
        "Weight correction would not start");
    return info;
  }
  // One project is the reference. Of several, the one the run folder
  // belongs to by name: <stem>1.mtp (the copy saved after the fit), else
  // <stem>.mtp. Any other choice (the oldest, the first) could take a
  // project that was never fitted, whose S/N of 0 would set the kernels.
  const Candidate* chosen = candidates.size() == 1 ? &candidates.front() : nullptr;
  // With stem "run", run1.mtp is taken before run.mtp, because once chosen is set no later match
  // replaces it. A single candidate is kept whatever its name.
  for (const std::string& wanted : {stem + "1", stem}) {
    for (const Candidate& c : candidates)
      if (!chosen && WithoutExtension(c.name) == wanted) chosen = &c;
  }
  if (!chosen) {
    std::string list;
    for (const Candidate& c : candidates) list += (list.empty() ? "" : ", ") + c.name;
    // This is the only exception FindReference raises itself.
    throw VeltaError("Several projects in " + project_dir + " name the spectrum of the run folder " + stem +
                     "_POP: " + list + "; none is named " + stem + ".mtp or " + stem +
                     "1.mtp. Name the reference project so, or move the others away");
  }
  info.ReferenceMtp = JoinPath(project_dir, chosen->name);
  info.SpectrumFileName = chosen->spectrum;
  info.ReferenceFound = true;
  std::error_code exists_ec;
  // The spectrum file is looked up in the project folder; an error while checking counts as not
  // found.
  info.SpectrumFound = fs::is_regular_file(JoinPath(project_dir, info.SpectrumFileName), exists_ec);
  if (!info.SpectrumFound)
    notes.push_back("Spectrum data file is not found in the current folder. Weight correction would not start.");
  return info;
}

std::optional<int> ReadSignalToNoise(const std::string& reference_path, const std::string& stem,
                                     std::vector<std::string>& notes) {
  // A read failure throws common::FileError, which is not caught here.
  const std::vector<std::string> lines = common::ReadTextLines(reference_path);
  std::size_t i = 0;
  for (; i + 2 < lines.size(); ++i)
    if (StartsWith(lines[i], kBlockKeyword) && lines[i + 2].find(stem) != std::string::npos) break;
  if (i + 2 >= lines.size()) return std::nullopt;
  // The search for "Hi2" starts at the block line itself and can run past the block's end.
  for (; i < lines.size() && !StartsWith(lines[i], "Hi2"); ++i) {
  }
  if (i + 1 >= lines.size()) return std::nullopt;
  const std::string& line = lines[i + 1];
  const std::size_t eq = line.find('=');
  const std::size_t close = line.find(')');
  // The text between the first '=' and the first ')' is taken, provided the ')' comes after the
  // '='; a line holding "(S/N=120,95)" gives "120,95".
  const std::string inside =
      eq != std::string::npos && close != std::string::npos && close > eq ? line.substr(eq + 1, close - eq - 1)
                                                                           : std::string();
  // One value per spectrum of the block, separated by commas.
  std::vector<int> values;
  bool ok = !inside.empty();
  // Allowing start to equal the size makes a trailing comma yield an empty last piece, which
  // fails: "120," splits into "120" and "", and the empty piece sets ok to false.
  for (std::size_t start = 0; ok && start <= inside.size();) {
    const std::size_t comma = std::min(inside.find(',', start), inside.size());
    std::string text = inside.substr(start, comma - start);
    const std::size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    ok = !text.empty() && ec == std::errc() && end == text.data() + text.size();
    values.push_back(value);
    start = comma + 1;
  }
  // Index i is the 0-based "Hi2" line, so the value line is line i + 2 counted from 1. Missing '='
  // or ')' also ends here, because the inside text is empty.
  if (!ok)
    throw VeltaError(AtLine(reference_path, static_cast<int>(i + 2),
                            "the signal-to-noise text \"" + inside + "\" is not an integer"));
  // With several spectra, the first value is used and a note says so.
  if (values.size() > 1)
    notes.push_back("The spectrum block of " + reference_path + " holds " + std::to_string(values.size()) +
                    " spectra (S/N=" + inside + "); the first value, " + std::to_string(values.front()) +
                    ", is used");
  return values.front();
}

}  // namespace velta
