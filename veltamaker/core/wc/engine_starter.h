#pragma once
// How the weight correction starts the outside engine and learns that it
// has ended. The core never starts processes itself: the batch front end
// starts the engine with posix_spawn, the window with QProcess, and tests
// with a stand-in. Start must not wait for the engine.
#include <optional>
#include <string>
#include <vector>

namespace velta {

class EngineStarter {
 public:
  virtual ~EngineStarter() = default;

  // Starts argv[0] with the arguments argv[1..]; its standard output and
  // error go to `log_path` (replaced), its input is empty. Throws
  // VeltaError when the program cannot be started. A starter runs one
  // engine at a time: starting again stops the one before.
  virtual void Start(const std::vector<std::string>& argv, const std::string& log_path) = 0;

  // Without blocking: the exit status once the engine has ended (128 +
  // signal when a signal ended it, -1 when it crashed or its status is
  // unknown), nothing while it runs or before Start.
  virtual std::optional<int> ExitStatus() = 0;

  // Ends a running engine and waits until it has gone.
  virtual void Stop() = 0;
};

}  // namespace velta
