// Importing spectra recorded elsewhere without misreading them: column
// choice, decimal commas, field units, ragged lines, the precision of
// printed axes, the conditions of ESP parameter files and the benchtop XML.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spectra/spectral_values.h"
#include "spectra/spectrum_info.h"
#include "temp_dir.h"

using namespace korvel;
namespace fs = std::filesystem;

namespace {

const std::string kSpectra = std::string(KORVEL_TESTDATA) + "/spectra/";

class SpectrumImport : public ::testing::Test {
 protected:
  // Initialised for each test's fixture object, before SetUp creates the folder.
  fs::path dir = korvel::testing::PrivateTempDir("korvel_import");
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream((dir / name).string(), std::ios::binary) << text;
    return (dir / name).string();
  }
};

// Matches on a fragment of each note, so wording around the fragment may change.
bool HasNote(const std::vector<std::string>& notes, const std::string& part) {
  for (const auto& n : notes)
    if (n.find(part) != std::string::npos) return true;
  return false;
}

// Returns "accepted" when the read succeeds. A check for an expected error fragment then fails,
// because that fragment is not in "accepted".
std::string Message(const std::string& path, const TextChoice& choice = {}) {
  try {
    ReadSpectralValues(path, choice);
  } catch (const SpectrumError& e) {
    return e.what();
  }
  return "accepted";
}

// One field column and 30 samples, as a plate reader or a batch export
// writes them.
std::string ManyColumns(const char* header) {
  std::string text = std::string(header) + "\n";
  for (int k = 0; k < 4; ++k) {
    text += std::to_string(3300 + k);
    for (int c = 2; c <= 31; ++c) text += "\t" + std::to_string(c * 10 + k);
    text += "\n";
  }
  return text;
}

}  // namespace

TEST_F(SpectrumImport, ThirtyOneColumnsAreRefusedUntilTheColumnIsChosen) {
  const std::string path = Write("plate.txt", ManyColumns("field"));
  const std::string message = Message(path);
  EXPECT_NE(message.find("line 2: 31 columns"), std::string::npos) << message;
  EXPECT_NE(message.find("choose the column of the spectrum (a number 2 to 31"), std::string::npos) << message;

  const SpectralValues v = ReadSpectralValues(path, TextChoice{"7", std::nullopt});
  EXPECT_EQ(v.values, (std::vector<double>{70, 71, 72, 73}));
  EXPECT_EQ(v.field_axis, (std::vector<double>{3300, 3301, 3302, 3303}));
  EXPECT_TRUE(HasNote(v.notes, "read column 7 as the spectrum, column 1 as the field in G")) << v.notes.back();
  EXPECT_TRUE(HasNote(v.notes, "29 other columns not read"));
  // The field column is not a spectrum, and a column must exist.
  EXPECT_NE(Message(path, {"1", std::nullopt}).find("column 1 holds the field"), std::string::npos);
  EXPECT_NE(Message(path, {"32", std::nullopt}).find("there is no column 32; the file has 31"), std::string::npos);
}

// With ';' separating the fields, names may contain blanks. An unchosen file lists every header
// name in its error.
TEST_F(SpectrumImport, AColumnIsChosenByItsHeaderName) {
  std::string text = "B_G;sample A;sample B\n3300;1;10\n3301;2;20\n";
  const std::string path = Write("named.csv", text);
  EXPECT_NE(Message(path).find("or a name: \"B_G\", \"sample A\", \"sample B\""), std::string::npos) << Message(path);
  EXPECT_EQ(ReadSpectralValues(path, {"sample B", std::nullopt}).values, (std::vector<double>{10, 20}));
  EXPECT_NE(Message(path, {"sample C", std::nullopt}).find("no column is named \"sample C\""), std::string::npos);
  // A .dat holds two columns as well: a third is refused, not dropped.
  EXPECT_NE(Message(Write("three.dat", "3300 1 9\n3301 2 9\n")).find("line 1: 3 columns"), std::string::npos);
}

struct CommaCase {
  const char* name;
  const char* text;
  std::vector<double> axis, values;
};

class DecimalCommas : public SpectrumImport, public ::testing::WithParamInterface<CommaCase> {};

