/*
 * Tests that CheckProjectLines reports each fault as exactly one warning that starts with the file
 * name and the 1-based line, and that ReadProject refuses a domain line that is one value short,
 * at that same line. The fixture keeps the bundled example's lines up to its first experiment
 * block and appends one hand-written block. It also sets tensor values and iso upper limits, so
 * the unspoiled project yields no warning. Each parameterized case spoils the lines or the
 * settings through a function pointer. The test then finds the expected line at an offset from the
 * domain line, or as the first line starting with a given text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "project/mtp_checks.h"
#include "project/mtp_reader.h"
#include "temp_dir.h"

using namespace korvel;

namespace {

// The bundled example's header and one hand-written experiment block.
class HandWrittenProject : public ::testing::Test {
 protected:
  // Header lines of the example followed by the hand-written block; cases edit this vector before
  // Check reads it.
  std::vector<std::string> lines;
  ProjectSettings settings;

  void SetUp() override {
    for (const std::string& l : common::ReadTextLines(std::string(KORVEL_EXAMPLES) + "/example.mtp")) {
      // rfind(prefix, 0) == 0 is a starts-with test; stopping at the first block header drops
      // every experiment the example file holds.
      if (l.rfind("Spectrum characteristics", 0) == 0) break;
      lines.push_back(l);
    }
    // One spectrum, one iso domain with six values, an error line that reports a failed
    // calculation, six switches, group number 1, and the fitness line.
    for (const char* l : {"Spectrum characteristics-1:", "1", "iso1.dat", "3384.000 100.00 9.50000 0.000",
                          "Domains - types, parameters, errors, switches, group number:", "1",
                          "1 2 iso 0.800 0.360 0.720 1.0000 1.000000 1.000",
                          "1 2 iso Error calculation not successful", "1 2 iso T T T F F F ", "1", "Hi2 (tip: 0):",
                          " 1.000 (S/N= 99)"})
      lines.push_back(l);
    // Nonzero principal values; ZeroTensor zeroes Azz to draw its warning.
    settings.gxx = settings.gyy = settings.gzz = 2;
    settings.Axx = settings.Ayy = settings.Azz = 6;
    // Upper limit 10 for all six iso parameters, so 0.360 and the other start values fit, while
    // the 12.0 of StartValueAboveItsLimit does not.
    for (int k = 0; k < 6; ++k) settings.LimitMax[kIso][k] = 10;
  }
  // Index of the first line that starts with `start`, or lines.size() when no line does.
  std::size_t Line(const std::string& start) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(start, 0) == 0) return i;
    return lines.size();
  }
  std::vector<std::string> Check() const { return CheckProjectLines("p.mtp", lines, settings); }
};

}  // namespace

// gtest evaluates the streamed message only on failure, and then the result is non-empty, so
// front() is valid there.
TEST_F(HandWrittenProject, ASoundProjectGivesNoWarning) { EXPECT_TRUE(Check().empty()) << Check().front(); }

struct Fault {
  const char* name;
  // The domain line's index is passed so that cases can address the lines after it.
  void (*spoil)(std::vector<std::string>& lines, ProjectSettings& s, std::size_t domain_line);
  int line_offset;  // from the domain line; -1: the line named by `at`
  const char* at;   // the start of the line the warning names, when line_offset < 0
  const char* text;
};

class HandWrittenFaults : public HandWrittenProject, public ::testing::WithParamInterface<Fault> {};

TEST_P(HandWrittenFaults, AreWarnedWithFileAndLine) {
  const Fault& f = GetParam();
  const std::size_t domain = Line("1 2 iso 0.800");
  f.spoil(lines, settings, domain);
  const std::size_t expected = f.line_offset >= 0 ? domain + static_cast<std::size_t>(f.line_offset) : Line(f.at);
  const auto warnings = Check();
  ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "none" : warnings.front());
  EXPECT_EQ(warnings[0].rfind("p.mtp:" + std::to_string(expected + 1) + ": ", 0), 0u) << warnings[0];
  EXPECT_NE(warnings[0].find(f.text), std::string::npos) << warnings[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandWrittenFaults,
    ::testing::Values(
        Fault{"StartValueAboveItsLimit", [](auto& l, auto&, std::size_t d) { l[d] = "1 2 iso 0.800 12.0 0.720 1.0000 1.000000 1.000"; },
              0, "", "tc = 12.0 lies outside its limits 0.000 .. 10.000"},
        Fault{"ExtraValues", [](auto& l, auto&, std::size_t d) { l[d] += " 0.5 0.5"; }, 0, "", "2 extra number(s)"},
        Fault{"ShortSwitchLine", [](auto& l, auto&, std::size_t d) { l[d + 2] = "1 2 iso T T T"; }, 2, "",
              "has 3 of the 6 switches"},
        Fault{"UnknownOptimizer", [](auto& l, auto&, std::size_t) {
                // i + 1 < size keeps l[i + 1] in range; the line after the "Optimization used:"
                // heading is replaced.
                for (std::size_t i = 0; i + 1 < l.size(); ++i)
                  if (l[i].rfind("Optimization used:", 0) == 0) l[i + 1] = "XYZ";
              }, -1, "XYZ", "\"XYZ\" is neither \"DSO\" nor \"HEA\""},
        Fault{"ZeroTensor", [](auto&, auto& s, std::size_t) { s.Azz = 0; }, -1, "2.0088", "principal value is zero"},
        Fault{"NoHeader", [](auto& l, auto& s, std::size_t) {
                // Dropping the first line and blanking the settings removes the tensor section;
                // the warning is then expected on the line starting with 2.0088.
                l.erase(l.begin());
                s = ProjectSettings{};
                // The iso limits are restored so that the missing section is the only fault.
                for (int k = 0; k < 6; ++k) s.LimitMax[kIso][k] = 10;
              }, -1, "2.0088", "no \"Tensors:\" section"}),
    [](const auto& p) { return std::string(p.param.name); });

// A missing value is reported on the domain line itself, not where a
// free-format read would run into the next line's numbers.
TEST(MtpReaderChecks, AMissingParameterIsReportedOnItsOwnLine) {
  const auto dir = korvel::testing::PrivateTempDir("korvel_checks");
  std::filesystem::create_directories(dir);
  std::string text = common::ReadFileBytes(std::string(KORVEL_EXAMPLES) + "/example.mtp");
  const std::string full = "1 2 iso 0.800 0.360 0.720 1.0000 1.000000 1.000";
  const auto at = text.find(full);
  ASSERT_NE(at, std::string::npos);
  // Drops one of the six numbers (1.000000), leaving five, so a free-format read would have to
  // take the sixth from the next line.
  text.replace(at, full.size(), "1 2 iso 0.800 0.360 0.720 1.0000 1.000");
  // Counts the line ends before the match; + 1 gives the 1-based line of the edited domain line.
  const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) + 1;
  const std::string path = (dir / "missing.mtp").string();
  common::WriteFileAtomically(path, text);
  auto project = std::make_unique<Project>();
  try {
    ReadProject(*project, path);
    FAIL() << "accepted";
  } catch (const FormatError& e) {
    // The refusal must name the short line itself, not the line where the reader ran out of
    // numbers.
    EXPECT_EQ(e.line, static_cast<int>(line)) << e.what();
    EXPECT_NE(std::string(e.what()).find("expected the value of d (iso has 6 values, the line 5)"),
              std::string::npos)
        << e.what();
  }
  std::filesystem::remove_all(dir);
}
