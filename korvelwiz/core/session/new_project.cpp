#include "session/new_project.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "common/file_name.h"
#include "common/text_file.h"
#include "project/mtp_reader.h"
#include "project/weights.h"
#include "session/session.h"
#include "spectra/spectrum_info.h"
#include "common/fixed_format.h"

namespace korvel {
namespace {

bool ResonanceOutside(double frequency, double center, double sweep) {
  const double field = frequency * kFieldPerFrequency;
  return field < center - sweep / 2 || field > center + sweep / 2;
}

void CopyStartValues(const Tspcmf& from, Tspcmf& to) {
  for (int s = 1; s <= kMaxSpectra; ++s) {
    const Tspcsf& a = from.Spectra[s];
    Tspcsf& b = to.Spectra[s];
    b.CenterField = a.CenterField;
    b.Frequency = a.Frequency;
    b.Sweep = a.Sweep;
    b.Angle = a.Angle;
    b.NoiseWeight = a.NoiseWeight;
  }
  to.DomainCount = from.DomainCount;
  for (int k = 1; k <= from.DomainCount; ++k) {
    to.Domains[k].Values = from.Domains[k].Values;
    to.Domains[k].Switches = from.Domains[k].Switches;
  }
  to.FitnessType = from.FitnessType;
}

// Value slots 1..n-1 and switches 1..n from the defaults of the domain's type.
void FillFromDefaults(const Project& project, Domain& d) {
  const int n = ParamCount(d.type);
  for (int k = 1; k < n; ++k) d.Values[k] = project.DefaultValues[d.type][k - 1];
  for (int k = 1; k <= n; ++k) d.Switches[k] = project.DefaultSwitches[d.type][k - 1];
}

}  // namespace

SpectrumConditions RecordedConditions(const std::string& path, std::vector<std::string>& notes) {
  using common::FormatFixed;
  const SpectrumInfo info = DescribeSpectralFile(path);
  const std::string name = common::FileNameOnly(path);
  SpectrumConditions c;
  if (info.center_field && info.sweep) {
    c.center_field = info.center_field;
    c.sweep = info.sweep;
    notes.push_back(name + ": centre field " + FormatFixed(*c.center_field, 0, 3) + " G and sweep " +
                    FormatFixed(*c.sweep, 0, 3) + " G as the file records them");
  } else if (info.field_first && info.field_last && info.points >= 2 &&
             *info.field_last != *info.field_first) {
    // The loader puts the first value on point 1 and the last on point
    // 1024, the ends of the sweep (as the result files write the axis).
    const double sweep = std::fabs(*info.field_last - *info.field_first);
    c.sweep = sweep;
    c.center_field = (*info.field_first + *info.field_last) / 2;
    notes.push_back(name + ": centre field " + FormatFixed(*c.center_field, 0, 3) + " G and sweep " +
                    FormatFixed(sweep, 0, 3) + " G from the field column (" +
                    FormatFixed(*info.field_first, 0, 3) + " .. " + FormatFixed(*info.field_last, 0, 3) +
                    " G)");
    if (*info.field_last < *info.field_first)
      notes.push_back(name + ": the field column runs downwards; the spectrum is read in file order, so "
                             "check that it is not reversed");
  } else {
    notes.push_back(name + ": the file records no field axis; check the centre field and sweep");
  }
  if (info.frequency) {
    c.frequency = info.frequency;
    notes.push_back(name + ": frequency " + FormatFixed(*c.frequency, 0, 5) + " GHz as the file records it");
  } else {
    notes.push_back(name + ": the file records no frequency; check it");
  }
  for (const std::string& note : info.notes) notes.push_back(name + ": " + note);
  return c;
}

void CheckNewProjectRequest(const NewProjectRequest& r) {
  const auto positions = r.files.size();
  if (positions < 1 || positions > static_cast<std::size_t>(kMaxSpectra))
    throw std::invalid_argument("a project needs 1 to 5 spectrum positions, not " +
                                std::to_string(positions));
  const std::size_t sets = r.files.front().size();
  for (std::size_t p = 0; p < positions; ++p) {
    if (r.files[p].empty())
      throw std::invalid_argument("spectrum position " + std::to_string(p + 1) + " has no files");
    if (r.files[p].size() != sets)
      throw std::invalid_argument("numbers of files do not match: position 1 has " +
                                  std::to_string(sets) + ", position " + std::to_string(p + 1) +
                                  " has " + std::to_string(r.files[p].size()));
  }
  if (r.types.empty() || r.types.size() > static_cast<std::size_t>(kMaxDomains))
    throw std::invalid_argument("a project needs 1 to 5 components, not " +
                                std::to_string(r.types.size()));
  for (DomainType t : r.types)
    if (ParamCount(t) == 0)
      throw std::invalid_argument("unknown component type code " + std::to_string(t));
  if (r.copies < 1) throw std::invalid_argument("the number of copies must be at least 1");
  // Copies that are only declared are made when the saved file is opened,
  // so they count against the capacity all the same.
  const long long made = static_cast<long long>(sets) * r.copies;
  if (made > kMaxExperiments)
    throw std::invalid_argument(std::to_string(sets) + " file sets x " + std::to_string(r.copies) +
                                " copies would make " + std::to_string(made) +
                                " experiments; a project holds at most " +
                                std::to_string(kMaxExperiments));
}

void ApplyConditions(Tspcsf& s, const SpectrumConditions& c) {
  // The sweep goes first, so that the centre-field and frequency rules test
  // the resonance against the window the spectrum will have.
  if (c.sweep && *c.sweep > 0) s.Sweep = *c.sweep;
  if (c.center_field && *c.center_field > 0) {
    s.CenterField = *c.center_field;
    if (ResonanceOutside(s.Frequency, s.CenterField, s.Sweep))
      s.Frequency = s.CenterField / kFieldPerFrequency;
  }
  if (c.frequency && *c.frequency > 0) {
    s.Frequency = *c.frequency;
    if (ResonanceOutside(s.Frequency, s.CenterField, s.Sweep))
      s.CenterField = s.Frequency * kFieldPerFrequency;
  }
  if (c.angle && *c.angle > -kAngleBound && *c.angle < kAngleBound) s.Angle = *c.angle;
}

void MakeNewProject(Project& project, const NewProjectRequest& r, const std::string& defaults_path) {
  CheckNewProjectRequest(r);
  auto fresh = std::make_unique<Project>();
  Project& p = *fresh;
  p.DomainTypeCount = kDomainTypeCount;
  const int positions = static_cast<int>(r.files.size());
  const int sets = static_cast<int>(r.files.front().size());
  const int per_set = r.copies_created ? r.copies : 1;
  int count = 0;
  for (int i = 0; i < sets; ++i) {
    for (int c = 0; c < per_set; ++c) {
      Tspcmf& e = p.Experiment(++count);
      e.DomainCount = static_cast<int>(r.types.size());
      e.GroupNumber = i + 1;
      e.SpectrumCount = positions;
      for (int k = 1; k <= positions; ++k)
        e.Spectra[k].FileName = common::FileNameOnly(r.files[k - 1][i]);
      for (int k = 1; k <= e.DomainCount; ++k) {
        e.Domains[k].type = r.types[k - 1];
        e.Domains[k].GroupCode = 2;
      }
    }
  }
  p.ExperimentCount = count;
  p.ProjectDir = FolderOfPath(r.files.front().front());
  p.CurrentExperiment = 1;

  ReadProject(p, defaults_path);
  // The new project has no file yet; keeping the defaults file's name would
  // let a save without a name overwrite the defaults.
  p.MtpFileName.clear();

  Tspcmf& first = p.Experiment(1);
  for (int s = 1; s <= first.SpectrumCount; ++s) ApplyConditions(first.Spectra[s], r.conditions[s - 1]);
  for (int i = 2; i <= p.ExperimentCount; ++i) CopyStartValues(first, p.Experiment(i));

  if (r.copies_created) {
    p.CopiesPending = 1;
    p.WriteCopiesLine = false;
  } else {
    p.CopiesPending = r.copies;
    p.WriteCopiesLine = r.copies >= 2;
  }
  p.CopiesRead = 1;
  p.CurrentExperiment = 1;
  project = std::move(p);
}

std::string EnsureDefaultsFile(const std::string& folder, const std::string& program_folder) {
  namespace fs = std::filesystem;
  const fs::path target = fs::path(folder.empty() ? "." : folder) / std::string(kDefaultsFileName);
  if (fs::exists(target)) return target.string();
  const fs::path source = fs::path(program_folder.empty() ? "." : program_folder) /
                          std::string(kDefaultsFileName);
  if (!fs::exists(source))
    throw common::FileError("no defaults file " + std::string(kDefaultsFileName) + " in " +
                            target.parent_path().string() + " nor beside the program in " +
                            source.parent_path().string());
  std::error_code ec;
  fs::copy_file(source, target, ec);
  if (ec)
    throw common::FileError("cannot copy " + source.string() + " to " + target.string() + ": " +
                            ec.message());
  return target.string();
}

void LoadDefaults(Project& project, const std::string& defaults_path) {
  auto scratch = std::make_unique<Project>();
  scratch->Experiment(1).DomainCount = 1;
  ReadProject(*scratch, defaults_path);
  project.DefaultValues = scratch->DefaultValues;
  project.DefaultSwitches = scratch->DefaultSwitches;
  project.DefaultsLoaded = true;
}

void RetypeComponents(const Project& project, const Tspcmf& former, Tspcmf& exp) {
  const int n0 = former.DomainCount;
  const int n1 = exp.DomainCount;
  for (int j = 1; j <= std::min(n0, n1); ++j) {
    const Domain& old = former.Domains[j];
    Domain& d = exp.Domains[j];
    if (d.type == old.type) continue;
    const int n_old = ParamCount(old.type);
    const int n_new = ParamCount(d.type);
    Domain next = d;
    for (int k = 1; k <= n_new; ++k) {
      const std::string_view name = Param(d.type, k - 1).name;
      int g = 0;
      for (int q = 1; q <= n_old && g == 0; ++q)
        if (Param(old.type, q - 1).name == name) g = q;
      if (g > 0) {
        next.Values[k] = old.Values[g];
        next.Switches[k] = old.Switches[g];
      } else {
        next.Values[k] = project.DefaultValues[d.type][k - 1];
        next.Switches[k] = project.DefaultSwitches[d.type][k - 1];
      }
    }
    d = next;
  }
  if (n1 > n0 && n0 >= 1) {
    Domain& last = exp.Domains[n0];
    last.Switches[ParamCount(last.type)] = true;
    last.ConditionalWeight() = 0.5;
  }
  for (int j = n0 + 1; j <= n1; ++j) {
    Domain& d = exp.Domains[j];
    d.GroupCode = 2;
    FillFromDefaults(project, d);
    d.ConditionalWeight() = 0.5;
  }
  ForceLastWeightSwitchOff(exp);
  ConditionalToAbsolute(exp);
}

}  // namespace korvel
