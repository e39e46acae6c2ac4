// korvel print and korvel plot: the report and the pictures are drawn with
// Qt, so they live in korvel-print beside korvel, which these subcommands
// run with every argument after the subcommand's name unchanged.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands.h"

namespace korvel::cli {
namespace {

void HandOver(CLI::App* cmd, const std::string& name) {
  cmd->prefix_command();
  cmd->set_help_flag();
  cmd->allow_extras();
  cmd->callback([cmd, name] {
    const std::filesystem::path program = ProgramBesideKorvel("korvel-print");
    std::vector<std::string> args{"korvel", name};
    for (const std::string& a : cmd->remaining()) args.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    throw std::runtime_error("korvel " + name + " needs the Qt front ends: cannot start " + program.string() +
                             ": " + std::strerror(errno));
  });
}

}  // namespace

void AddPrintCommands(CLI::App& app) {
  HandOver(app.add_subcommand("print",
                              "Print the report of a project into a PDF file "
                              "(korvel print PROJECT.mtp --pdf OUT.pdf [--experiment N] [--settings] "
                              "[--components]; korvel print --help for details)"),
           "print");
  HandOver(app.add_subcommand("plot",
                              "Draw a figure of every experiment's fit for a paper: field axis, residual, "
                              "components, legend (korvel plot PROJECT.mtp [--experiment N] --out DIR "
                              "[--format svg|pdf|png] [--style paper|screen] [--unit mT|G] [--g-axis] [--params] "
                              "[--size 85mm|170mm|WxH] [--dpi N] [--data]; korvel plot --help for details)"),
           "plot");
}

}  // namespace korvel::cli
