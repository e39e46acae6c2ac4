// Reading and writing the spectral data file formats.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "spectra/spectral_values.h"
#include "spectra/spectrum_writer.h"

namespace fs = std::filesystem;
using namespace korvel;

namespace {

// A fresh folder per test, removed afterwards.
class SpectraFiles : public ::testing::Test {
 protected:
  // Each test gets its own folder, named after the suite and the test. Parameterised names contain
  // '/', which would otherwise nest folders, so it is swapped for '_'. A leftover folder from an
  // interrupted run is removed before use.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("korvel_spectra_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Returns the full path, so a call can write a file and hand its path straight to the reader.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }

  fs::path dir_;
};

// Values that every format carries exactly: multiples of 1/16.
std::vector<double> Sixteenths(int n) {
  std::vector<double> v;
  for (int k = 0; k < n; ++k) v.push_back((k % 7 - 3) * 1.0625 + k / 16.0);
  return v;
}

// A quarter-gauss step stays exact in binary. 300 points run from 3300 to 3374.75.
std::vector<double> Axis(int n) {
  std::vector<double> a;
  for (int k = 0; k < n; ++k) a.push_back(3300.0 + 0.25 * k);
  return a;
}

class EachFormat : public SpectraFiles, public ::testing::WithParamInterface<std::string> {};

// .asc and .spc carry values only: they are written without an axis and must read back with an
// empty one. The reported format is the lower-case extension.
TEST_P(EachFormat, WrittenValuesReadBackWithTheirFieldAxis) {
  const std::string ext = GetParam();
  const bool two_column = ext != "asc" && ext != "spc";
  const auto values = Sixteenths(300);
  const auto axis = Axis(300);
  const std::string path = Path("spectrum." + ext);
  WriteSpectrumFile(path, values, two_column ? axis : std::vector<double>{});

  const SpectralValues read = ReadSpectralValues(path);
  EXPECT_EQ(read.format, ext);
  EXPECT_EQ(read.values, values);
  if (two_column)
    EXPECT_EQ(read.field_axis, axis);
  else
    EXPECT_TRUE(read.field_axis.empty());
}

// The extension is written upper case and must still select the same reader and writer. An axis is
// handed to every format here, but only the values are compared.
TEST_P(EachFormat, ExtensionIsMatchedWithoutRegardToCase) {
  const std::string ext = GetParam();
  std::string upper = ext;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto values = Sixteenths(10);
  const std::string path = Path("SPECTRUM." + upper);
  WriteSpectrumFile(path, values, Axis(10));
  EXPECT_EQ(ReadSpectralValues(path).values, values);
}

INSTANTIATE_TEST_SUITE_P(Formats, EachFormat, ::testing::Values("dat", "dsp", "asc", "fls", "spc"),
                         [](const auto& param_info) { return param_info.param; });

// There are five big-endian int32 records, each divided by 16: −16 gives −1, 16 gives 1, the int32
// maximum and minimum give their sixteenths, and 8 gives 0.5.
TEST_F(SpectraFiles, SpcRecordsAreBigEndianSixteenths) {
  const std::string bytes(
      "\xFF\xFF\xFF\xF0\x00\x00\x00\x10\x7F\xFF\xFF\xFF\x80\x00\x00\x00\x00\x00\x00\x08", 20);
  const SpectralValues read = ReadSpectralValues(Write("old.spc", bytes));
  EXPECT_EQ(read.values,
            (std::vector<double>{-1.0, 1.0, 2147483647 / 16.0, -2147483648 / 16.0, 0.5}));
}

// The message is checked inside the handler and the error is then rethrown. EXPECT_THROW thus
// still sees SpectrumError, and a missing throw fails the test.
TEST_F(SpectraFiles, SpcWithAPartialLastRecordIsRefused) {
  const std::string path = Write("odd.spc", std::string("\x00\x00\x00\x10\x00\x00", 6));
  EXPECT_THROW(
      try { ReadSpectralValues(path); } catch (const SpectrumError& e) {
        EXPECT_NE(std::string(e.what()).find("not a whole number of 4-byte records"),
                  std::string::npos);
        throw;
      },
      SpectrumError);
}

TEST_F(SpectraFiles, SpcWriterRoundsSixteenthsHalfToEven) {
  // 1/32 is half a sixteenth: it goes to 0, 3/32 to 2/16.
  WriteSpectrumFile(Path("r.spc"), std::vector<double>{1.0 / 32, 3.0 / 32, -1.0 / 32});
  EXPECT_EQ(ReadSpectralValues(Path("r.spc")).values, (std::vector<double>{0.0, 0.125, 0.0}));
}

// Field values are printed with 4 decimals and spectrum values with 8, separated by one space. The
// file is read back in binary so that the CR LF can be compared byte for byte.
TEST_F(SpectraFiles, TextWriterUsesCrLfAndPointDecimals) {
  WriteSpectrumFile(Path("w.dat"), std::vector<double>{0.5, -1.25},
                    std::vector<double>{3400.0, 3400.5});
  std::ifstream in(Path("w.dat"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "3400.0000 0.50000000\r\n3400.5000 -1.25000000\r\n");
}

TEST_F(SpectraFiles, TextIsReadTolerantly) {
  // LF, CR LF and CR-only line ends, tabs, blank lines, a plus sign and an
  // exponent. (A further column is refused: see the import tests.)
  const std::string text = "3400 1.5\r\n\r\n3401\t+2e-1\n  3402   -.25\r3403 4.";
  const SpectralValues read = ReadSpectralValues(Write("t.dat", text));
  EXPECT_EQ(read.values, (std::vector<double>{1.5, 0.2, -0.25, 4.0}));
  EXPECT_EQ(read.field_axis, (std::vector<double>{3400, 3401, 3402, 3403}));
}

// The five skipped lines include numeric pairs and a blank line, and the blank line counts as one
// of the five.
TEST_F(SpectraFiles, FlsSkipsFiveHeaderLinesWhateverTheyHold) {
  const std::string text = "1 1\r\n2 2\r\ntitle\r\n\r\n5 5\r\n3400 0.5\r\n3401 -0.5\r\n";
  const SpectralValues read = ReadSpectralValues(Write("h.fls", text));
  EXPECT_EQ(read.values, (std::vector<double>{0.5, -0.5}));
  EXPECT_EQ(read.field_axis, (std::vector<double>{3400, 3401}));
}

// With no dot, the last three characters still decide the format, so "nodotasc" is read as .asc. A
// name shorter than three characters has no extension.
TEST_F(SpectraFiles, ExtensionIsTheLastThreeCharactersWithOrWithoutADot) {
  EXPECT_EQ(SpectralExtension("sampleasc"), "asc");
  EXPECT_EQ(SpectralExtension("x.DsP"), "dsp");
  EXPECT_EQ(SpectralExtension("ab"), "");
  EXPECT_EQ(ReadSpectralValues(Write("nodotasc", "1\n2\n")).values, (std::vector<double>{1, 2}));
}

struct BadFile {
  const char* name;
  const char* file;  // written as the content; nullptr: no file at all
  const char* message_part;
};

class BadSpectralFiles : public SpectraFiles, public ::testing::WithParamInterface<BadFile> {};

// The error must contain the full path, not just the base name, as well as what is wrong.
TEST_P(BadSpectralFiles, AreRefusedWithAMessageNamingTheFileAndWhatIsWrong) {
  const BadFile& c = GetParam();
  if (c.file) Write(c.name, c.file);
  try {
    ReadSpectralValues(Path(c.name));
    FAIL() << "no error for " << c.name;
  } catch (const SpectrumError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(Path(c.name)), std::string::npos) << message;
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
  }
}

// A decimal comma in .dat is refused. 1e999 overflows double, so it is refused like NaN. Since
// gtest names may not contain '.', it is replaced by '_'.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSpectralFiles,
    ::testing::Values(BadFile{"missing.dat", nullptr, "cannot open"},
                      BadFile{"comma.dat", "3400 1\r\n3401 2\r\n3402 1,5\r\n",
                              "line 3: \"1,5\" is not a number"},
                      BadFile{"field.asc", "1\nx\n", "line 2: \"x\" is not a number"},
                      BadFile{"short.dsp", "3400 1\n3401\n", "line 2: expected two numbers"},
                      BadFile{"huge.asc", "1e999\n", "line 1: \"1e999\" is not a number"},
                      BadFile{"nan.asc", "nan\n", "\"nan\" is not a number"},
                      BadFile{"spectrum.xyz", "1\n2\n", "unknown spectral file type \"xyz\""}),
    [](const auto& param_info) {
      std::string n = param_info.param.name;
      for (char& c : n)
        if (c == '.') c = '_';
      return n;
    });