// In each layout the comma sits inside numbers, so it must be taken as the decimal point, and a
// note must say so.
TEST_P(DecimalCommas, AreReadAsDecimalPointsNeverAsSeparators) {
  const CommaCase& c = GetParam();
  const SpectralValues v = ReadSpectralValues(Write("comma.csv", c.text));
  EXPECT_EQ(v.field_axis, c.axis);
  EXPECT_EQ(v.values, c.values);
  EXPECT_TRUE(HasNote(v.notes, "decimal commas read as decimal points"));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DecimalCommas,
    ::testing::Values(CommaCase{"Semicolons", "3288,650;19,65000\n3288,750;-2,5\n", {3288.65, 3288.75}, {19.65, -2.5}},
                      CommaCase{"SemicolonsBelowAHeader", "Field;Intensity\n3334,098;0,004119\n3334,198;0,5\n",
                                {3334.098, 3334.198}, {0.004119, 0.5}},
                      CommaCase{"Tabs", "3288,65\t19,6\n3288,75\t1\n", {3288.65, 3288.75}, {19.6, 1}},
                      CommaCase{"Blanks", "3288,65 19,6\n3288,75 1,0\n", {3288.65, 3288.75}, {19.6, 1}}),
    [](const auto& p) { return std::string(p.param.name); });

// Where numbers use points, the comma is the separator and no decimal-comma note appears.
TEST_F(SpectrumImport, CommaSeparatedFilesStillReadWithDecimalPoints) {
  const SpectralValues v = ReadSpectralValues(Write("points.csv", "3300,1.5\n3301,-2\n"));
  EXPECT_EQ(v.field_axis, (std::vector<double>{3300, 3301}));
  EXPECT_EQ(v.values, (std::vector<double>{1.5, -2}));
  EXPECT_FALSE(HasNote(v.notes, "decimal comma"));
  // A line of separators only is a blank line.
  EXPECT_EQ(ReadSpectralValues(Write("gaps.csv", ";;\n3300;1\n;;;\n3301;2\n")).values, (std::vector<double>{1, 2}));
}

// The first line sets decimal commas, so 3,288.6 is refused as a number rather than read as
// 3288.6.
TEST_F(SpectrumImport, RaggedLinesAreRefusedWithFileAndLine) {
  // The example of a first data line with one column: the fields of the
  // later lines would have been read as values.
  std::string m = Message(Write("ragged.csv", "Intensity\n0.5\n3300;1\n3301;2\n"));
  EXPECT_NE(m.find("ragged.csv: line 3: 2 columns, but the first data line (line 2) has 1"), std::string::npos) << m;
  m = Message(Write("extra.csv", "3300;1\n3301;2;7\n"));
  EXPECT_NE(m.find("line 2: 3 columns, but the first data line (line 1) has 2"), std::string::npos) << m;
  m = Message(Write("extra.dat", "3300 1\n3301 2 7\n"));
  EXPECT_NE(m.find("line 2: expected two numbers (field and value), found 3"), std::string::npos) << m;
  // A thousands separator is no decimal comma.
  m = Message(Write("thousands.csv", "3288,5;1\n3,288.6;2\n"));
  EXPECT_NE(m.find("is not a number"), std::string::npos) << m;
}

struct UnitCase {
  const char* name;
  const char* header;
  std::optional<FieldUnit> given;
  double first;  // [G]
  const char* note;
};

class FieldUnits : public SpectrumImport, public ::testing::WithParamInterface<UnitCase> {};

// An empty column choice leaves the two-column file read as field and value. The unit comes from
// the choice if one is given, otherwise from the header, otherwise G. For example, 334.0 mT
// becomes 3340 G and 334.0 T becomes 3340000 G.
TEST_P(FieldUnits, AreTakenFromTheHeaderOrTheChoiceAndConvertedToGauss) {
  const UnitCase& c = GetParam();
  const std::string path = Write("unit.csv", std::string(c.header) + "\n334.0,1\n334.1,-1\n");
  const SpectralValues v = ReadSpectralValues(path, TextChoice{"", c.given});
  ASSERT_EQ(v.field_axis.size(), 2u);
  EXPECT_DOUBLE_EQ(v.field_axis[0], c.first);
  EXPECT_TRUE(HasNote(v.notes, c.note)) << (v.notes.empty() ? "" : v.notes.back());
}

