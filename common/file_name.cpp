/*
 * Extracts a file name from a path; "dir/" yields an empty name.
 */
#include "common/file_name.h"

namespace common {

std::string FileNameOnly(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace common
