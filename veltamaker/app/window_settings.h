#pragma once
// Writing VeltaMaker.ini when the window closes: the window's keys are
// replaced and every other line of an existing file (the user's "Default
// path" among them) is kept.
#include <string>

#include "report/velta_ini.h"

namespace velta::app {

// Throws common::FileError when the file cannot be read or written.
void WriteWindowSettings(const std::string& ini_path, const VeltaMakerIniValues& values);

}  // namespace velta::app
