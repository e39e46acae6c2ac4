/*
 * Checks the settings file. FormatVeltaIni writes values as CRLF text under a [FormVELTA] section,
 * and ParseVeltaIni reads that text back and also copes with hand-edited files. SettingsFilePath
 * picks where the file lives, and ReadVeltaIniFile reports a missing file as empty and throws if
 * the path is a folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "report/ini_file.h"
#include "report/velta_ini.h"
#include "temp_folder.h"

namespace velta {
namespace {

// The sigma positions come back as trackbar values, so the third position, 7, reads back as 0.035.
// DefaultPath is never written, so it parses back as unset, while DefaultWorkingPath round-trips.
TEST(VeltaIni, WritesEveryKeyButTheDefaultPathAndReadsThemBack) {
  VeltaMakerIniValues values;
  values.Top = 10;
  values.SigmaPositions = {4, 8, 7, 7, 4};
  values.PlottingAvg = 1;
  values.AutomaticWc = false;
  values.DefaultWorkingPath = "/data";
  values.EnginePath = "/opt/korvelBBW";
  const std::string text = FormatVeltaIni(values);
  EXPECT_EQ(text.substr(0, 13), "[FormVELTA]\r\n");
  EXPECT_NE(text.find("TrackBar3Position=0.035\r\n"), std::string::npos);
  EXPECT_NE(text.find("CBAutomaticWCChecked=0\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Default path="), std::string::npos);
  const VeltaMakerIni ini = ParseVeltaIni(text);
  EXPECT_EQ(ini.Top, 10);
  EXPECT_EQ(ini.TrackBars[2], 0.035);
  EXPECT_EQ(ini.PlottingAvg, 1);
  EXPECT_EQ(ini.AutomaticWc, false);
  EXPECT_EQ(ini.DefaultWorkingPath, "/data");
  EXPECT_EQ(ini.EnginePath, "/opt/korvelBBW");
  EXPECT_FALSE(ini.DefaultPath.has_value());
}

// Section and key names match in any case and with surrounding blanks, a decimal comma is read,
// and comment lines are skipped. "abc" leaves Top unset instead of failing, and keys under another
// section, such as Left under [Other], are ignored.
TEST(VeltaIni, ReadsTolerantlyAndIgnoresValuesItCannotRead) {
  const VeltaMakerIni ini = ParseVeltaIni(
      "; saved by hand\n[formvelta]\n  rgplottingavg = 1 \nTrackBar1Position=0,02\nFormVELTATop=abc\n"
      "Default path=/home/u/runs\n[Other]\nFormVELTALeft=5\n");
  EXPECT_EQ(ini.PlottingAvg, 1);
  EXPECT_EQ(ini.TrackBars[0], 0.02);
  EXPECT_FALSE(ini.Top.has_value());
  EXPECT_FALSE(ini.Left.has_value());
  EXPECT_EQ(ini.DefaultPath, "/home/u/runs");
}

// Without a file beside the program, the configuration folder argument wins, and the home folder's
// .config is used when that argument is empty. Once the program folder holds the file, that file
// is chosen over both.
TEST(SettingsFilePath, PrefersAFileBesideTheProgramThenTheUserConfigurationFolder) {
  velta::testing::TempFolder folder("bin");
  EXPECT_EQ(SettingsFilePath(folder.Path(), "/xdg", "/home/u"), "/xdg/veltamaker/VeltaMaker.ini");
  EXPECT_EQ(SettingsFilePath(folder.Path(), "", "/home/u"), "/home/u/.config/veltamaker/VeltaMaker.ini");
  folder.Write("VeltaMaker.ini", "[FormVELTA]\r\n");
  EXPECT_EQ(SettingsFilePath(folder.Path(), "/xdg", "/home/u"), folder.File("VeltaMaker.ini"));
  EXPECT_FALSE(ReadVeltaIniFile(folder.File("absent.ini")).has_value());
  EXPECT_TRUE(ReadVeltaIniFile(folder.File("VeltaMaker.ini")).has_value());
}

TEST(VeltaIni, ASettingsPathThatIsAFolderIsAnErrorNamingIt) {
  velta::testing::TempFolder folder("settings");
  try {
    ReadVeltaIniFile(folder.Path());
    FAIL() << "a folder was read as settings";
  } catch (const common::FileError& e) {
    // The message must contain the path itself followed by ": is a folder".
    EXPECT_NE(std::string(e.what()).find(folder.Path() + ": is a folder"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace velta