// One value more than kMaxFileValues is written, at two characters per line. The message must
// state the limit.
TEST_F(SpectraFiles, MoreValuesThanTheCapacityAreRefusedNamingTheLimit) {
  std::string text;
  text.reserve(2 * (kMaxFileValues + 1));
  for (std::size_t k = 0; k <= kMaxFileValues; ++k) text += "1\n";
  try {
    ReadSpectralValues(Write("big.asc", text));
    FAIL();
  } catch (const SpectrumError& e) {
    EXPECT_NE(std::string(e.what()).find(std::to_string(kMaxFileValues)), std::string::npos)
        << e.what();
  }
}

// Each layout is refused by its size before a byte is read, and a message
// quotes only the start of a huge token.
TEST_F(SpectraFiles, FilesBeyondTheSizeLimitAreRefusedUnreadAndLongTokensQuotedShort) {
  // Each file is extended to one byte past kMaxSpectralFileBytes. For .DTA it is the descriptor
  // that is oversized, since that file is read first.
  for (const char* name : {"big.asc", "big.dat", "big.fls", "big.spc", "big.DTA"}) {
    SCOPED_TRACE(name);
    const std::string path = Write(name, "");
    // BES3T reads its descriptor first: that is the file too large here.
    const std::string large = std::string(name) == "big.DTA" ? Write("big.DSC", "") : path;
    fs::resize_file(large, kMaxSpectralFileBytes + 1);  // sparse: nothing is written
    try {
      ReadSpectralValues(path);
      FAIL();
    } catch (const SpectrumError& e) {
      EXPECT_NE(std::string(e.what()).find("a spectral file holds at most"), std::string::npos) << e.what();
    }
  }
  // A million-character token must not be echoed whole. The message stays under 200 characters and
  // quotes the token's start followed by "...".
  try {
    ReadSpectralValues(Write("long.asc", std::string(1000000, '1') + "x\n"));
    FAIL();
  } catch (const SpectrumError& e) {
    EXPECT_LT(std::string(e.what()).size(), 200u);
    EXPECT_NE(std::string(e.what()).find("\"1111111111111111111111111111111111111111\"..."), std::string::npos);
  }
}

