/*
 * Starts the engine with posix_spawn, its standard input from /dev/null and its output and errors
 * in a truncated log. Its end is learned by non-blocking waitpid. Once known, the exit status is
 * cached in status_, so later ExitStatus and Stop calls return it without waiting again. Stop
 * escalates from SIGTERM to SIGKILL.
 */
#include "spawn/spawn_engine.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "velta_error.h"

extern char** environ;

namespace velta {
namespace {

// A normal exit gives its code and a signal death gives 128 plus the signal number (SIGKILL gives
// 137); anything else gives -1.
int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

SpawnEngine::~SpawnEngine() {
  // A last non-blocking wait reaps an engine that has already ended.
  if (pid_ > 0 && !status_) ExitStatus();
}

void SpawnEngine::Start(const std::vector<std::string>& argv, const std::string& log_path) {
  if (argv.empty()) throw VeltaError("No engine to start");
  Stop();
  std::vector<char*> args;
  // The pointers point into argv's strings, which outlive the spawn; the array must end in
  // nullptr.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  // With posix_spawn rather than posix_spawnp, args[0] is taken as a path and is not searched in
  // PATH.
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw VeltaError("Cannot start " + argv[0] + ": " + std::strerror(rc));
  pid_ = pid;
  status_.reset();
}

std::optional<int> SpawnEngine::ExitStatus() {
  // Returns the cached status, or nullopt before any start, without calling waitpid.
  if (pid_ <= 0 || status_) return status_;
  int wait_status = 0;
  const pid_t done = ::waitpid(static_cast<pid_t>(pid_), &wait_status, WNOHANG);
  if (done == static_cast<pid_t>(pid_)) status_ = StatusOf(wait_status);
  else if (done < 0 && errno == ECHILD) status_ = -1;  // reaped elsewhere
  return status_;
}

void SpawnEngine::Stop() {
  if (pid_ <= 0 || ExitStatus()) return;
  ::kill(static_cast<pid_t>(pid_), SIGTERM);
  // Polls up to 20 times at 100 ms, two seconds in all, before sending SIGKILL.
  for (int i = 0; i < 20 && !ExitStatus(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!ExitStatus()) {
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    int wait_status = 0;
    // This blocking wait reaps the killed engine and records its status.
    if (::waitpid(static_cast<pid_t>(pid_), &wait_status, 0) == static_cast<pid_t>(pid_))
      status_ = StatusOf(wait_status);
  }
}

}  // namespace velta
