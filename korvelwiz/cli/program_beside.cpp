/*
 * Locates a named program in the same folder as the running executable.
 */
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "commands.h"

namespace korvel::cli {

std::filesystem::path ProgramBesideKorvel(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Otherwise the empty result would yield just `name`, resolved against the working directory.
  if (ec) throw std::runtime_error("cannot find the folder of korvel: " + ec.message());
  return self.parent_path() / name;
}

}  // namespace korvel::cli
