// Damaged project files: each is refused with the file and the line, or
// read correctly; none silently loses or shifts values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/text_file.h"
#include "mtp_test_support.h"
#include "project/mtp_reader.h"
#include "project/mtp_writer.h"

using namespace korvel;
using namespace korvel::mtp_test;

namespace {

// The worked example with a second experiment on y.dat.
std::string TwoExperiments() {
  std::string text = common::ReadFileBytes(Fixture("worked_example.mtp"));
  // Copies from the line end before the first block header to the end of the file, so the copy
  // repeats the first experiment block, starting with its own line end.
  const std::size_t block = text.find("\r\nSpectrum characteristics-1:");
  std::string second = text.substr(block);
  // The first "-1:" and the first "x.dat" in the copy are the block number and the spectrum file
  // name.
  second.replace(second.find("-1:"), 3, "-2:");
  second.replace(second.find("x.dat"), 5, "y.dat");
  return text + second;
}

// 1-based line of the first occurrence of `piece` in `text`.
int LineOf(const std::string& text, const std::string& piece, std::size_t from = 0) {
  const std::size_t at = text.find(piece, from);
  EXPECT_NE(at, std::string::npos) << piece;
  // Counts the '\n' before the match; + 1 makes the result 1-based.
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

struct Damage {
  const char* name;
  const char* find;     // text replaced at its first occurrence (in the second block when `second`)
  const char* replace;  // by this; "" with cut = true cuts the file right after `find`
  bool cut;
  bool second;
  const char* expected;  // part of the message
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const Damage& d) { return os << d.name; }

class MtpDamage : public ScratchDir, public ::testing::WithParamInterface<Damage> {};

TEST_P(MtpDamage, IsRefusedWithFileAndLine) {
  const Damage& d = GetParam();
  std::string text = TwoExperiments();
  // Searching from the second header makes `second` cases damage the second block, for example
  // NegativeSweep's sweep of y.dat.
  const std::size_t from = d.second ? text.find("Spectrum characteristics-2:") : 0;
  const std::size_t at = text.find(d.find, from);
  ASSERT_NE(at, std::string::npos);
  // Taken before the edit, so it names the line that is about to be damaged.
  const int line = LineOf(text, d.find, from);
  if (d.cut)
    text.resize(at + std::string(d.find).size());
  else
    text.replace(at, std::string(d.find).size(), d.replace);
  // The refusal names the damaged line, or the last line when the file ends
  // too early.
  const int expected_line = d.cut ? static_cast<int>(common::SplitLines(text).size()) : line;

  auto project = NewProject();
  project->ProjectDir = DirWithSlash();
  const std::string path = WriteFile("damaged.mtp", text);
  try {
    ReadProject(*project, path);
    ADD_FAILURE() << "accepted, with " << project->ExperimentCount << " experiments";
  } catch (const FormatError& e) {
    EXPECT_EQ(e.file, path);
    EXPECT_EQ(e.line, expected_line) << e.what();
    EXPECT_NE(std::string(e.what()).find(d.expected), std::string::npos) << e.what();
  }
  // A refused file must leave the project with no experiments at all, not with the first block
  // read.
  EXPECT_EQ(project->ExperimentCount, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x_POP"));
}

// Each case replaces its `find` text or cuts the file after it. For example, HugeSweep puts 1e308
// in place of the first block's 100.00, which is above the 1e+15 bound the message names.
// ControlCharacterInsideANumber expects the \v to be shown as ?.
const Damage kDamages[] = {
    {"CenterFieldZero", "3350.000 100.00", "0.000 100.00", false, false, "center field 0 is not positive"},
    {"NegativeSweep", "3350.000 100.00", "3350.000 -100.00", false, true, "sweep -100 is not positive"},
    {"HugeSweep", "3350.000 100.00", "3350.000 1e308", false, false, "exceeds 1e+15"},
    {"ZeroFrequency", "9.40000", "0.0", false, false, "frequency 0 is not positive"},
    {"HugeTensor", "2.0088", "-1e308", false, false, "gxx: -1e+308 exceeds"},
    {"HugeSinglePrecisionSetting", "0.10\r\n200\r\nHybrid", "1e308\r\n200\r\nHybrid", false, false,
     "initial simplex step"},
    {"HugeDomainValue", "1 2 iso 1.000", "1 2 iso 1e308", false, true, "exceeds"},
    {"ControlCharacterInsideANumber", "3350.000 100.00 9.40000", "3350.000 100\v.00 9.40000", false, false,
     "found \"100?.00\""},
    {"FormFeedBetweenNumbers", "3350.000 100.00 9.40000", "3350.000 100.00\f9.40000", false, true, "found"},
    {"CarriageReturnInAFileName", "y.dat", "y\r.dat", false, true, "control character 0x0D"},
    {"DamagedBlockHeader", "Spectrum characteristics-2:", "Spectrum charXcteristics-2:", false, false,
     "Spectrum characteristics"},
    {"CutInsideTheSecondBlockHeader", "45)\r\n\r\n\r\nSpectrum charac", "", true, false, "Spectrum characteristics"},
    {"CutInsideTheFirstFitnessLine", " 1.234 (S", "", true, false, "cut short"},
    {"CutBeforeTheLastFitnessLine", "Hi2 (tip: 0):\r\n", "", true, true, "end of the file"},
    {"CutInsideTheLastFitnessLine", " 1.234 (S/N= 4", "", true, true, "cut short"},
};

INSTANTIATE_TEST_SUITE_P(Project, MtpDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class MtpCuts : public ScratchDir {};

// A file cut at any byte is refused, or holds the whole first block and
// nothing but line ends after it (a file of one experiment), or is read whole.
TEST_F(MtpCuts, NoCutLosesAnExperimentSilently) {
  const std::string full = TwoExperiments();
  const std::string first_end = " 1.234 (S/N= 45)";
  // end1 is the byte after the first block's fitness line; end2, found by rfind, is the byte after
  // the last one.
  const std::size_t end1 = full.find(first_end) + first_end.size();
  const std::size_t end2 = full.rfind(first_end) + first_end.size();
  const std::string path = Path("cut.mtp");
  // Every cut from the first block header to one byte short of the whole file is tried.
  for (std::size_t cut = full.find("Spectrum characteristics-1:"); cut < full.size(); ++cut) {
    const std::string text = full.substr(0, cut);
    common::WriteFileAtomically(path, text);
    auto project = NewProject();
    try {
      ReadProjectFile(*project, path);
    } catch (const FormatError&) {
      // A refusal is an accepted outcome for any cut.
      continue;
    }
    if (project->ExperimentCount == 2) {
      // Both experiments may be read only when the cut keeps all of the second fitness line.
      EXPECT_GE(cut, end2) << "cut at byte " << cut;
    } else {
      EXPECT_EQ(project->ExperimentCount, 1) << "cut at byte " << cut;
      EXPECT_GE(cut, end1) << "cut at byte " << cut;
      // A one-experiment result is allowed only if nothing but \r or \n follows the first block.
      EXPECT_EQ(text.find_first_not_of("\r\n", end1), std::string::npos) << "cut at byte " << cut;
    }
  }
}

TEST_F(MtpCuts, AByteOrderMarkIsSkipped) {
  auto project = NewProject();
  // The three UTF-8 byte-order-mark bytes are prepended; the values read must be the same as
  // without them.
  ReadProjectFile(*project, WriteFile("bom.mtp", "\xEF\xBB\xBF" + TwoExperiments()));
  EXPECT_DOUBLE_EQ(project->vreca.settings.gxx, 2.0088);
  EXPECT_DOUBLE_EQ(project->vreca.settings.Azz, 33.5);
  EXPECT_EQ(project->ExperimentCount, 2);
}

TEST_F(MtpCuts, ReadingTheFileAloneCreatesNoResultFolder) {
  auto project = NewProject();
  project->ProjectDir = DirWithSlash();
  ReadProjectFile(*project, WriteFile("p.mtp", TwoExperiments()));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x_POP"));
  // Folders appear only on this explicit call, one per spectrum file, named from x.dat and y.dat.
  CreateResultFolders(*project);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "x_POP"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "y_POP"));
}

}  // namespace