INSTANTIATE_TEST_SUITE_P(
    Headers, FieldUnits,
    ::testing::Values(UnitCase{"FieldUnderscoreMilliTesla", "field_mT,intensity", std::nullopt, 3340,
                               "as the field in mT (from the header, converted to G)"},
                      UnitCase{"BracketedGauss", "Field [G],dI/dB", std::nullopt, 334, "in G (from the header)"},
                      UnitCase{"SlashTesla", "B/T,signal", std::nullopt, 3340000, "in T (from the header"},
                      UnitCase{"BlanksInTheNames", "B (mT) Signal", std::nullopt, 3340, "in mT (from the header"},
                      UnitCase{"NoUnitIsGauss", "B,signal", std::nullopt, 334, "in G (no unit in the file)"},
                      UnitCase{"GivenOverNoUnit", "B,signal", FieldUnit::kMilliTesla, 3340, "in mT (as given"},
                      UnitCase{"GivenOverTheHeader", "field_G,signal", FieldUnit::kMilliTesla, 3340,
                               "the header names the field unit G; read as mT as given"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SpectrumImport, AnAxisIsEvenWithinThePrecisionItWasPrintedWith) {
  // 332 to 342 mT in 4096 points, printed with three decimals: the printed
  // steps are 0.002 and 0.003 mT around the true 0.00244 mT.
  std::string even = "field_mT,signal\n", uneven = "field_mT,signal\n";
  char line[64];
  // The true step is 10 / 4095 ≈ 0.00244 mT. In the uneven copy, point 2000 is moved up by 0.004
  // mT, so the printed steps around it become about +0.006 and −0.002 mT, outside what
  // three-decimal rounding explains.
  for (int k = 0; k < 4096; ++k) {
    const double b = 332.0 + 10.0 * k / 4095.0;
    std::snprintf(line, sizeof line, "%.3f,%d\n", b, k % 7 - 3);
    even += line;
    std::snprintf(line, sizeof line, "%.3f,%d\n", b + (k == 2000 ? 0.004 : 0.0), k % 7 - 3);
    uneven += line;
  }
  const SpectrumInfo info = DescribeSpectralFile(Write("even.csv", even));
  EXPECT_FALSE(HasNote(info.notes, "not evenly spaced"));
  EXPECT_NEAR(*info.field_first, 3320.0, 1e-9);
  EXPECT_NEAR(*info.field_last, 3420.0, 1e-9);
  EXPECT_TRUE(HasNote(DescribeSpectralFile(Write("uneven.csv", uneven)).notes, "not evenly spaced"));
}

// The fixture's integer .spc takes its center, sweep, frequency, modulation, temperature and
// comment from the .par beside it. The axis follows as 3400 ± 100/2.
TEST_F(SpectrumImport, AnIntegerSpcTakesTheConditionsOfItsPar) {
  const SpectralValues v = ReadSpectralValues(kSpectra + "esp/tempo_esp.spc");
  EXPECT_EQ(v.format, "ESP");
  ASSERT_EQ(v.values.size(), 1024u);
  EXPECT_DOUBLE_EQ(*v.center_field, 3400.0);
  EXPECT_DOUBLE_EQ(*v.sweep, 100.0);
  EXPECT_DOUBLE_EQ(*v.frequency, 9.541);
  EXPECT_DOUBLE_EQ(*v.modulation_amplitude, 1.0);
  EXPECT_DOUBLE_EQ(*v.temperature, 295.0);
  EXPECT_EQ(v.comment, "TEMPO in water, 0.1 mM");
  EXPECT_DOUBLE_EQ(v.field_axis.front(), 3350.0);
  EXPECT_DOUBLE_EQ(v.field_axis.back(), 3450.0);

  // The text prints fields to 3 decimals in G, the frequency to 6 decimals in GHz, and the
  // temperature to 1 decimal in K.
  const std::string text = SpectrumInfoText(DescribeSpectralFile(kSpectra + "esp/tempo_esp.spc"));
  EXPECT_NE(text.find("center field: 3400.000 G, sweep: 100.000 G, frequency: 9.541000 GHz"), std::string::npos)
      << text;
  EXPECT_NE(text.find("modulation: 1.000 G, temperature: 295.0 K"), std::string::npos) << text;
  EXPECT_NE(text.find("comment: TEMPO in water, 0.1 mM"), std::string::npos) << text;
}

TEST_F(SpectrumImport, AnIntegerSpcWhoseParCountsOtherPointsIsRefusedOrNoted) {
  // This is a copy of the 1024-value fixture with a new .par. ANZ 2048 says the file should hold
  // twice as many values, so the read is refused as truncated. RES 2048 only adds a note, and the
  // axis still ends at 3400 + 100/2 = 3450.
  fs::copy_file(kSpectra + "esp/tempo_esp.spc", dir / "short.spc");
  Write("short.par", "ANZ 2048\r\nHCF 3400\r\nHSW 100\r\nMF 9.5\r\n");
  const std::string m = Message((dir / "short.spc").string());
  EXPECT_NE(m.find("holds 1024 values, but ANZ of"), std::string::npos) << m;
  EXPECT_NE(m.find("(the file is truncated)"), std::string::npos) << m;
  // The resolution the sweep was set up with is only said.
  Write("short.par", "RES 2048\r\nHCF 3400\r\nHSW 100\r\nMF 9.5\r\n");
  const SpectralValues v = ReadSpectralValues((dir / "short.spc").string());
  EXPECT_TRUE(HasNote(v.notes, "RES of")) << (v.notes.empty() ? "" : v.notes.front());
  EXPECT_DOUBLE_EQ(v.field_axis.back(), 3450.0);
}

// The signal's 256 times receive field values interpolated linearly. Point 128 is therefore 3300 +
// 100 × 128/255 G, and the center and sweep follow from the ends.
TEST_F(SpectrumImport, TheBenchtopXmlGivesItsAxisFrequencyAndModulation) {
  const SpectralValues v = ReadSpectralValues(kSpectra + "magnettech/line.xml");
  EXPECT_EQ(v.format, "Magnettech");
  ASSERT_EQ(v.values.size(), 256u);
  ASSERT_EQ(v.field_axis.size(), 256u);
  // The field curve of 11 samples, interpolated to the signal's 256 times.
  EXPECT_NEAR(v.field_axis.front(), 3300.0, 1e-9);
  EXPECT_NEAR(v.field_axis.back(), 3400.0, 1e-9);
  EXPECT_NEAR(v.field_axis[128], 3300.0 + 100.0 * 128 / 255, 1e-9);
  EXPECT_NEAR(*v.center_field, 3350.0, 1e-9);
  EXPECT_NEAR(*v.sweep, 100.0, 1e-9);
  EXPECT_DOUBLE_EQ(*v.frequency, 9.4512);
  EXPECT_DOUBLE_EQ(*v.modulation_amplitude, 1.0);
  // The derivative line crosses zero at 335.0 mT, between samples 127 and 128.
  EXPECT_GT(v.values[120], 0);
  EXPECT_LT(v.values[136], 0);
}

TEST_F(SpectrumImport, BrokenBenchtopXmlIsRefusedNamingTheFile) {
  EXPECT_NE(Message(Write("cut.xml", "<ESRXmlFile><Data>")).find("cut.xml: line 1: not well-formed XML"),
            std::string::npos);
  EXPECT_NE(Message(Write("other.xml", "<html/>")).find("no ESRXmlFile element"), std::string::npos);
  EXPECT_NE(Message(Write("nosignal.xml", "<ESRXmlFile><Curve YType=\"BField\">AAAA</Curve></ESRXmlFile>"))
                .find("no MW_Absorption curve"),
            std::string::npos);
  EXPECT_NE(Message(Write("odd.xml", "<ESRXmlFile><Curve YType=\"MW_Absorption\">AAAA</Curve></ESRXmlFile>"))
                .find("3 bytes, not a whole number of 8-byte values"),
            std::string::npos);
  EXPECT_NE(Message(Write("bad64.xml", "<ESRXmlFile><Curve YType=\"MW_Absorption\">A*AA</Curve></ESRXmlFile>"))
                .find("not base64"),
            std::string::npos);
}
