// korvel export: the numbers behind the pictures of a fit, one file per
// spectrum (field in G and mT, experiment, simulation, residual, weighted
// components), for replotting in other programs.
#include <fmt/format.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "commands.h"
#include "project_json.h"
#include "session/session.h"
#include "session/spectrum_export.h"

namespace korvel::cli {
namespace {

struct ExportOptions {
  std::string project;
  int experiment = 0;  // 0: all
  std::string out;
  std::string format = "csv";
  bool sort = false;
  bool no_sort = false;
};

void ShowProgress(int done, int total, void*) {
  ProgressLine(fmt::format("opening: experiment {}/{}", done, total));
}

// Opens the project in the order the order flags chose, checks the requested experiment against
// the opened count, makes the output folder, then prints each path that WriteExportFiles reports
// for every exported experiment.
void RunExport(const ExportOptions& o) {
  auto session = MakeSession();
  OpenProject(*session, o.project, o.sort, ShowProgress);
  EndProgressLine();
  const int count = session->project.ExperimentCount;
  // The range check waits for the opened project, because only it knows the count: with 4
  // experiments, --experiment 6 throws here before any folder is made.
  if (o.experiment != 0 && (o.experiment < 1 || o.experiment > count))
    throw std::runtime_error(fmt::format("--experiment {} is outside 1..{} of {}", o.experiment, count, o.project));
  std::error_code ec;
  // The error_code overload turns a failure into a readable message; a folder that already exists
  // is no error.
  std::filesystem::create_directories(o.out, ec);
  if (ec) throw std::runtime_error("cannot make the folder " + o.out + ": " + ec.message());
  // Only "csv" or "txt" pass the --format check, so anything other than "txt" means CSV.
  const ExportFormat format = o.format == "txt" ? ExportFormat::kTxt : ExportFormat::kCsv;
  // Zero selects every experiment: with 4 experiments first is 1 and last is 4, while --experiment
  // 3 gives 3..3.
  const int first = o.experiment == 0 ? 1 : o.experiment;
  const int last = o.experiment == 0 ? count : o.experiment;
  for (int J = first; J <= last; ++J)
    for (const std::string& path : WriteExportFiles(*session, J, o.out, format)) std::cout << path << "\n";
}

}  // namespace

void AddExportCommand(CLI::App& app) {
  // The options live in a shared_ptr that the callback captures by value, so the parsed values
  // outlive this function until the subcommand runs.
  auto o = std::make_shared<ExportOptions>();
  CLI::App* cmd = app.add_subcommand(
      "export",
      "Write the numbers behind the pictures of the fits: per spectrum the field (G and mT), the "
      "experiment, the simulation, the residual and each weighted component, with a header.");
  cmd->add_option("PROJECT", o->project, "the .mtp project file")->required()->check(CLI::ExistingFile);
  cmd->add_option("--experiment", o->experiment, "export only experiment N (N-th in the file; with --sort, N-th best)");
  cmd->add_option("--out", o->out, "the folder of the files")->required();
  cmd->add_option("--format", o->format, "csv (comma-separated, default) or txt (tab-separated)")
      ->check(CLI::IsMember({"csv", "txt"}));
  // Only sort reaches OpenProject; the flag helper fills both fields.
  AddOrderFlags(cmd, o->sort, o->no_sort);
  cmd->callback([o] { RunExport(*o); });
}

}  // namespace korvel::cli