// The writer refuses, in turn: an axis shorter than the values; an unknown extension; no values;
// NaN; and 2e8, whose 3.2e9 sixteenths exceed the int32 range of .spc. The refused .spc must not
// be created at all.
TEST_F(SpectraFiles, WriterRefusesWhatCannotBeReadBack) {
  const std::vector<double> two{1, 2};
  EXPECT_THROW(WriteSpectrumFile(Path("a.dat"), two, std::vector<double>{1}), SpectrumError);
  EXPECT_THROW(WriteSpectrumFile(Path("a.txt"), two), SpectrumError);
  EXPECT_THROW(WriteSpectrumFile(Path("a.asc"), std::vector<double>{}), SpectrumError);
  EXPECT_THROW(WriteSpectrumFile(Path("a.asc"), std::vector<double>{NAN}), SpectrumError);
  EXPECT_THROW(WriteSpectrumFile(Path("a.spc"), std::vector<double>{2e8}), SpectrumError);
  EXPECT_FALSE(fs::exists(Path("a.spc")));
}

}  // namespace

// A spectral file name that is not a regular file has no size to check: a
// link to /dev/zero would be read without end and a FIFO would block the
// program. Both are refused at once, for every format.
TEST_F(SpectraFiles, PipesAndDevicesAreRefusedAtOnceWhateverTheFormat) {
  // mkfifo is the POSIX call, so this test needs a POSIX system. The fifo has no writer, so a
  // reader that opened it would wait.
  for (const char* name : {"fifo.dat", "fifo.asc", "fifo.spc", "fifo.DTA", "fifo.csv"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(::mkfifo(Path(name).c_str(), 0644), 0);
    EXPECT_THROW(ReadSpectralValues(Path(name)), SpectrumError);
  }
  for (const char* name : {"zero.dat", "zero.spc", "zero.asc"}) {
    SCOPED_TRACE(name);
    // The link points to a device, which is not a regular file. The message must name the link's
    // own path.
    fs::create_symlink("/dev/zero", Path(name));
    try {
      ReadSpectralValues(Path(name));
      FAIL();
    } catch (const SpectrumError& e) {
      EXPECT_NE(std::string(e.what()).find(Path(name)), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
  }
}
