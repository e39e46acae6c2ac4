#pragma once
// The batch front end's engine starter: posix_spawn without waiting, and
// waitpid(WNOHANG) to learn that the engine has ended.
#include <optional>
#include <string>
#include <vector>

#include "wc/engine_starter.h"

namespace velta {

class SpawnEngine final : public EngineStarter {
 public:
  SpawnEngine() = default;
  ~SpawnEngine() override;  // a running engine is left running; its end is reaped
  SpawnEngine(const SpawnEngine&) = delete;
  SpawnEngine& operator=(const SpawnEngine&) = delete;

  void Start(const std::vector<std::string>& argv, const std::string& log_path) override;
  std::optional<int> ExitStatus() override;
  // SIGTERM, then SIGKILL after 2 s, and reaps the engine.
  void Stop() override;

  bool Started() const { return pid_ > 0; }

 private:
  long pid_ = 0;
  std::optional<int> status_;
};

}  // namespace velta
