/*
 * Drives the Master's whole exchange over the link, in a fixed order. It listens for the reply
 * connection, connects the request socket, accepts the link's reply connection and waits for ack
 * '2'. It then fetches each experiment with its spectra, turns them into tasks with run folders,
 * and hands the tasks to the RunAll callback. After that it opens the parameters connection, waits
 * for ack '4', and sends each best solution that improves on the start, waiting for ack '5' after
 * each. One ReplyReader over the reply socket serves every stage, so every ack and message is read
 * from it in this sequence.
 */
#include "master.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <memory>
#include <ostream>

#include "engine/simulate.h"
#include "link_client.h"
#include "remote_messages.h"

namespace heo::app {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Sends "Nbb=" with the worker count once. For each experiment it reads the parameters message,
// then asks "Spcbb" four times per spectrum and reads a spectra message after each; an experiment
// with 2 spectra takes 8 messages, numbered 1 to 8. "Next" moves on until the message marked last.
std::vector<Fetched> FetchExperiments(const Socket& request, ReplyReader& replies, int workers,
                                      const MasterOptions& o, std::ostream& log) {
  const milliseconds timeout = seconds(o.timeout_s);
  std::vector<Fetched> fetched;
  SendAll(request, fmt::format("Nbb={}", workers));
  for (;;) {
    const std::string message = replies.Next(timeout);
    const ParametersParse p = ParseParametersMessage(message, true);
    // Anything but a complete parse ends the exchange, and the error quotes the first 16
    // characters of the message.
    if (p.status != MessageStatus::kComplete)
      throw LinkError(fmt::format("the parameters message \"{}...\" cannot be read: {}", message.substr(0, 16),
                                  p.problem.empty() ? "it is incomplete" : p.problem));
    Fetched f;
    f.index = p.experiment.index;
    f.input.work = p.experiment.work;
    // Every spectra message of this experiment adds to the same LoadedSpectra, which the task
    // later shares through input.spectra.
    auto spectra = std::make_shared<korvel::LoadedSpectra>();
    const int count = 4 * f.input.work.exp.SpectrumCount;
    for (int m = 1; m <= count; ++m) {
      SendAll(request, "Spcbb");
      const std::string reply = replies.Next(timeout);
      const SpectraParse s = ParseSpectraMessage(reply, true, *spectra);
      if (s.status != MessageStatus::kComplete)
        throw LinkError(fmt::format("spectra message {} of experiment {} cannot be read: {}", m, f.index,
                                    s.problem.empty() ? "it is incomplete" : s.problem));
      // Each reply must carry this experiment's index and the running number m, so a skipped or
      // repeated message is refused rather than stored under the wrong spectrum.
      if (s.index != f.index || s.number != m)
        throw LinkError(fmt::format("expected spectra message {} of experiment {}, got {} of {}", m, f.index,
                                    s.number, s.index));
    }
    // Built only from the received messages and spectra, before it is stored.
    PrepareReceivedExperiment(f.input.work, *spectra);
    f.input.spectra = spectra;
    log << fmt::format("fetched experiment {}: {} spectr{}, {} domain{}", f.index, f.input.work.exp.SpectrumCount,
                       f.input.work.exp.SpectrumCount == 1 ? "um" : "a", f.input.work.exp.DomainCount,
                       f.input.work.exp.DomainCount == 1 ? "" : "s")
        << std::endl;
    // Read from p before f is moved into the list; a last experiment skips the "Next" request.
    const bool last = p.experiment.last;
    fetched.push_back(std::move(f));
    if (last) break;
    SendAll(request, "Next");
  }
  return fetched;
}

}  // namespace

// One task per fetched experiment, in fetch order, so the outcomes RunAll returns line up with the
// tasks by index.
std::vector<HeoTask> MakeTasks(const std::vector<Fetched>& fetched, const MasterOptions& o) {
  std::vector<HeoTask> tasks;
  for (const Fetched& f : fetched) {
    HeoTask t;
    t.experiment = f.index;
    t.input = f.input;
    t.folder = PopulationFolder(o.out, f.input.work.exp);
    t.settings = SettingsFromProject(f.input.work.settings, o.generations, o.operators);
    tasks.push_back(std::move(t));
  }
  return tasks;
}

