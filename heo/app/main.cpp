// korvel-heo: the remote optimizer of the optimization link. Without
// mpirun it runs as one process with threads; under mpirun rank 0 is the
// Master that speaks the link and ranks 1..N-1 are the workers ("BB").
#include <CLI/CLI.hpp>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <thread>

#include "common/run_files.h"
#include "link_client.h"
#include "master.h"
#include "mpi_runs.h"

namespace {

// Written from the signal handler and read through the stop callback during the runs; being
// atomic, it can be read safely from threads other than the one that took the signal.
std::atomic<bool> stop_requested{false};

// Ctrl-C or SIGTERM: stop handing out runs, deliver what is finished.
extern "C" void OnInterrupt(int) {
  // Only sets the flag, so the runs stop being handed out and the finished ones are still
  // delivered. Restoring the default actions means a second Ctrl-C or SIGTERM ends the process at
  // once.
  stop_requested = true;
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

// "A,B,C": request, optimized-parameters and reply ports.
bool ParsePorts(const std::string& text, heo::app::MasterOptions& o) {
  int p[3];
  char tail = 0;
  // The trailing %c catches text after the third number. "1,2,3" gives 3 and is accepted, "1,2,3x"
  // gives 4 and "1,2" gives 2, and both of those are refused.
  if (std::sscanf(text.c_str(), "%d,%d,%d%c", &p[0], &p[1], &p[2], &tail) != 3) return false;
  // All three ports must be valid before any is stored, so a refusal leaves the defaults
  // untouched.
  for (int v : p)
    if (v < 1 || v > 65535) return false;
  o.request_port = p[0];
  o.parameters_port = p[1];
  o.reply_port = p[2];
  return true;
}

// Any text other than the three named values maps to kDefault; the --polarity, --tc-d and --w-d
// checks allow only "default" besides those three.
heo::OperatorChoice Choice(const std::string& text) {
  if (text == "on") return heo::OperatorChoice::kOn;
  if (text == "off") return heo::OperatorChoice::kOff;
  if (text == "project") return heo::OperatorChoice::kProject;
  return heo::OperatorChoice::kDefault;
}

}  // namespace

int main(int argc, char** argv) {
  // The "C" locale keeps the decimal point a '.' in the printed and parsed numbers, whatever the
  // user's locale is.
  std::setlocale(LC_ALL, "C");
  // Built before the command line is parsed, so every rank starts MPI with the same arguments and
  // knows its rank when deciding who reports errors.
  heo::app::MpiWorld mpi(argc, argv);

  CLI::App cli{
      "korvel-heo - the remote optimizer of the optimization link: fetches every experiment of the wizard\n"
      "or of korvel serve, runs the hybrid evolutionary algorithm on it, writes the population files under\n"
      "OUT/<stem>_POP/ and delivers each experiment's best parameters. Under mpirun rank 0 speaks the link\n"
      "and the other ranks run the runs.",
      "korvel-heo"};
  heo::app::MasterOptions o;
  std::string ports, polarity = "default", tc_d = "default", w_d = "default";
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the count is unknown; one thread is used then.
  int jobs = cores == 0 ? 1 : static_cast<int>(cores);
  unsigned long long seed = 1;
  cli.add_option("--master", o.host, "host of the link (the wizard's or korvel serve's)")->required();
  cli.add_option("--ports", ports, "A,B,C: request, optimized-parameters and reply ports (default 53934,53935,53939)");
  cli.add_option("--runs", o.runs, "runs per experiment (each writes a run file; at most 200 in a folder)")
      ->check(CLI::Range(1, common::kMaxRunFiles))
      ->capture_default_str();
  cli.add_option("--generations", o.generations,
                 "generations per run (default " + std::to_string(heo::kDefaultGenerations) + ")")
      ->check(CLI::Range(1, 100000));
  cli.add_option("--out", o.out, "folder of the run folders <stem>_POP")->capture_default_str();
  cli.add_option("--jobs", jobs, "threads without mpirun (default: the number of cores)")->check(CLI::Range(1, 256));
  cli.add_option("--seed", seed, "seed of the runs")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // CLI11 takes an empty string from the validator as acceptance and any other text as
            // the error message.
            return heo::ParseSeed(text) ? std::string()
                                        : "a seed is a whole number from 0 to 18446744073709551615, not " + text;
          },
          "SEED"))
      ->capture_default_str();
  cli.add_option("--timeout", o.timeout_s, "seconds to wait for a connection or a whole reply")
      ->check(CLI::Range(1, 86400))
      ->capture_default_str();
  cli.add_option("--idle-ms", o.idle_ms, "a pause of this many milliseconds ends a reply")
      ->check(CLI::Range(1, 60000))
      ->capture_default_str();
  int fail_worker = 0;
  cli.add_option("--fail-worker", fail_worker, "for tests: the BB worker of this MPI rank fails its first run");
  const auto choice = CLI::IsMember({"default", "project", "on", "off"});
  cli.add_option("--polarity", polarity, "polarity sorter: default, project, on or off")->check(choice);
  cli.add_option("--tc-d", tc_d, "tc-d equilibrator: default, project, on or off")->check(choice);
  cli.add_option("--w-d", w_d, "W-d equilibrator: default, project, on or off")->check(choice);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Every rank parses the same arguments and fails the same way, so only rank 0 prints; the
    // others exit quietly. cli.exit returns 0 for --help, which stays 0, and any real error
    // becomes 2.
    if (mpi.rank() != 0) return 0;  // rank 0 tells the user
    return cli.exit(e) == 0 ? 0 : 2;
  }
  // Leaving --ports out keeps the defaults 53934, 53935 and 53939 from MasterOptions.
  if (!ports.empty() && !ParsePorts(ports, o)) {
    if (mpi.rank() == 0) std::cerr << "korvel-heo: --ports " << ports << ": three ports in 1..65535 are needed\n";
    return 2;
  }
  o.seed = seed;
  // Set before MpiWorker starts, because a worker reads the failing rank once, when its loop
  // begins.
  heo::app::SetFailingWorker(fail_worker);
  o.operators = {Choice(polarity), Choice(tc_d), Choice(w_d)};

  try {
    // Under mpirun every rank above 0 becomes a worker and returns from here, so only the Master
    // installs the signal handlers.
    if (mpi.size() > 1 && mpi.rank() > 0) return heo::app::MpiWorker(mpi);
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    const auto stop = [] { return stop_requested.load(); };
    // With MPI the worker count sent over the link is the number of ranks other than 0, and the
    // runs go through MpiRunAll instead of local threads.
    if (mpi.size() > 1) {
      std::cout << "korvel-heo: Master with " << mpi.size() - 1 << " BB workers" << std::endl;
      const int status = heo::app::RunMaster(
          o, mpi.size() - 1,
          [&](const std::vector<heo::HeoTask>& tasks, int runs, std::uint64_t s, const heo::RunsProgress& progress) {
            return heo::app::MpiRunAll(mpi, tasks, runs, s, progress, std::cout);
          },
          std::cout, stop);
      // Workers stay in their receive loop until they get the stop message, so it is sent before
      // returning and MPI can be finalized.
      heo::app::MpiStopWorkers(mpi);
      return status;
    }
    std::cout << "korvel-heo: Master with " << jobs << " threads" << std::endl;
    return heo::app::RunMaster(
        o, jobs,
        [&](const std::vector<heo::HeoTask>& tasks, int runs, std::uint64_t s, const heo::RunsProgress& progress) {
          // Without MPI, the runs are spread over jobs threads of this process.
          return heo::RunTasks(tasks, runs, jobs, s, progress);
        },
        std::cout, stop);
  } catch (const std::exception& e) {
    std::cerr << "korvel-heo: " << e.what() << "\n";
    // On any failure the workers are also told to stop, or they would wait forever for work.
    if (mpi.size() > 1) heo::app::MpiStopWorkers(mpi);
    return 1;
  }
}
