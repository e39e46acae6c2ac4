#pragma once
// Subcommands of `korvel`. Each Add* registers its subcommand with its
// options and callback; a callback throws on failure and main turns the
// message into standard error and exit status 1.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "project/parameter_edit.h"

namespace korvel {
struct Project;
}

namespace korvel::cli {

void AddOpenCommand(CLI::App& app);
void AddNewCommand(CLI::App& app);
void AddSynthCommand(CLI::App& app);
void AddInfoCommand(CLI::App& app);
void AddFitCommands(CLI::App& app);
void AddServeCommand(CLI::App& app);
void AddHeoCommand(CLI::App& app);
void AddPrintCommands(CLI::App& app);
void AddExportCommand(CLI::App& app);
void AddSetCommand(CLI::App& app);

// The parameter options of `korvel set` and `korvel new`.
struct ParameterOptions {
  int experiment = 0;  // 0: every experiment
  bool all = false;
  int domain = 0;      // 0: every component with the parameter
  std::vector<std::string> values, vary, fix, limits;
};
void AddParameterOptions(CLI::App* cmd, ParameterOptions& o, bool with_experiments);
// Throws std::invalid_argument for a malformed NAME=VALUE or NAME=LOW:HIGH.
ParameterEdit MakeParameterEdit(const ParameterOptions& o);

// A program installed beside korvel (the Qt front ends korvel-serve and
// korvel-print, which the subcommands hand their arguments to).
std::filesystem::path ProgramBesideKorvel(const std::string& name);

// A reader's message that asks for the spectrum column, with the option
// that gives it.
inline std::string WithColumnHint(std::string message) {
  if (message.find("choose the column of the spectrum") != std::string::npos) message += "; give it with --column";
  return message;
}

// Throws when saving the project to `path` will be refused (a spectral file
// of the project or a file read with one, a folder, link, device, pipe or
// write-protected file), so that a command refuses before its long work.
void CheckSaveTarget(const Project& project, const std::string& path);

// Validates a --seed option: a whole number from 0 to `largest`, refusing
// what the conversion would wrap or saturate (-1, 2^64, 1e23).
CLI::Validator SeedText(std::uint64_t largest);

// Exit status a callback asks for without an error message.
struct ExitStatus {
  int code;
};

}  // namespace korvel::cli
