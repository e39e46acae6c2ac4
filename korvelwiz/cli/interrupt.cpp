#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace korvel::cli {
namespace {

std::atomic<bool> stop_requested{false};

extern "C" void OnInterrupt(int) {
  stop_requested = true;
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

void CatchInterrupt() { std::signal(SIGINT, OnInterrupt); }

bool StopRequested() { return stop_requested; }

int DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace korvel::cli
