// korvel set: change parameter values, switches and limits of a project by
// name, without a text editor; the same options serve `korvel new`.
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "commands.h"
#include "project/mtp_reader.h"
#include "project/mtp_writer.h"
#include "project/parameter_edit.h"

namespace korvel::cli {

// with_experiments is false for `new`, which gets only the domain and value options.
void AddParameterOptions(CLI::App* cmd, ParameterOptions& o, bool with_experiments) {
  if (with_experiments) {
    auto* one = cmd->add_option("--experiment", o.experiment, "change only experiment N (in file order)")
                    ->check(CLI::PositiveNumber);
    // --all and --experiment exclude each other; --all only restates the default.
    cmd->add_flag("--all", o.all, "change every experiment (the default)")->excludes(one);
  }
  cmd->add_option("--domain", o.domain, "change only component K (1..5); needed for the weight d")
      ->check(CLI::Range(1, 5));
  // Each option takes one argument (repeat it for more), so that it never
  // swallows the NAME=VALUE arguments after it.
  auto one_each = [](CLI::Option* opt) {
    // TakeAll keeps every repetition, and one argument per occurrence stops an option from taking
    // the positional NAME=VALUE arguments after it.
    opt->expected(1)->allow_extra_args(false)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  };
  one_each(cmd->add_option("--set", o.values,
                           "NAME=VALUE: a start value (names as in the parameter table: tc, W, pa, S, Wex, ...)"));
  one_each(cmd->add_option("--vary", o.vary, "parameters the optimizers vary, comma separated")->delimiter(','));
  one_each(cmd->add_option("--fix", o.fix, "parameters the optimizers keep fixed, comma separated")->delimiter(','));
  one_each(cmd->add_option("--limits", o.limits,
                           "NAME=LOW:HIGH: the limits of a parameter for the types of the chosen components"));
}

// o.all is not read here: an experiment of 0 leaves the experiments list empty, which is the same
// choice as --all. The Parse* calls throw for malformed text.
ParameterEdit MakeParameterEdit(const ParameterOptions& o) {
  ParameterEdit edit;
  if (o.experiment > 0) edit.experiments.push_back(o.experiment);
  edit.domain = o.domain;
  for (const std::string& v : o.values) edit.values.push_back(ParseValueAssignment(v));
  edit.vary = o.vary;
  edit.fix = o.fix;
  for (const std::string& l : o.limits) edit.limits.push_back(ParseLimitsAssignment(l));
  return edit;
}

namespace {

struct SetOptions {
  std::string project;
  std::string save;
  std::vector<std::string> assignments;  // NAME=VALUE given without --set
  ParameterOptions parameters;
};

// A project that declares copies holds them in memory after reading; they
// are written as one block each again with the declaration, as long as the
// edit left every copy equal to the first of its set.
bool CopiesStillEqual(const Project& p, int copies) {
  // The experiments must split evenly into sets of `copies`: with 6 experiments and 3 copies,
  // experiment 1 is compared with 2 and 3, and experiment 4 with 5 and 6.
  if (copies < 2 || p.ExperimentCount % copies != 0) return false;
  for (int first = 1; first <= p.ExperimentCount; first += copies)
    for (int c = 1; c < copies; ++c) {
      const Tspcmf& a = p.Experiment(first);
      const Tspcmf& b = p.Experiment(first + c);
      if (a.DomainCount != b.DomainCount) return false;
      for (int k = 1; k <= a.DomainCount; ++k)
        if (a.Domains[k].Values != b.Domains[k].Values || !(a.Domains[k].Switches == b.Domains[k].Switches))
          return false;
    }
  return true;
}

void RunSet(const SetOptions& o) {
  // Positional assignments are placed before the --set values in one list.
  ParameterOptions all = o.parameters;
  all.values.insert(all.values.begin(), o.assignments.begin(), o.assignments.end());
  const ParameterEdit edit = MakeParameterEdit(all);
  // Refused before the project is read, so nothing is written when there is nothing to change.
  if (EmptyEdit(edit)) throw std::invalid_argument("nothing to change: give NAME=VALUE, --vary, --fix or --limits");
  auto project = std::make_unique<Project>();
  ReadProjectFile(*project, o.project);
  // The declared copy count is taken before the edit, since the edit may make the copies differ.
  const int copies = project->CopiesPending;
  for (const std::string& line : ApplyParameterEdit(*project, edit)) std::cerr << "  " << line << "\n";

  SelectAllForSave(*project);
  // With equal copies, only the first of each set is selected (copies = 3 selects experiments 1,
  // 4, 7), and the declaration brings back the rest. Otherwise SelectAllForSave leaves every
  // experiment selected.
  if (copies >= 2) {
    if (CopiesStillEqual(*project, copies)) {
      for (int i = 1; i <= project->ExperimentCount; ++i)
        project->Experiment(i).SaveSelected = (i - 1) % copies == 0;
      project->WriteCopiesLine = true;
    } else {
      std::cerr << "  the copies now differ: all " << project->ExperimentCount
                << " experiments are written as separate blocks\n";
    }
  }
  // Without --save, the project is written over its own file.
  const std::string out = o.save.empty() ? o.project : o.save;
  WriteProject(*project, out);
  std::cerr << "wrote " << out << "\n";
}

}  // namespace

void AddSetCommand(CLI::App& app) {
  auto o = std::make_shared<SetOptions>();
  CLI::App* cmd = app.add_subcommand(
      "set",
      "Change start values, optimization switches and limits of a project by parameter name "
      "(korvel set P.mtp tc=1.5 pa=1.1 --vary pa --limits pa=0.85:1.25), then write it back.");
  cmd->add_option("PROJECT", o->project, "the .mtp project")->required()->check(CLI::ExistingFile);
  cmd->add_option("ASSIGNMENTS", o->assignments, "NAME=VALUE start values");
  AddParameterOptions(cmd, o->parameters, true);
  cmd->add_option("--save", o->save, "write the changed project here instead of over PROJECT");
  cmd->callback([o] { RunSet(*o); });
}

}  // namespace korvel::cli
