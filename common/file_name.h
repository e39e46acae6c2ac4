#pragma once
// File names read from files and messages that may have been written on
// Windows or here.
#include <string>
#include <string_view>

namespace common {

// The file name of a path: what follows the last '\', '/' or ':' (a drive
// letter), so "C:\data\a.dat", "C:a.dat" and "/data/a.dat" all give "a.dat".
std::string FileNameOnly(std::string_view path);

}  // namespace common
