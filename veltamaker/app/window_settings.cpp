/*
 * Writes the window's keys into the ini. The given values are formatted as ini text and parsed,
 * and each of the fourteen listed keys is copied into the parsed existing file, or into an empty
 * one. The result is then written atomically after the parent folder is created.
 */
#include "window_settings.h"

#include <filesystem>

#include "common/text_file.h"
#include "report/ini_file.h"

namespace velta::app {

void WriteWindowSettings(const std::string& ini_path, const VeltaMakerIniValues& values) {
  std::error_code ec;
  // If the existence check fails it sets ec and the function starts from an empty file.
  IniFile ini = std::filesystem::exists(ini_path, ec) ? IniFile::Parse(common::ReadFileBytes(ini_path)) : IniFile{};
  const IniFile fresh = IniFile::Parse(FormatVeltaIni(values));
  static const char* const kKeys[] = {
      "FormVELTATop",       "FormVELTALeft",        "FormVELTAHeight",        "FormVELTAWidth",
      "TrackBar1Position",  "TrackBar2Position",    "TrackBar3Position",      "TrackBar4Position",
      "TrackBar5Position",  "VELTA Plots Page Index", "CBAutomaticWCChecked", "RGPlottingAvg",
      "Default working path", "Default korvelBBW.exe path"};
  // A key missing from the formatted values is written empty, not left out.
  for (const char* key : kKeys) ini.Set(kIniSection, key, fresh.Get(kIniSection, key).value_or(""));
  const std::filesystem::path folder = std::filesystem::path(ini_path).parent_path();
  // A bare file name has an empty parent, so nothing is created; a creation error stays in ec and
  // shows up when the write fails.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  common::WriteFileAtomically(ini_path, ini.Text());
}

}  // namespace velta::app
