#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace korvel::cli {
namespace {

std::atomic<bool> stop_requested{false};

// SIGTERM (a batch system or `kill` ending the job) is taken like Ctrl-C:
// the work stops at its next step and what is finished is kept.
extern "C" void OnInterrupt(int) {
  stop_requested = true;
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

}  // namespace

void CatchInterrupt() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

bool StopRequested() { return stop_requested; }

int DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace korvel::cli