int RunMaster(const MasterOptions& o, int workers, const RunAll& run_all, std::ostream& log,
              const std::function<bool()>& stop_requested) {
  const milliseconds timeout = seconds(o.timeout_s);
  // The link opens its reply connection to us when we connect: listen first.
  const Socket listener = Listen(o.reply_port);
  const Socket request = Connect(o.host, o.request_port);
  // The link opens the reply connection in answer to the request connection, so the accept has to
  // follow the connect.
  const Socket reply = Accept(listener, timeout);
  SocketSource source(reply);
  ReplyReader replies(source, o.idle_ms);
  replies.WaitAck('2', timeout);
  log << fmt::format("connected to {} port {}; replies on port {}", o.host, o.request_port, o.reply_port)
      << std::endl;

  const std::vector<Fetched> fetched = FetchExperiments(request, replies, workers, o, log);
  const std::vector<HeoTask> tasks = MakeTasks(fetched, o);
  // Refused before hours of runs whose files would find no number.
  CheckRunFileRoom(PlannedRunFiles(tasks, o.runs));

  // Progress goes out only when stderr is a terminal. The '\r' rewrites the same line each time.
  const bool interactive = ::isatty(STDERR_FILENO) != 0;
  // Starting one second in the past lets the first progress call print at once.
  auto shown = std::chrono::steady_clock::now() - seconds(1);
  const std::vector<TaskOutcome> outcomes =
      run_all(tasks, o.runs, o.seed, [&](int experiment, int run, int generation, double best) {
        // A progress line on a terminal, at most five times a second.
        const auto now = std::chrono::steady_clock::now();
        if (interactive && now - shown >= milliseconds(200)) {
          shown = now;
          std::fprintf(stderr, "\rheo: experiment %d  run %d/%d  generation %d  best chi2 %.4f   ", experiment, run,
                       o.runs, generation, best);
          std::fflush(stderr);
        }
        // Returning false asks the runner to stop handing out runs once Ctrl-C or SIGTERM has set
        // the flag.
        return !stop_requested();
      });

  // Ends the line that the '\r' progress output kept rewriting.
  if (interactive) std::fputc('\n', stderr);
  // The parameters connection is opened only after all the runs, and the link confirms it with ack
  // '4'.
  const Socket sender = Connect(o.host, o.parameters_port);
  replies.WaitAck('4', timeout);
  // One set of simulation buffers is reused for every task; the task's spectra are copied into its
  // LoadedSpectra part before each simulation.
  auto buf = korvel::MakeSimBuffers();
  int settled = 0;  // delivered, or no better than the start
  for (std::size_t t = 0; t < tasks.size(); ++t) {
    const TaskOutcome& out = outcomes[t];
    if (!out.found) {
      log << fmt::format("experiment {}: no run finished, nothing delivered", tasks[t].experiment) << std::endl;
      continue;
    }
    static_cast<korvel::LoadedSpectra&>(*buf) = *tasks[t].input.spectra;
    korvel::Tvrecica work = tasks[t].input.work;
    // f is the chi-square of the best individual applied to a copy of the received work.
    const float f = ApplySolution(work, out.best.x, *buf);
    // The start as received, simulated the same way: a result no better
    // (possible without elitism) is not worth sending.
    korvel::Tvrecica start = tasks[t].input.work;
    korvel::ParamVec v{};
    korvel::CollectParamVector(start.exp, v);
    const float f0 = korvel::SimulateExperiment(start, v, *buf);
    // Written as !(f < f0), so a NaN chi-square also counts as no improvement and is not sent.
    if (!(f < f0)) {
      log << fmt::format("experiment {}: no run improved on the start (chi2 {:.4f}), nothing delivered",
                         tasks[t].experiment, f0)
          << std::endl;
      // An experiment whose best is no better than its start still counts as settled, so it does
      // not turn the exit status into 1.
      ++settled;
      continue;
    }
    SendAll(sender, OptimizedParametersMessage(work, tasks[t].experiment));
    // Each delivery waits for ack '5' before the next is sent.
    replies.WaitAck('5', timeout);
    ++settled;
    log << fmt::format("delivered experiment {}: chi2 {:.4f} after {} runs; run files in {}", tasks[t].experiment, f,
                       out.runs_done, tasks[t].folder)
        << std::endl;
  }
  // Checked first, so a stopped run returns 130 even when everything finished was delivered.
  if (stop_requested()) return 130;
  // Only an experiment with no finished run leaves settled short; with 3 tasks and one such
  // experiment, settled is 2 and the status is 1.
  return settled == static_cast<int>(tasks.size()) ? 0 : 1;
}

}  // namespace heo::app
