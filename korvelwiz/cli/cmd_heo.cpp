// korvel heo: the global optimizer on one machine. Runs of the hybrid
// evolutionary algorithm on the chosen experiments, on threads; each run
// leaves its population file in the experiment's "_POP" folder, and the
// best solution of all runs goes back into the project.
#include <fmt/format.h>

#include <chrono>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "common/run_files.h"
#include "heo_runs.h"
#include "interrupt.h"
#include "project_json.h"
#include "save_lock.h"
#include "session/presentation.h"
#include "session/save.h"
#include "session/session.h"

namespace korvel::cli {
namespace {

// Options of korvel heo; generations 0 is passed on to SettingsFromProject unchanged, and the
// three operator strings are mapped by Choice.
struct HeoOptions {
  std::string project;
  int experiment = 0;
  bool all = false;
  int runs = 10;
  int generations = 0;
  int jobs = DefaultJobs();
  unsigned long long seed = 1;
  std::string save;
  bool json = false;
  bool sort = false;
  bool no_sort = false;
  std::string polarity = "default", tc_d = "default", w_d = "default";
};

// The option check lets only the four words through; "default" and anything else become kDefault.
heo::OperatorChoice Choice(const std::string& text) {
  if (text == "on") return heo::OperatorChoice::kOn;
  if (text == "off") return heo::OperatorChoice::kOff;
  if (text == "project") return heo::OperatorChoice::kProject;
  return heo::OperatorChoice::kDefault;
}


void ShowOpenProgress(int done, int total, void*) {
  ProgressLine(fmt::format("opening: experiment {}/{}", done, total));
}

void ShowSaveProgress(SavePhase phase, int done, int total, void*) {
  ProgressLine(fmt::format("{} {}/{}", phase == SavePhase::ErrorCalculation ? "Error calculation!" : "Saving files!",
                           done, total));
}

// Locks the save target, opens, picks experiments, builds one task per experiment, runs them on
// threads, writes each best back, saves, and reports; an interrupt ends with status 130.
void RunHeoCommand(const HeoOptions& o) {
  // Held until the save: a second run saving to the same file is refused
  // now, not after both have computed from the same start.
  std::optional<heo::SaveLock> save_lock;
  // The lock is held in the optional until this function returns, across the runs and the save.
  if (!o.save.empty()) save_lock.emplace(o.save);
  auto session = MakeSession();
  OpenProject(*session, o.project, o.sort, ShowOpenProgress);
  EndProgressLine();
  Project& project = session->project;
  std::vector<int> chosen;
  // --all and --experiment exclude each other at parse time; without a number every experiment is
  // chosen.
  if (o.experiment != 0 && !o.all) {
    if (o.experiment < 1 || o.experiment > project.ExperimentCount)
      throw std::runtime_error(
          fmt::format("experiment {} does not exist (the project has {})", o.experiment, project.ExperimentCount));
    chosen.push_back(o.experiment);
  } else {
    for (int i = 1; i <= project.ExperimentCount; ++i) chosen.push_back(i);
  }
  // A --save target that would be refused is refused before the runs.
  if (!o.save.empty()) CheckSaveTarget(project, o.save);
  const heo::HeoSettings settings = heo::SettingsFromProject(
      project.vreca.settings, o.generations, {Choice(o.polarity), Choice(o.tc_d), Choice(o.w_d)});
  std::vector<float> start;
  std::vector<std::string> names(static_cast<std::size_t>(project.ExperimentCount) + 1);
  for (int i : chosen) {
    // Start fitnesses and names are taken before the runs, which write back into the project.
    start.push_back(project.Experiment(i).Fitness);
    names[static_cast<std::size_t>(i)] = ExperimentName(project.Experiment(i), i);
  }
  // Tasks follow the order of chosen, and outcomes follow the tasks, so index t means the same
  // experiment in start, fitted, tasks and outcomes.
  const std::vector<heo::HeoTask> tasks = heo::TasksFromProject(project, chosen, settings);

  CatchInterrupt();
  // Dated one second back so the first callback prints at once.
  auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  const std::vector<heo::TaskOutcome> outcomes =
      heo::RunTasks(tasks, o.runs, o.jobs, o.seed, [&](int experiment, int run, int generation, double best) {
        const auto now = std::chrono::steady_clock::now();
        // Throttled to one line per 200 ms: callbacks every 50 ms print about one in four.
        if (now - last >= std::chrono::milliseconds(200)) {
          last = now;
          ProgressLine(fmt::format("heo: {}  run {}/{}  generation {}/{}  best chi2 {:.4f}",
                                   names[static_cast<std::size_t>(experiment)], run, o.runs, generation,
                                   settings.generations, best));
        }
        // Returning false asks the runs to stop.
        return !StopRequested();
      });
  EndProgressLine();

  std::vector<float> fitted;
  bool any_finished = false;
  for (std::size_t t = 0; t < tasks.size(); ++t) {
    // TakeBest puts the best solution of a task's runs into the project and returns its fitness;
    // found tells whether any run of the task finished.
    fitted.push_back(heo::TakeBest(project, tasks[t], outcomes[t]));
    any_finished = any_finished || outcomes[t].found;
  }
  // Stopped, the project holds the best of the finished runs: that is saved
  // (as always through a temporary file, so the old file stays whole until
  // the new one is complete). With no run finished there is nothing new.
  const bool stopped = StopRequested();
  // Saving after an interrupt only makes sense if some run finished; otherwise the project holds
  // nothing new.
  const bool save = !o.save.empty() && (!stopped || any_finished);
  if (save) {
    SaveProject(*session, o.save, {}, ShowSaveProgress);
    EndProgressLine();
  }
  if (o.json) {
    nlohmann::json doc = ProjectJson(project);
    nlohmann::json runs = nlohmann::json::array();
    for (std::size_t t = 0; t < tasks.size(); ++t)
      runs.push_back({{"experiment", chosen[t]},
                      {"files", SpectrumFiles(project.Experiment(chosen[t]))},
                      {"start_fitness", start[t]},
                      {"fitness", fitted[t]},
                      {"runs", outcomes[t].runs_done},
                      {"simulations", outcomes[t].evaluations},
                      {"folder", tasks[t].folder},
                      {"files", outcomes[t].files}});
    // The settings actually used, after the operator choices and the generation count were
    // applied.
    doc["heo"] = {{"generations", settings.generations}, {"population", settings.population},
                  {"seed", o.seed},                     {"polarity", settings.polarity},
                  {"tc_d", settings.tc_d},               {"w_d", settings.w_d},
                  {"experiments", runs}};
    std::cout << doc.dump(1) << "\n";
  } else {
    for (std::size_t t = 0; t < tasks.size(); ++t) {
      const heo::TaskOutcome& out = outcomes[t];
      std::cout << fmt::format("{}: chi2 {:.4f} -> {:.4f} ({} runs, {} simulations), run files in {}\n",
                               names[static_cast<std::size_t>(chosen[t])], start[t], fitted[t], out.runs_done,
                               out.evaluations, tasks[t].folder);
      std::cout << DomainLines(project.vreca.settings, project.Experiment(chosen[t]), false);
    }
    if (save) std::cout << "saved " << o.save << ", result files in " << ResultsFolder(o.save) << "\n";
  }
  // The message names what became of the save, then the exit status is 130.
  if (stopped) {
    std::string what = "korvel heo: stopped; finished runs kept their files";
    if (save)
      what += "; saved " + o.save + " with the best solution of the finished runs";
    else if (!o.save.empty())
      what += "; no run finished, nothing saved";
    std::cerr << what << "\n";
    throw ExitStatus{130};
  }
}

}  // namespace

void AddHeoCommand(CLI::App& app) {
  auto o = std::make_shared<HeoOptions>();
  CLI::App* cmd = app.add_subcommand(
      "heo",
      "Open a project and run the hybrid evolutionary algorithm (the project's \"Hybrid Evolutionary "
      "Algorithm\" settings) R times on each chosen experiment; each run writes its population as "
      "resNNN.pop into the _POP folder of the experiment's first spectrum, and the best solution goes "
      "back into the project.");
  cmd->add_option("PROJECT", o->project, "the .mtp project file")->required()->check(CLI::ExistingFile);
  auto* one = cmd->add_option("--experiment", o->experiment,
                              "optimize only experiment N (N-th in the file; with --sort, N-th best)")
                   ->check(CLI::Range(1, kMaxExperiments));
  cmd->add_flag("--all", o->all, "optimize every experiment (the default)")->excludes(one);
  // Capped at the number of run files a _POP folder can hold.
  cmd->add_option("--runs", o->runs,
                  "independent runs per experiment; each writes a run file, at most 200 in a _POP folder")
      ->check(CLI::Range(1, common::kMaxRunFiles))
      ->capture_default_str();
  cmd->add_option("--generations", o->generations,
                  fmt::format("generations per run (default {})", heo::kDefaultGenerations))
      ->check(CLI::Range(1, 100000));
  cmd->add_option("--jobs", o->jobs, "run on N threads (default: the number of cores); the runs are the same")
      ->check(CLI::Range(1, 256));
  // The validator rejects text that would not convert to a 64-bit seed without wrapping or
  // saturating.
  cmd->add_option("--seed", o->seed, "seed of the runs; the same seed gives the same populations")
      ->check(SeedText(std::numeric_limits<std::uint64_t>::max()))
      ->capture_default_str();
  cmd->add_option("--save", o->save,
                  "save as the wizard does: error analysis, the .mtp file, and the result files in the folder "
                  "<project>_results beside it");
  cmd->add_flag("--json", o->json, "print the JSON of korvel open with an \"heo\" object instead of the text");
  AddOrderFlags(cmd, o->sort, o->no_sort);
  // One membership check shared by the three operator options.
  const auto choice = CLI::IsMember({"default", "project", "on", "off"});
  cmd->add_option("--polarity", o->polarity, "polarity sorter: default, project (the project's switch), on or off")
      ->check(choice);
  cmd->add_option("--tc-d", o->tc_d, "tc-d equilibrator: default, project, on or off")->check(choice);
  cmd->add_option("--w-d", o->w_d, "W-d equilibrator: default, project, on or off")->check(choice);
  cmd->callback([o] { RunHeoCommand(*o); });
}

// Refuses seeds that the conversion would wrap or saturate.
CLI::Validator SeedText(std::uint64_t largest) {
  return CLI::Validator(
      [largest](std::string& text) -> std::string {
        // An empty message tells CLI11 the value is accepted; otherwise the text becomes the error
        // shown.
        if (heo::ParseSeed(text, largest)) return {};
        return "a seed is a whole number from 0 to " + std::to_string(largest) + ", not " + text;
      },
      "SEED");
}

}  // namespace korvel::cli
