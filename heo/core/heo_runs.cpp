/*
 * Runs the algorithm for many experiments on threads and brings results back to the project.
 * Threads claim units (task, run) from one atomic counter. One stop flag ends both new claims and
 * running runs, and one mutex serialises progress calls, outcome updates and file writes.
 * TasksFromProject prepares inputs first and TakeBest writes an outcome back last.
 */
#include "heo_runs.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "session/run_on_threads.h"

namespace heo {

std::vector<std::pair<std::string, int>> PlannedRunFiles(const std::vector<HeoTask>& tasks, int runs) {
  std::vector<std::pair<std::string, int>> planned;
  for (const HeoTask& t : tasks) planned.emplace_back(t.folder, runs);
  return planned;
}

std::vector<TaskOutcome> RunTasks(const std::vector<HeoTask>& tasks, int runs, int jobs, std::uint64_t seed,
                                  const RunsProgress& progress) {
  std::vector<TaskOutcome> outcomes(tasks.size());
  CheckRunFileRoom(PlannedRunFiles(tasks, runs));
  // Example: 3 tasks with 2 runs give 6 units, so jobs 8 is cut to 6 threads. Zero units still
  // give one thread, which claims nothing.
  const std::size_t units = tasks.size() * static_cast<std::size_t>(std::max(0, runs));
  const int threads = static_cast<int>(std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1, jobs)), 1,
                                                               std::max<std::size_t>(1, units)));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;  // progress, outcomes and files

  auto worker = [&] {
    for (std::size_t u = next++; u < units && !stop; u = next++) {
      // Runs of one task are adjacent: with 2 runs, unit 3 is run 2 of task index 1. The division
      // only happens for u < units, which implies runs > 0.
      const std::size_t t = u / static_cast<std::size_t>(runs);
      const int run = static_cast<int>(u % static_cast<std::size_t>(runs)) + 1;
      const HeoTask& task = tasks[t];
      const HeoProgress step = [&](int generation, double best) {
        // This is checked before progress, so once one run refuses, every other run stops at its
        // next generation without calling progress again.
        if (stop) return false;
        if (!progress) return true;
        const std::lock_guard<std::mutex> hold(lock);
        if (!progress(task.experiment, run, generation, best)) stop = true;
        return !stop;
      };
      HeoRunResult r = RunExperimentHeo(task.input, task.settings, RunSeed(seed, task.experiment, run), step);
      if (r.stopped || r.population.empty()) continue;
      // The text is built outside the lock. Only the write and the outcome update are serialised,
      // which numbers files in finishing order.
      const std::string text = PopulationText(task.input.work, r.population);
      const std::lock_guard<std::mutex> hold(lock);
      TaskOutcome& out = outcomes[t];
      out.files.push_back(WriteRunFile(task.folder, text));
      out.evaluations += r.evaluations;
      ++out.runs_done;
      // A later run replaces the best only when strictly better, so a tie keeps the earlier
      // finisher.
      if (!out.found || r.population.front().fitness < out.best.fitness) {
        out.best = r.population.front();
        out.found = true;
      }
    }
  };

  korvel::RunOnThreads(threads, worker, stop);
  return outcomes;
}

std::vector<HeoTask> TasksFromProject(korvel::Project& project, const std::vector<int>& chosen,
                                      const HeoSettings& settings) {
  std::vector<HeoTask> tasks;
  auto buf = korvel::MakeSimBuffers();
  korvel::Tvrecica work;
  for (int i : chosen) {
    // One buffer set and work object serve all experiments. Each task copies work, plus the
    // spectra into a shared copy, before the next show overwrites them.
    korvel::ShowExperiment(project, i, *buf, work);
    HeoTask task;
    task.experiment = i;
    task.input.work = work;
    task.input.spectra = CopySpectra(*buf);
    task.folder = PopulationFolder(project.ProjectDir, work.exp);
    task.settings = settings;
    tasks.push_back(std::move(task));
  }
  return tasks;
}

float TakeBest(korvel::Project& project, const HeoTask& task, const TaskOutcome& outcome) {
  korvel::Tspcmf& exp = project.Experiment(task.experiment);
  if (!outcome.found) return exp.Fitness;
  auto buf = korvel::MakeSimBuffers();
  static_cast<korvel::LoadedSpectra&>(*buf) = *task.input.spectra;
  korvel::Tvrecica work = task.input.work;
  const float f = ApplySolution(work, outcome.best.x, *buf);
  // Runs without elitism may end above their start; the project keeps the
  // better of the two.
  if (!(f < task.input.work.exp.Fitness)) return exp.Fitness;
  work.exp.ErrorsValid = false;
  exp = work.exp;
  return f;
}

}  // namespace heo
