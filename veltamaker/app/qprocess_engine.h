#pragma once
// The window's engine starter: QProcess started without waiting for the
// engine's end; its end is noticed by the window's event loop, which the
// 1000 ms poll of Timer1 then reads.
#include <QProcess>

#include "wc/engine_starter.h"

namespace velta::app {

class QProcessEngine final : public EngineStarter {
 public:
  QProcessEngine() = default;
  ~QProcessEngine() override;  // closing the window stops an engine still running

  // Waits only until the program has been started (or has failed to start).
  void Start(const std::vector<std::string>& argv, const std::string& log_path) override;
  std::optional<int> ExitStatus() override;
  // terminate, then kill after 2 s.
  void Stop() override;

 private:
  QProcess process_;
  bool started_ = false;
};

}  // namespace velta::app
