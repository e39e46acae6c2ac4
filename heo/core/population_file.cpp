#include "population_file.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "common/file_name.h"
#include "common/fixed_format.h"
#include "common/text_file.h"
#include "project/weights.h"

namespace heo {

namespace {
std::size_t U(int i) { return static_cast<std::size_t>(i); }
}  // namespace

std::string SolutionLine(const korvel::Tvrecica& work, const ParamVec& x, double fitness) {
  korvel::Tspcmf exp = work.exp;
  korvel::SearchSpace space;
  korvel::CollectSearchSpace(work, space);
  for (int i = space.exp_count + 1; i <= space.count; ++i) {
    const korvel::SearchItem& item = space.item(i);
    exp.Domains[U(item.domain)].Values[U(item.index)] = x[U(i)];
  }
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
    if (written.insert(line).second) text.Line(line);
  }
  return text.str();
}

std::string PopulationFolder(const std::string& project_dir, const korvel::Tspcmf& exp) {
  std::string name = exp.SpectrumCount >= 1 ? common::FileNameOnly(exp.Spectra[1].FileName) : std::string();
  name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
  std::string dir = project_dir;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + name + "_POP";
}

std::string WriteRunFile(const std::string& folder, const std::string& text) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw common::FileError(folder + ": cannot create the folder: " + ec.message());
  int highest = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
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
  if (ec) throw common::FileError(folder + ": cannot list the folder: " + ec.message());
  if (highest >= 999)
    throw common::FileError(folder + ": res999.pop exists; run files are numbered up to 999");
  char name[24];  // "res" and up to three digits (checked above) and ".pop"
  std::snprintf(name, sizeof name, "res%03d.pop", highest + 1);
  const std::string path = (fs::path(folder) / name).string();
  common::WriteFileAtomically(path, text);
  return path;
}

}  // namespace heo
