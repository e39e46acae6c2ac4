/*
 * Converts the window's settings file between INI text and typed values, and picks where that file
 * lives. ParseVeltaIni reads each key of the one section into an optional, so a missing or
 * malformed value stays empty instead of failing the load. FormatVeltaIni builds the text from
 * plain values through the same section. ReadVeltaIniFile gives nothing when the file is absent,
 * and SettingsFilePath prefers a file beside the program over one in the user's configuration
 * folder.
 */
#include "report/velta_ini.h"

#include <charconv>
#include <filesystem>

#include "common/text_file.h"
#include "format/general_format.h"
#include "report/ini_file.h"

namespace velta {
namespace {

// Strict integer: one leading '+' is dropped before from_chars, and the whole text must be
// consumed. "12" gives 12, while "12px", "", "+" or a value too large for int give nothing.
std::optional<int> ToInt(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  int value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || stop != end || begin == end) return std::nullopt;
  return value;
}

// A comma stands for the decimal point in files written under locales that
// use one.
std::optional<double> ToReal(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string s = *text;
  // The comma is swapped only when no '.' is present. "0,35" becomes 0.35, while "1.234,5" is left
  // as it is and fails at the comma.
  if (s.find('.') == std::string::npos)
    for (char& c : s)
      if (c == ',') c = '.';
  double value = 0;
  const char* begin = s.data();
  const char* end = begin + s.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || stop != end || begin == end) return std::nullopt;
  return value;
}

}  // namespace

VeltaMakerIni ParseVeltaIni(std::string_view text) {
  const IniFile ini = IniFile::Parse(text);
  const auto get = [&](const char* key) { return ini.Get(kIniSection, key); };
  VeltaMakerIni v;
  v.Top = ToInt(get("FormVELTATop"));
  v.Left = ToInt(get("FormVELTALeft"));
  v.Height = ToInt(get("FormVELTAHeight"));
  v.Width = ToInt(get("FormVELTAWidth"));
  // Keys TrackBar1Position to TrackBar5Position fill TrackBars[0] to TrackBars[4].
  for (int k = 0; k < 5; ++k)
    v.TrackBars[k] = ToReal(get(("TrackBar" + std::to_string(k + 1) + "Position").c_str()));
  v.PlotsPageIndex = ToInt(get("VELTA Plots Page Index"));
  // AutomaticWc changes only when the value parses, and any nonzero integer counts as checked;
  // otherwise it keeps its default.
  if (const auto wc = ToInt(get("CBAutomaticWCChecked"))) v.AutomaticWc = *wc != 0;
  v.PlottingAvg = ToInt(get("RGPlottingAvg"));
  v.DefaultWorkingPath = get("Default working path");
  v.DefaultPath = get("Default path");
  v.EnginePath = get("Default korvelBBW.exe path");
  return v;
}

std::string FormatVeltaIni(const VeltaMakerIniValues& values) {
  IniFile ini;
  const auto set = [&](const std::string& key, std::string value) { ini.Set(kIniSection, key, std::move(value)); };
  set("FormVELTATop", std::to_string(values.Top));
  set("FormVELTALeft", std::to_string(values.Left));
  set("FormVELTAHeight", std::to_string(values.Height));
  set("FormVELTAWidth", std::to_string(values.Width));
  for (int k = 0; k < 5; ++k)
    set("TrackBar" + std::to_string(k + 1) + "Position", GeneralFormat(values.SigmaPositions[k] / 200.0, 15));
  set("VELTA Plots Page Index", std::to_string(values.PlotsPageIndex));
  set("CBAutomaticWCChecked", values.AutomaticWc ? "1" : "0");
  set("RGPlottingAvg", std::to_string(values.PlottingAvg));
  set("Default working path", values.DefaultWorkingPath);
  set("Default korvelBBW.exe path", values.EnginePath);
  return ini.Text();
}

std::optional<VeltaMakerIni> ReadVeltaIniFile(const std::string& path) {
  std::error_code ec;
  // A missing file, or an error while checking for it, gives nothing rather than an empty settings
  // set.
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  return ParseVeltaIni(common::ReadFileBytes(path));
}

std::string SettingsFilePath(const std::string& program_dir, const std::string& xdg_config_home,
                             const std::string& home) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!program_dir.empty() && fs::exists(fs::path(program_dir) / kIniFileName, ec))
    return (fs::path(program_dir) / kIniFileName).string();
  const fs::path config = !xdg_config_home.empty() ? fs::path(xdg_config_home) : fs::path(home) / ".config";
  return (config / "veltamaker" / kIniFileName).string();
}

}  // namespace velta
