/*
 * Writes a run's final population as text, one line per distinct solution, into a folder named
 * after the experiment's first spectrum, with one numbered run file per run. SolutionLine applies
 * a solution's coordinates to a copy of the experiment and prints absolute weights, and
 * PopulationText joins those lines. Run numbers follow the resNNN.pop names already in the folder.
 * CheckRunFileRoom tests beforehand that the planned runs fit under common::kMaxRunFiles, and
 * WriteRunFile claims the next free number by exclusive creation before writing.
 */
#include "population_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "common/file_name.h"
#include "common/fixed_format.h"
#include "common/run_files.h"
#include "common/text_file.h"
#include "project/weights.h"

namespace heo {

namespace {
std::size_t U(int i) { return static_cast<std::size_t>(i); }
}  // namespace

std::string SolutionLine(const korvel::Tvrecica& work, const ParamVec& x, double fitness) {
  // This is a copy, so work.exp keeps its values; the search space is collected from work again on
  // each call.
  korvel::Tspcmf exp = work.exp;
  korvel::SearchSpace space;
  korvel::CollectSearchSpace(work, space);
  for (int i = space.exp_count + 1; i <= space.count; ++i) {
    const korvel::SearchItem& item = space.item(i);
    exp.Domains[U(item.domain)].Values[U(item.index)] = x[U(i)];
  }
  // Coordinates hold conditional weights, and the line lists absolute ones.
  korvel::ConditionalToAbsolute(exp);
  std::string line = common::FormatFixed(fitness, 6, 3) + " " + std::to_string(exp.DomainCount) + " ";
  for (int k = 1; k <= exp.DomainCount; ++k) {
    const korvel::Domain& d = exp.Domains[U(k)];
    const int n = korvel::ParamCount(d.type);
    line += std::string(korvel::TypeKeyword(d.type)) + " ";
    for (int p = 1; p <= n; ++p)
      line += common::FormatFixed(d.Values[U(korvel::SlotOfRow(p, n))], 0, korvel::Param(d.type, p - 1).decimals) + " ";
  }
  return line;
}

std::string PopulationText(const korvel::Tvrecica& work, const std::vector<Individual>& population) {
  common::CrLfText text;
  std::set<std::string> written;
  for (const Individual& ind : population) {
    std::string line = SolutionLine(work, ind.x, ind.fitness);
    // A solution printing to an already written text is skipped, so solutions differing only below
    // the printed precision appear once, first occurrence kept.
    if (written.insert(line).second) text.Line(line);
  }
  return text.str();
}

std::string PopulationFolder(const std::string& project_dir, const korvel::Tspcmf& exp) {
  std::string name = exp.SpectrumCount >= 1 ? common::FileNameOnly(exp.Spectra[1].FileName) : std::string();
  // Drops the last four characters of the file name; a name of four or fewer characters leaves
  // just "_POP". Example: "/p" with "a1.dat" gives "/p/a1_POP".
  name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
  std::string dir = project_dir;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + name + "_POP";
}

namespace {

// The highest run number of resNNN.pop files in `folder` (0 when none; a
// missing folder has none).
int HighestRunNumber(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(folder, ec)) return 0;
  int highest = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only names of exactly "res", three digits and ".pop" count; other entries are ignored.
    if (name.size() != 10 || name.compare(0, 3, "res") != 0 || name.compare(6, 4, ".pop") != 0) continue;
    int number = 0;
    bool digits = true;
    for (int c = 3; c < 6; ++c) {
      const char ch = name[U(c)];
      if (ch < '0' || ch > '9') digits = false;
      number = number * 10 + (ch - '0');
    }
    if (digits && number > highest) highest = number;
  }
  // A listing error ends the scan, and it is thrown instead of returning a partial maximum.
  if (ec) throw common::FileError(folder + ": cannot list the folder: " + ec.message());
  return highest;
}

std::string RunFileName(int number) {
  char name[24];  // "res", three digits (number <= kMaxRunFiles) and ".pop"
  std::snprintf(name, sizeof name, "res%03d.pop", number);
  return name;
}

std::string FullText(const std::string& folder, int highest) {
  return folder + ": " + (highest > 0 ? RunFileName(highest) + " exists; " : std::string()) +
         "run files are numbered up to " + RunFileName(common::kMaxRunFiles) +
         ", the most the condensation analysis reads as one run set";
}

}  // namespace

// Numbers below the highest existing one are never reused, so gaps add no room.
int RunFileRoom(const std::string& folder) { return std::max(0, common::kMaxRunFiles - HighestRunNumber(folder)); }

void CheckRunFileRoom(const std::vector<std::pair<std::string, int>>& planned) {
  std::map<std::string, int> runs;
  // Plans naming the same folder are summed, since their runs share its numbers.
  for (const auto& [folder, count] : planned) runs[folder] += count;
  for (const auto& [folder, count] : runs) {
    const int room = RunFileRoom(folder);
    if (count > room)
      throw common::FileError(FullText(folder, HighestRunNumber(folder)) + "; " + std::to_string(count) +
                              " runs are asked for and " + std::to_string(room) +
                              " fit: ask for fewer runs, or move the run files into a folder of their own");
  }
}

std::string WriteRunFile(const std::string& folder, const std::string& text) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw common::FileError(folder + ": cannot create the folder: " + ec.message());
  const int highest = HighestRunNumber(folder);
  // The number is claimed by creating its file exclusively: another run,
  // of this process or of another one on the same folder, that lists the
  // folder at the same moment finds the file taken and moves on to the next
  // number. The text then replaces the empty claim whole.
  for (int number = highest + 1; number <= common::kMaxRunFiles; ++number) {
    const std::string path = (fs::path(folder) / RunFileName(number)).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      // Taken by another run in the meantime: try the next number.
      if (errno == EEXIST) continue;
      throw common::FileError(path + ": cannot create: " + std::strerror(errno));
    }
    ::close(fd);
    try {
      common::WriteFileAtomically(path, text);
    } catch (...) {
      fs::remove(path, ec);
      throw;
    }
    return path;
  }
  // Every number up to kMaxRunFiles is taken.
  throw common::FileError(FullText(folder, common::kMaxRunFiles));
}

}  // namespace heo
