// korvel open: read a project, show every experiment once (load, align,
// simulate), sort by fitness when asked, print the table or JSON, and
// optionally write the result files and the project.
#include <fmt/format.h>

#include <filesystem>
#include <iostream>

#include "commands.h"
#include "project/mtp_checks.h"
#include "project/mtp_writer.h"
#include "project_json.h"
#include "session/result_file_guard.h"
#include "session/session.h"

namespace korvel::cli {
namespace {

// sort and no_sort are registered by AddOrderFlags; OpenProject receives only sort.
struct OpenOptions {
  std::string project;
  bool sort = false;
  bool no_sort = false;
  std::string results;
  bool json = false;
  std::string write;
};

void ShowProgress(int done, int total, void*) {
  ProgressLine(fmt::format("opening: experiment {}/{}", done, total));
}

// Steps run in order: open, end the progress line, print file warnings, write result files, save,
// print. Saving therefore comes after result writing has shown the experiments again.
void RunOpen(const OpenOptions& o) {
  auto session = MakeSession();
  OpenProject(*session, o.project, o.sort, ShowProgress);
  EndProgressLine();
  Project& project = session->project;
  // The checks only warn on standard error; they never stop the command.
  for (const std::string& w : CheckProjectFile(o.project, project.vreca.settings))
    std::cerr << "warning: " << w << "\n";
  if (!o.results.empty()) {
    // create_directories succeeds when the folder already exists.
    std::filesystem::create_directories(o.results);
    for (int i = 1; i <= project.ExperimentCount; ++i) WriteResultFile(*session, i, o.results);
    // Writing shows each experiment again; leave experiment 1 shown.
    if (project.ExperimentCount >= 1) ShowExperiment(*session, 1);
  }
  if (!o.write.empty()) {
    SelectAllForSave(project);
    // ErrorsValid is cleared on every experiment before saving.
    for (int i = 1; i <= project.ExperimentCount; ++i) project.Experiment(i).ErrorsValid = false;
    SaveProjectFile(project, o.write);
  }
  // dump(1) indents the JSON by one space per level.
  if (o.json)
    std::cout << ProjectJson(project).dump(1) << "\n";
  else
    std::cout << ProjectTable(project);
}

}  // namespace

void AddOpenCommand(CLI::App& app) {
  auto o = std::make_shared<OpenOptions>();
  CLI::App* cmd = app.add_subcommand(
      "open",
      "Open a project as the wizard does: read it, load, align and simulate every experiment, "
      "and print the experiments in the order of the file (--sort: by fitness).");
  cmd->add_option("PROJECT", o->project, "the .mtp project file")->required()->check(CLI::ExistingFile);
  AddOrderFlags(cmd, o->sort, o->no_sort);
  cmd->add_option("--results", o->results,
                  "write each experiment's result file (simulated spectra) into this folder");
  cmd->add_flag("--json", o->json, "print one JSON object instead of the table");
  cmd->add_option("--write", o->write, "write the project in memory to this .mtp file");
  cmd->callback([o] { RunOpen(*o); });
}

}  // namespace korvel::cli
