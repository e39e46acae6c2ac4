/*
 * Runs the engine as a QProcess with merged output sent to a log file, reports its exit once
 * finished, and stops it on destruction.
 */
#include "qprocess_engine.h"

#include "velta_error.h"

namespace velta::app {

QProcessEngine::~QProcessEngine() { Stop(); }

void QProcessEngine::Start(const std::vector<std::string>& argv, const std::string& log_path) {
  if (argv.empty()) throw VeltaError("No engine to start");
  // Any previous engine is stopped first, so the one process object never runs two.
  Stop();
  QStringList arguments;
  for (std::size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.setStandardInputFile(QProcess::nullDevice());
  // The log is truncated at each start and gets both output channels; the standard input is empty.
  process_.setStandardOutputFile(QString::fromStdString(log_path), QIODevice::Truncate);
  process_.start(QString::fromStdString(argv[0]), arguments);
  if (!process_.waitForStarted(5000)) {
    started_ = false;
    throw VeltaError("Cannot start " + argv[0] + ": " + process_.errorString().toStdString());
  }
  started_ = true;
}

std::optional<int> QProcessEngine::ExitStatus() {
  // nullopt means still running or never started. A crash reports -1; otherwise the exit code is
  // returned.
  if (!started_ || process_.state() != QProcess::NotRunning) return std::nullopt;
  if (process_.exitStatus() == QProcess::CrashExit) return -1;
  return process_.exitCode();
}

void QProcessEngine::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(2000)) {
    process_.kill();
    process_.waitForFinished(2000);
  }
}

}  // namespace velta::app
