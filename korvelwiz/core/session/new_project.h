#pragma once
// Making a new project from sets of spectral files: one experiment per file
// set (and per copy), the chosen component types, settings and default
// values from the defaults file "def_par2.mtp", and the conditions the user
// gave for each spectrum position. The grouping dialog and `korvel new`
// both end here.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "project/records.h"
#include "spectra/spectral_values.h"

namespace korvel {

// A sample angle [rad] is taken only strictly within +-kAngleBound (pi in
// single precision, as the grouping dialog holds it).
inline constexpr double kAngleBound = 3.1415927849;

// Resonance field per frequency of the free electron [G/GHz].
inline constexpr double kFieldPerFrequency = 356.82423;

// What the user gave for one spectrum position; an absent value (an empty
// or non-numeric cell) leaves the defaults file's value.
struct SpectrumConditions {
  std::optional<double> center_field;  // Bc [G], used when > 0
  std::optional<double> sweep;         // Sw [G], used when > 0
  std::optional<double> frequency;     // [GHz], used when > 0
  std::optional<double> angle;         // [rad], used strictly inside (-pi, pi)
};

struct NewProjectRequest {
  // Spectrum positions 1..5 (the number of joined spectra), each with the
  // same number of files: file i of every position makes file set i.
  std::vector<std::vector<std::string>> files;
  std::vector<DomainType> types;  // components 1..5
  int copies = 1;
  // Ticked: the copies are made now as separate experiments. Not ticked:
  // one experiment per file set, and the saved file declares the copies.
  bool copies_created = false;
  std::array<SpectrumConditions, kMaxSpectra> conditions{};
};

// The conditions a spectral file records, for a position the user gave
// none for: a descriptor's or companion's centre field, sweep and
// frequency; for a file with a field column, the centre and sweep that map
// its first and last point onto points 1 and 1024 (the ends of the sweep). Appends to `notes` what
// was taken and what the user must still check (a text file records no
// frequency). Throws SpectrumError when the file cannot be read.
// What the user gave (`given`) is not looked up and gets no note, so no
// note contradicts it; a text file is read with `choice`.
SpectrumConditions RecordedConditions(const std::string& path, std::vector<std::string>& notes,
                                      const SpectrumConditions& given = {}, const TextChoice& choice = {});

// The spectrum columns a choice names in the text file `path`: "all" (every
// column but the field), numbers ("3"), ranges ("2-31") and header names,
// comma separated, in the order given. Throws SpectrumError naming the
// file, or std::invalid_argument for a column that is not there.
std::vector<std::size_t> ChosenColumns(const std::string& path, const std::string& choice);

// Whether the file is read as it is with column `column` chosen (a two-
// column file's column 2, a one-column file's column 1), so that a project
// can name it directly.
bool ColumnIsTheFilesOwn(const std::string& path, std::size_t column);

// Writes column `column` of the text file `path`, with its field converted
// to G (`unit` or the header's), as a two-column "dat" file beside it,
// named <stem>_<column name or "col" + number>.dat (".asc" without a field column), and returns its path: a
// project names one file per spectrum and nothing else. An existing file
// of that name is kept when it holds the same text, and otherwise refused
// (std::invalid_argument) unless `replace`. Throws SpectrumError for what
// the reader refuses.
std::string ExtractColumn(const std::string& path, std::size_t column, std::optional<FieldUnit> unit, bool replace);

// Replaces every text file of the request with more than one spectrum
// column chosen, or with a column other than its own, by the files
// ExtractColumn writes for the columns `column` names (ChosenColumns), in
// place, so that each chosen column makes a file set of its own. Files of
// other formats, and all files when `column` is empty, stay. Appends to
// `notes` which file each column went to. Throws as ChosenColumns and
// ExtractColumn do.
void ExpandChosenColumns(NewProjectRequest& request, const std::string& column, std::optional<FieldUnit> unit,
                         bool replace, std::vector<std::string>& notes);

// After MakeNewProject: every spectrum of every experiment takes what its
// own file records (RecordedConditions, with `unit` for text files), which
// replaces the defaults file's conditions (a spectrometer measured field
// and frequency together), and then the request's conditions over it, by
// the rules of ApplyConditions. Appends the notes, each prefixed with its
// spectrum position. Throws SpectrumError when a file cannot be read.
void ApplyRecordedConditions(Project& project, const NewProjectRequest& request, std::optional<FieldUnit> unit,
                             std::vector<std::string>& notes);

// Checks the request before anything is made. Throws std::invalid_argument
// naming what is wrong: no positions or more than 5, positions with
// different file counts or none, 0 or more than 5 components, an unknown
// type, copies below 1, or more than 200 experiments (the message says how
// many would be made).
void CheckNewProjectRequest(const NewProjectRequest& request);

// Applies one position's conditions to a spectrum: the sweep first, then
// the centre field (the frequency follows when its resonance would lie
// outside the new window), then the frequency (the centre field follows
// likewise), then the angle.
void ApplyConditions(Tspcsf& spectrum, const SpectrumConditions& c);

// Makes the project into `project`: checks the request, fills the
// experiments (group number = file set, GroupCode 2, file names without
// folder), reads the defaults file at `defaults_path` for the settings and
// the first experiment's values and switches, applies the conditions to
// experiment 1's spectra and copies its numeric spectrum settings, domain
// values and switches to the other experiments. ProjectDir becomes the
// folder of the first file of position 1; CurrentExperiment 1; MtpFileName
// empty (the project has no file yet); the copies bookkeeping as the
// request says. Nothing is changed when anything throws
// (std::invalid_argument, FormatError, common::FileError).
void MakeNewProject(Project& project, const NewProjectRequest& request,
                    const std::string& defaults_path);

// Puts a copy of the defaults file into `folder` unless one is there
// already, taking it from `program_folder`. Returns the path in `folder`.
// Throws common::FileError when neither folder has one or it cannot be
// copied.
std::string EnsureDefaultsFile(const std::string& folder, const std::string& program_folder);

// Reads only the per-type default values and switches of the defaults file
// at `defaults_path` into `project` (for re-typing the components of an
// opened project); the settings and experiments stay as they are. Throws
// as ReadProject does, changing nothing.
void LoadDefaults(Project& project, const std::string& defaults_path);

// Re-types the components of `exp` after its count or types were changed
// (the experiment holds the new count and types; `former` the experiment as
// it was): a changed domain keeps each parameter whose name the former type
// had too, and takes the defaults for the others; added domains take the
// defaults of their type with GroupCode 2; the former last domain gets
// conditional weight 0.5 and its weight switch when domains were added; the
// new last domain's weight switch is off. Needs project.DefaultsLoaded.
void RetypeComponents(const Project& project, const Tspcmf& former, Tspcmf& exp);

}  // namespace korvel
