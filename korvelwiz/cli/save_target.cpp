/*
 * Checks a save path first against the open project's file, then as a general output target.
 */
#include "commands.h"
#include "session/result_file_guard.h"

namespace korvel::cli {

void CheckSaveTarget(const Project& project, const std::string& path) {
  RefuseOutputOverProjectFile(project, path, "the project", true);
  common::CheckOutputTarget(path);
}

}  // namespace korvel::cli
