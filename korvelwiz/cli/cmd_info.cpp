// korvel info: what spectral data files hold (format, points, field axis,
// recorded conditions), to fill a project's spectrum lines from them.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "spectra/spectrum_info.h"
#include <stdexcept>

namespace korvel::cli {
namespace {

// Options of korvel info: the files in order, JSON or text output, and the column and field-unit
// choices for text files.
struct InfoOptions {
  std::vector<std::string> files;
  bool json = false;
  std::string column;
  std::string field_unit;
};

// A value the file did not record becomes JSON null instead of a number.
nlohmann::json OrNull(const std::optional<double>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); }

// Each file is described on its own: a failure is reported and the loop goes on, so one bad file
// does not hide the others, and the exit status is 1 at the end.
void RunInfo(const InfoOptions& o) {
  nlohmann::json files = nlohmann::json::array();
  bool failed = false;
  // The column string is passed through as given; the field unit stays unset unless --field-unit
  // names one.
  TextChoice choice{o.column, std::nullopt};
  if (!o.field_unit.empty()) {
    // An unknown unit fails before any file is read, for example "--field-unit kG".
    choice.field_unit = ParseFieldUnit(o.field_unit);
    if (!choice.field_unit) throw std::invalid_argument("--field-unit " + o.field_unit + ": not G, mT or T");
  }
  for (const std::string& f : o.files) {
    try {
      const SpectrumInfo info = DescribeSpectralFile(f, choice);
      if (o.json)
        files.push_back({{"file", info.path},
                         {"format", info.format},
                         {"points", info.points},
                         {"field_first", OrNull(info.field_first)},
                         {"field_last", OrNull(info.field_last)},
                         {"field_step", OrNull(info.field_step)},
                         {"center_field", OrNull(info.center_field)},
                         {"sweep", OrNull(info.sweep)},
                         {"frequency", OrNull(info.frequency)},
                         {"modulation_amplitude", OrNull(info.modulation_amplitude)},
                         {"temperature", OrNull(info.temperature)},
                         {"comment", info.comment},
                         {"notes", info.notes}});
      else
        std::cout << SpectrumInfoText(info);
    } catch (const std::exception& e) {
      failed = true;
      // A failed file is reported on stderr with a column hint added, and in JSON it gets an entry
      // with its name and error, keeping the files in the order given.
      const std::string message = WithColumnHint(e.what());
      std::fprintf(stderr, "korvel: %s\n", message.c_str());
      if (o.json) files.push_back({{"file", f}, {"error", message}});
    }
  }
  if (o.json) std::cout << nlohmann::json{{"files", files}}.dump(1) << "\n";
  // Thrown only after all output is written, so both the listing and the failure status reach the
  // caller.
  if (failed) throw ExitStatus{1};
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  auto o = std::make_shared<InfoOptions>();
  CLI::App* cmd = app.add_subcommand(
      "info",
      "Describe spectral data files (dat, dsp, asc, fls, txt, csv, ESP and WinEPR spc/par, BES3T DSC/DTA, "
      "Magnettech xml): format, points, field axis, recorded conditions and what will be read.");
  cmd->add_option("FILE", o->files, "spectral data files")->required();
  cmd->add_flag("--json", o->json, "print one JSON object instead of text");
  cmd->add_option("--column", o->column, "the spectrum column of a text file with several: a number or a header name");
  cmd->add_option("--field-unit", o->field_unit, "the unit of a text file's field column: G, mT or T");
  cmd->callback([o] { RunInfo(*o); });
}

}  // namespace korvel::cli
