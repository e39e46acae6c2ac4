// korvel fit, korvel errors and korvel save: the local optimization, the
// error analysis and the wizard's Save on an opened project.
#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "interrupt.h"
#include "common/fixed_format.h"
#include "fitting/error_analysis.h"
#include "session/experiment_fit.h"
#include "project_json.h"
#include "session/presentation.h"
#include "session/save.h"
#include "session/session.h"

namespace korvel::cli {
namespace {

void ShowOpenProgress(int done, int total, void*) {
  ProgressLine(fmt::format("opening: experiment {}/{}", done, total));
}

// Prints only every fifth step (0, 5, 10, ...), so a fast fit does not flood the progress line.
void ShowFitProgress(const std::string& name, int steps, double best) {
  if (steps % 5 != 0) return;
  ProgressLine(fmt::format("fit: {}  step {}  chi2 {:.6g}", name, steps, best));
}

void ShowSaveProgress(SavePhase phase, int done, int total, void*) {
  ProgressLine(fmt::format("{} {}/{}", phase == SavePhase::ErrorCalculation ? "Error calculation!" : "Saving files!",
                           done, total));
}

// Opens a project in the chosen order with progress shown, ends the progress line, and hands the
// caller sole ownership of the session.
std::unique_ptr<Session> Open(const std::string& path, bool sort) {
  auto session = MakeSession();
  OpenProject(*session, path, sort, ShowOpenProgress);
  EndProgressLine();
  return session;
}

// The experiments chosen by --experiment (1..ExperimentCount), or all.
std::vector<int> Chosen(const Project& project, int experiment) {
  // Experiment numbers are 1-based; 0 means all, so a project of 3 gives {1, 2, 3}, while 5 of 3
  // throws.
  std::vector<int> out;
  if (experiment != 0) {
    if (experiment < 1 || experiment > project.ExperimentCount)
      throw std::runtime_error(fmt::format("experiment {} does not exist (the project has {})", experiment,
                                           project.ExperimentCount));
    out.push_back(experiment);
  } else {
    for (int i = 1; i <= project.ExperimentCount; ++i) out.push_back(i);
  }
  return out;
}

// korvel fit
struct FitOptions {
  std::string project;
  // 0 fits every experiment; a number from --experiment is range-checked again against the opened
  // project by Chosen.
  int experiment = 0;
  bool all = false;
  bool sort = false;
  bool no_sort = false;
  std::string save;
  bool json = false;
  // The thread count passed to FitExperiments.
  int jobs = DefaultJobs();
};

// Opens, picks experiments, fits them in parallel, optionally saves, then reports per experiment
// or as JSON; an interrupt ends with status 130 after the report.
void RunFit(const FitOptions& o) {
  auto session = Open(o.project, o.sort);
  Project& project = session->project;
  // --all overrides a number, and no number also means all.
  const std::vector<int> chosen = Chosen(project, o.all ? 0 : o.experiment);
  // Named before the threads start, which write the experiments back.
  std::vector<std::string> names(static_cast<std::size_t>(project.ExperimentCount) + 1);
  for (int i : chosen) names[static_cast<std::size_t>(i)] = ExperimentName(project.Experiment(i), i);
  // A --save target that would be refused is refused before the fits.
  if (!o.save.empty()) CheckSaveTarget(project, o.save);
  // From here on an interrupt shows up through StopRequested, which the progress callback checks.
  CatchInterrupt();
  const std::vector<ExperimentFitOutcome> outcomes =
      FitExperiments(*session, chosen, 1, o.jobs, [&](int experiment, int steps, double best) {
        ShowFitProgress(names[static_cast<std::size_t>(experiment)], steps, best);
        return !StopRequested();
      });
  EndProgressLine();
  if (!o.save.empty()) {
    // The save runs after all fits, including stopped ones, so it stores their best points and
    // redoes the error analysis.
    SaveProject(*session, o.save, {}, ShowSaveProgress);
    EndProgressLine();
  }
  if (o.json) {
    // The JSON replaces the text report; the true argument includes the errors.
    std::cout << ProjectJson(project, true).dump(1) << "\n";
    return;
  }
  for (std::size_t c = 0; c < chosen.size(); ++c) {
    const Tspcmf& e = project.Experiment(chosen[c]);
    const ExperimentFitOutcome& out = outcomes[c];
    // Zero simulations means the fit never ran, so there is no start and end chi2 worth showing.
    if (out.stopped && out.evaluations == 0) {
      std::cout << fmt::format("{}: not fitted (stopped before it began)\n", ExperimentName(e, chosen[c]));
      continue;
    }
    // Saving shows every experiment afresh and aligns its spectra again; the
    // fitted frequencies are kept, but the alignment may still move a
    // spectrum by a point where that fits better.
    const std::string fitted = fmt::format("{:.4f}", out.fitness), saved = fmt::format("{:.4f}", e.Fitness);
    // Compared at four decimals, so only a visible change is shown: fitted 1.2345 and saved 1.2341
    // print "1.2345, 1.2341 as saved".
    const std::string resaved = !o.save.empty() && saved != fitted ? ", " + saved + " as saved" : "";
    // A stopped fit whose errors are not valid had no error analysis, which is reported
    // differently from a failed one.
    std::cout << fmt::format("{}: chi2 {:.4f} -> {}{} ({} steps, {} simulations{}), errors {}\n",
                             ExperimentName(e, chosen[c]), out.start_fitness, fitted, resaved, out.steps, out.evaluations,
                             out.stopped ? ", stopped with its best point" : "",
                             e.ErrorsValid  ? "valid"
                             : out.stopped ? "not computed"
                                           : "not valid (Error calculation not successful)");
    std::cout << DomainLines(project.vreca.settings, e, true);
  }
  if (!o.save.empty()) std::cout << "saved " << o.save << ", result files in " << ResultsFolder(o.save) << "\n";
  if (StopRequested()) {
    std::cerr << "korvel fit: stopped; the fits kept their best points" << (o.save.empty() ? ", nothing saved" : "")
              << "\n";
    throw ExitStatus{130};
  }
}

// korvel errors
struct ErrorsOptions {
  std::string project;
  int experiment = 0;
  bool sort = false;
  bool no_sort = false;
  bool json = false;
};

// One error workspace is reused: each AnalyseExperimentErrors call overwrites its parameter list,
// np, correlations and second_pass, so they are read for that experiment before the next call.
void RunErrors(const ErrorsOptions& o) {
  auto session = Open(o.project, o.sort);
  Project& project = session->project;
  auto ws = MakeErrorWorkspace();
  nlohmann::json exps = nlohmann::json::array();
  for (int i : Chosen(project, o.experiment)) {
    const bool ok = AnalyseExperimentErrors(*session, i, *ws);
    const Tspcmf& e = project.Experiment(i);
    nlohmann::json params = nlohmann::json::array();
    nlohmann::json corr = nlohmann::json::array();
    std::string text = fmt::format("{}: chi2 {:.4f}, inversion {}\n", ExperimentName(e, i), e.Fitness,
                                   ok ? "succeeded" : "failed (errors from the grid steps)");
    // Workspace parameters are numbered 1..np; each names the domain and the 1-based row it
    // belongs to.
    for (int a = 1; a <= ws->np; ++a) {
      const ErrorParam& p = ws->param(a);
      const Domain& d = e.Domains[p.domain];
      const int n = ParamCount(d.type);
      // Param takes a 0-based index, hence row - 1.
      const ParamInfo& info = Param(d.type, p.row - 1);
      // The weight row is analysed as the conditional weight; its error is
      // reported for the absolute weight it gives.
      const LimitSide side = NearLimit(project.vreca.settings, e, p.domain, p.row);
      params.push_back({{"domain", p.domain},
                        {"row", p.row},
                        {"name", std::string(info.name)},
                        {"value", d.Values[SlotOfRow(p.row, n)]},
                        {"error", d.Errors[p.row]},
                        {"error_text", ShowValueWithError(d.Values[SlotOfRow(p.row, n)], d.Errors[p.row],
                                                          info.decimals)
                                           .error},
                        {"at_limit", std::string(LimitName(side))},
                        {"kept", ws->second_pass ? d.ErrorKept[p.row] : true}});
      std::string line = fmt::format("  {:>2}  domain {} {:<4} {}", a, p.domain, std::string(info.name),
                                     ValueAndError(d, p.row));
      if (!info.unit.empty()) line += fmt::format(" {}", info.unit);
      if (side != LimitSide::None) line += fmt::format(" {}", LimitMark(side));
      text += line + "\n";
      nlohmann::json row = nlohmann::json::array();
      // The JSON holds the full np by np matrix, diagonal included.
      for (int b = 1; b <= ws->np; ++b) row.push_back(Correlation(*ws, a, b));
      corr.push_back(row);
    }
    if (ws->np == 0) text += "  no switched parameter\n";
    // A table needs at least two parameters; with one it would only hold its own entry.
    if (ws->np > 1) text += "  correlations:\n" + CorrelationTable(*ws);
    // The weight row is the last, row n, so these are the domain weights with errors, shown only
    // when there are several domains to share them.
    if (e.DomainCount > 1) {
      text += "  weights:";
      for (int k = 1; k <= e.DomainCount; ++k) {
        const Domain& d = e.Domains[k];
        const int n = ParamCount(d.type);
        text += fmt::format(" d{}={}", k, ValueAndError(d, n));
      }
      text += "\n";
    }
    nlohmann::json derived = nlohmann::json::array();
    for (int k = 1; k <= e.DomainCount; ++k) {
      // The text skips domains without derived values, but the JSON has one entry per domain, each
      // tagged with its index.
      const std::string line = DerivedLine(project.vreca.settings, e, k);
      if (!line.empty()) text += fmt::format("  derived, domain {} {}: {}\n", k, TypeKeyword(e.Domains[k].type), line);
      nlohmann::json d = DerivedJson(project.vreca.settings, e, k);
      d["domain"] = k;
      derived.push_back(d);
    }
    if (o.json) {
      exps.push_back({{"index", i},
                      {"files", SpectrumFiles(e)},
                      {"fitness", e.Fitness},
                      {"errors_valid", ok},
                      {"second_pass", ws->second_pass},
                      {"parameters", params},
                      {"correlations", corr},
                      {"derived", derived}});
    } else {
      // Text is printed per experiment as soon as it is analysed; JSON waits for all.
      std::cout << text;
    }
  }
  if (o.json) std::cout << nlohmann::json{{"experiments", exps}}.dump(1) << "\n";
}

// korvel save
struct SaveOptions {
  std::string project;
  std::string out;
  bool sort = false;
  bool no_sort = false;
};

void RunSave(const SaveOptions& o) {
  auto session = Open(o.project, o.sort);
  // A false return from SaveProject means the project had no domain; the progress line is ended
  // only on success.
  if (!SaveProject(*session, o.out, {}, ShowSaveProgress)) throw std::runtime_error("nothing to save: no domain");
  EndProgressLine();
  const Project& project = session->project;
  int valid = 0;
  // Counts experiments whose error calculation succeeded during the save.
  for (int i = 1; i <= project.ExperimentCount; ++i) valid += project.Experiment(i).ErrorsValid ? 1 : 0;
  std::cout << fmt::format("saved {}: {} experiment{}, error calculation successful for {}; result files in {}\n",
                           o.out, project.ExperimentCount, project.ExperimentCount == 1 ? "" : "s", valid,
                           ResultsFolder(o.out));
}

}  // namespace

void AddFitCommands(CLI::App& app) {
  {
    auto o = std::make_shared<FitOptions>();
    CLI::App* cmd = app.add_subcommand(
        "fit",
        "Open a project, fit the switched-on parameters of the chosen experiments with the local "
        "optimization (downhill simplex), run the error analysis and print the parameters with errors.");
    cmd->add_option("PROJECT", o->project, "the .mtp project file")->required()->check(CLI::ExistingFile);
    // The parser checks against kMaxExperiments; the actual count is checked after opening.
    auto* one = cmd->add_option("--experiment", o->experiment,
                                "fit only experiment N (N-th in the file; with --sort, N-th best)")
        ->check(CLI::Range(1, kMaxExperiments));
    // --all and --experiment cannot be given together.
    cmd->add_flag("--all", o->all, "fit every experiment (the default)")->excludes(one);
    AddOrderFlags(cmd, o->sort, o->no_sort);
    cmd->add_option("--save", o->save,
                    "save as the wizard does: error analysis, the .mtp file, and the result files in the folder "
                    "<project>_results beside it");
    cmd->add_flag("--json", o->json, "print the JSON of korvel open with errors instead of the text");
    cmd->add_option("--jobs", o->jobs, "fit on N threads (default: the number of cores); the result is the same")
        ->check(CLI::Range(1, 256));
    cmd->callback([o] { RunFit(*o); });
  }
  {
    auto o = std::make_shared<ErrorsOptions>();
    CLI::App* cmd = app.add_subcommand(
        "errors", "Open a project and run the error analysis alone: errors, correlations, inversion result.");
    cmd->add_option("PROJECT", o->project, "the .mtp project file")->required()->check(CLI::ExistingFile);
    cmd->add_option("--experiment", o->experiment,
                    "analyse only experiment N (N-th in the file; with --sort, N-th best; default: all)")
        ->check(CLI::Range(1, kMaxExperiments));
    AddOrderFlags(cmd, o->sort, o->no_sort);
    cmd->add_flag("--json", o->json, "print one JSON object instead of the text");
    cmd->callback([o] { RunErrors(*o); });
  }
  {
    auto o = std::make_shared<SaveOptions>();
    CLI::App* cmd = app.add_subcommand(
        "save",
        "Open a project and save it as the wizard does: error analysis of every experiment, the .mtp "
        "file, then the result files of all experiments in the folder <OUT>_results beside it.");
    cmd->add_option("PROJECT", o->project, "the .mtp project file")->required()->check(CLI::ExistingFile);
    cmd->add_option("OUT", o->out, "the .mtp file to write")->required();
    AddOrderFlags(cmd, o->sort, o->no_sort);
    cmd->callback([o] { RunSave(*o); });
  }
}

}  // namespace korvel::cli
