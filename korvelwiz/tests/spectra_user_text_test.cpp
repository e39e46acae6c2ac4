/*
 * Tests ReadSpectralValues on free-form text files (.csv, .txt), where the fields may be split by
 * commas, semicolons, tabs or blanks. Header and comment lines are skipped and the count is
 * reported in the notes. One column gives values only, while two give a field axis followed by the
 * values. A bad number is reported with its line number, a third column is refused unless a
 * TextChoice names the column to use, and .dat and .asc files still refuse header lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spectra/spectral_values.h"
#include "temp_dir.h"

using namespace korvel;
namespace fs = std::filesystem;

namespace {

struct TextCase {
  const char* name;
  const char* file;
  const char* text;
  std::vector<double> values;
  // The expected field axis of the case, compared with field_axis.
  std::vector<double> axis;  // empty: one column
  const char* note;          // "" when none expected
};

class UserTextFiles : public ::testing::TestWithParam<TextCase> {
 protected:
  // A fresh directory path is made for each fixture instance; SetUp creates it and TearDown
  // removes it together with its contents.
  fs::path dir = korvel::testing::PrivateTempDir("korvel_user_text");
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    // Binary mode keeps the \r\n endings of the first case as written. The path is returned so
    // callers can pass it straight to the reader.
    std::ofstream((dir / name).string(), std::ios::binary) << text;
    return (dir / name).string();
  }
};

// This is a substring match, so a case only needs a fragment of the note. A note reading "skipped
// 1 header or comment line" also satisfies the same text without the trailing "s".
bool HasNote(const SpectralValues& v, const std::string& note) {
  for (const auto& n : v.notes)
    if (n.find(note) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST_P(UserTextFiles, ReadLikeDatOrAscWithHeaderLinesSkippedAndNoted) {
  const TextCase& c = GetParam();
  const SpectralValues v = ReadSpectralValues(Write(c.file, c.text));
  EXPECT_EQ(v.values, c.values);
  EXPECT_EQ(v.field_axis, c.axis);
  // An empty note skips the check. On failure the first note is printed, or "no notes".
  if (*c.note) EXPECT_TRUE(HasNote(v, c.note)) << (v.notes.empty() ? "no notes" : v.notes.front());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, UserTextFiles,
    ::testing::Values(
        TextCase{"CsvWithAColumnHeader", "a.csv", "Field [G],Intensity\r\n3300,1.5\r\n3301,-2\r\n", {1.5, -2}, {3300, 3301},
                 "skipped 1 header or comment line"},
        TextCase{"SemicolonsAndComments", "b.csv", "# exported\n% by hand\n3300;1\n3301;2\n# end\n", {1, 2}, {3300, 3301},
                 "skipped 3 header or comment lines"},
        TextCase{"TabsAndBlanksInATxt", "c.TXT", "3300\t 1e-3\n\n3301 \t2.5E+1\n", {1e-3, 25}, {3300, 3301}, ""},
        TextCase{"ASingleColumnIsReadLikeAsc", "d.txt", "Intensity\n1\n-2\n3\n", {1, -2, 3}, {},
                 "skipped 1 header or comment line"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UserTextFiles, ABadNumberAmongTheDataNamesItsLine) {
  const std::string path = Write("bad.csv", "Field,Value\n3300,1\n3301,x\n");
  try {
    ReadSpectralValues(path);
    FAIL() << "accepted";
  } catch (const SpectrumError& e) {
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
  // The second data row has one field where the first had two, and this must be refused.
  EXPECT_THROW(ReadSpectralValues(Write("short.txt", "3300 1\n3301\n")), SpectrumError);
}

// A third column used to be dropped without a word; which column is the
// spectrum is the user's to say.
TEST_F(UserTextFiles, FurtherColumnsAreRefusedUnlessOneIsChosen) {
  const std::string path = Write("e.csv", "x,y,z\n3300,1,9\n3301,2,9\n");
  EXPECT_THROW(ReadSpectralValues(path), SpectrumError);
  // The chosen header "y" picks the second column as the spectrum, and the first column is still
  // used as the field axis.
  const SpectralValues v = ReadSpectralValues(path, TextChoice{"y", std::nullopt});
  EXPECT_EQ(v.values, (std::vector<double>{1, 2}));
  EXPECT_EQ(v.field_axis, (std::vector<double>{3300, 3301}));
}

TEST_F(UserTextFiles, TheOriginalTextFormatsStillRefuseAHeaderLine) {
  // The same layouts that .csv and .txt accept with a header line are refused when the file is
  // .dat or .asc.
  EXPECT_THROW(ReadSpectralValues(Write("h.dat", "Field Value\n3300 1\n3301 2\n")), SpectrumError);
  EXPECT_THROW(ReadSpectralValues(Write("h.asc", "Intensity\n1\n2\n")), SpectrumError);
}
