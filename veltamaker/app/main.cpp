// veltamaker: condensation analysis of HEO run sets. Without --batch the
// analysis window opens (and loads RUNFILE.pop when one is named); with
// --batch the same pipeline runs without a window and writes the report,
// the statistics files and the pictures beside the run files.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "batch.h"

#ifdef VELTA_WITH_WINDOW
#include <QApplication>
#include <QTimer>

#include "analysis_window.h"
#include "batch_pictures.h"
#endif

#ifdef VELTA_WITH_WINDOW
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace
#endif

int main(int argc, char** argv) {
  CLI::App cli{"Condensation analysis of HEO run sets (VELTA)"};
  velta::app::BatchOptions options;
  std::string open_file;
  cli.add_option("RUNFILE", open_file, "Population file whose run set the window loads at start")
      ->check(CLI::ExistingFile);
  cli.add_option("--batch", options.run_file, "Analyse the run set of this population file without a window")
      ->check(CLI::ExistingFile);
  cli.add_option("--ini", options.ini_path, "Settings file to read instead of VeltaMaker.ini");
  cli.add_flag("--json", options.json, "Print one JSON object instead of the report");
  cli.add_flag("--no-wc", options.no_wc, "Skip the weight correction");
  cli.add_option("--engine", options.engine, "The korvelBBW engine of the weight correction (remembered)")
      ->check(CLI::ExistingFile);
  cli.add_option("--wc-timeout", options.wc_timeout, "Seconds to wait for the weight correction")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  int picture_size = 600;
  cli.add_option("--picture-size", picture_size, "Width and height in pixels of the --batch pictures")
      ->check(CLI::Range(100, 4000))
      ->capture_default_str();
  // Qt's own options (-platform, -style ...) are left to the window.
  cli.allow_extras();
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help exits with 0; every argument error with 2.
    return cli.exit(e) == 0 ? 0 : 2;
  }

  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string program_dir = ec ? std::string() : exe.parent_path().string();

#ifdef VELTA_WITH_WINDOW
  if (!options.run_file.empty()) {
    // Pictures are drawn without a display, also on a cluster node.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error carries the run's notes and errors; the platform's
    // remarks about drawing without a screen are not for the user.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << "\n";
    });
    QApplication app(argc, argv);
    return velta::app::RunBatch(options, program_dir, std::cout, std::cerr,
                                [picture_size](const velta::Session& s, int plotting, bool after_wc) {
                                  return velta::app::WriteBatchPictures(s, plotting, after_wc, picture_size);
                                });
  }
  QApplication app(argc, argv);
  const std::string ini_path = options.ini_path.empty()
                                   ? velta::SettingsFilePath(program_dir, Env("XDG_CONFIG_HOME"), Env("HOME"))
                                   : options.ini_path;
  velta::app::AnalysisWindow window(ini_path, program_dir);
  window.show();
  if (!open_file.empty())
    QTimer::singleShot(0, &window, [&window, &open_file] { window.Load(QString::fromStdString(open_file)); });
  return app.exec();
#else
  if (options.run_file.empty()) {
    std::cerr << "veltamaker: the analysis window is not part of this build; use --batch RUNFILE.pop\n";
    return 2;
  }
  return velta::app::RunBatch(options, program_dir, std::cout, std::cerr);
#endif
}
