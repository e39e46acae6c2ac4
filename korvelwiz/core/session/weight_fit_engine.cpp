/*
 * Runs the weight fit without a window. The result name is derived first, then the project is
 * opened in file order, every experiment is fitted in turn, and the project is saved under the
 * result name. Diagnostics are redirected beside the result only after opening, so a singular
 * matrix met while opening is reported beside the input project.
 */
#include "session/weight_fit_engine.h"

#include <cctype>

#include "project/mtp_writer.h"
#include "session/experiment_fit.h"
#include "session/gauss_diagnostic.h"
#include "session/result_file_guard.h"
#include "session/session.h"

namespace korvel {
namespace {

bool EndsWithMtp(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  // Lowering through unsigned char keeps tolower defined for bytes above 127, and lets ".MTP" and
  // ".Mtp" match.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mtp";
}

}  // namespace

std::string BbwResultPath(const std::string& project, const std::string& number) {
  if (!EndsWithMtp(project)) throw BbwUsageError("the project file '" + project + "' does not end in .mtp");
  return project.substr(0, project.size() - 4) + number + ".mtp";
}

BbwOutcome RunWeightFit(const BbwArguments& args, BbwProgressFn progress, void* user) {
  BbwOutcome out;
  // The name is derived before anything is read, so a name without .mtp fails at once.
  out.result_path = BbwResultPath(args.project, args.number);
  auto session = MakeSession();
  // Keep the file order: the caller reads the result's first experiment.
  OpenProject(*session, args.project, /*sort=*/false);
  Project& project = session->project;
  out.experiments = project.ExperimentCount;
  // A singular matrix met while fitting is reported beside the result.
  session->buffers->diagnostics = DiagnosticBeside(out.result_path);
  auto ws = MakeErrorWorkspace();
  BbwProgress p;
  p.experiments = project.ExperimentCount;
  const SimplexProgress step = [&](int steps, double best) {
    p.steps = steps;
    p.best = best;
    if (progress) progress(p, user);
    // Always true: progress is reported, but the fit is never stopped from here.
    return true;
  };
  for (int i = 1; i <= project.ExperimentCount; ++i) {
    p.experiment = i;
    const ExperimentFitOutcome o = FitExperiment(*session, i, args.runs, *ws, step);
    // Only experiment 1's fitness before and after the fit is reported.
    if (i == 1) {
      out.start_fitness = o.start_fitness;
      out.fitness = o.fitness;
    }
  }
  SelectAllForSave(project);
  SaveProjectFile(project, out.result_path);
  return out;
}

}  // namespace korvel
