/*
 * Tests FindReference, which picks the reference MTP project for a run folder from the .mtp files
 * in a folder, and ReadSignalToNoise, which reads the S/N of a named spectrum from such a file.
 * Each file is built by ReferenceMtp from a spectrum path and a fit line, and the fixture
 * backdates its modification time so the choice can be tested by age. FindReference reports a
 * missing reference or spectrum through notes and throws a VeltaError listing the candidates when
 * it cannot choose.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "mtp_fixture.h"
#include "reference/reference_search.h"
#include "temp_folder.h"
#include "velta_error.h"

namespace velta {
namespace {

using velta::testing::ReferenceMtp;

class ReferenceSearch : public ::testing::Test {
 protected:
  // Backdates the file by age_hours so that tests can order candidates by their write times.
  std::string Write(const std::string& name, const std::string& spectrum, int age_hours) {
    const std::string path = folder_.Write(name, ReferenceMtp(spectrum, " 1.234 (S/N= 45)"));
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(age_hours));
    return path;
  }
  velta::testing::TempFolder folder_{"data"};
  std::vector<std::string> notes_;
};

TEST_F(ReferenceSearch, PrefersTheProjectNamedWithOneOverAnOlderOne) {
  // proj.mtp is 5 hours old and proj1.mtp 1 hour old; both name the same spectrum.
  Write("proj.mtp", "C:\\data\\proj.dat", 5);
  const std::string one = Write("proj1.mtp", "C:\\data\\proj.dat", 1);
  const ReferenceInfo info = FindReference(folder_.Path(), "proj", notes_);
  EXPECT_TRUE(info.ReferenceFound);
  EXPECT_EQ(info.ReferenceMtp, one);
  // The spectrum name keeps only the file name, even from a Windows path.
  EXPECT_EQ(info.SpectrumFileName, "proj.dat");
  EXPECT_FALSE(info.SpectrumFound);
  ASSERT_EQ(notes_.size(), 1u);
  // proj.dat is not written here, hence the note.
  EXPECT_EQ(notes_[0], "Spectrum data file is not found in the current folder. Weight correction would not start.");
}

TEST_F(ReferenceSearch, TakesTheProjectNamedForTheRunFolderOverAnOlderUnfittedOne) {
  const std::string fitted = folder_.Write("proj.mtp", ReferenceMtp("/data/proj.dat", " 1.234 (S/N= 2000)"));
  // The unfitted file has a zero fit value and S/N 0, and it is five hours older than proj.mtp.
  const std::string unfitted = folder_.Write("new_setup.mtp", ReferenceMtp("/data/proj.dat", " 0.000 (S/N= 0)"));
  std::filesystem::last_write_time(unfitted, std::filesystem::file_time_type::clock::now() - std::chrono::hours(5));
  const ReferenceInfo info = FindReference(folder_.Path(), "proj", notes_);
  EXPECT_EQ(info.ReferenceMtp, fitted);
  EXPECT_EQ(ReadSignalToNoise(info.ReferenceMtp, "proj", notes_), 2000);
}

TEST_F(ReferenceSearch, TakesTheOnlyProjectThatNamesTheSpectrumWhateverItsName) {
  // proj_wc1.mtp names the same spectrum but is not a candidate, as the error test below shows.
  // c.mtp names another spectrum, which leaves fit.mtp as the only match.
  Write("proj_wc1.mtp", "proj.dat", 9);
  const std::string only = Write("fit.mtp", "/data/proj.dat", 1);
  Write("c.mtp", "/data/other.dat", 9);
  folder_.Write("proj.dat", "x");
  const ReferenceInfo info = FindReference(folder_.Path(), "proj", notes_);
  EXPECT_EQ(info.ReferenceMtp, only);
  EXPECT_TRUE(info.SpectrumFound);
  EXPECT_TRUE(notes_.empty());
}

TEST_F(ReferenceSearch, RefusesSeveralProjectsNamedOtherwiseListingThem) {
  Write("proj_wc1.mtp", "proj.dat", 9);
  Write("a.mtp", "/data/proj.dat", 1);
  Write("b.mtp", "/data/proj.dat", 3);
  Write("c.mtp", "/data/other.dat", 9);
  // a.mtp and b.mtp both name /data/proj.dat, and neither has the run-folder name proj.mtp or
  // proj1.mtp, so FindReference cannot choose.
  try {
    FindReference(folder_.Path(), "proj", notes_);
    FAIL();
  } catch (const VeltaError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("name the spectrum of the run folder proj_POP: a.mtp, b.mtp;"), std::string::npos) << text;
    EXPECT_NE(text.find("none is named proj.mtp or proj1.mtp"), std::string::npos) << text;
    EXPECT_EQ(text.find("c.mtp"), std::string::npos) << text;
    EXPECT_EQ(text.find("wc1"), std::string::npos) << text;
  }
}

TEST_F(ReferenceSearch, NotesAMissingReference) {
  Write("c.mtp", "other.dat", 1);
  const ReferenceInfo info = FindReference(folder_.Path(), "proj", notes_);
  EXPECT_FALSE(info.ReferenceFound);
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_NE(notes_[0].find("Reference MTP file was not found"), std::string::npos);
}

TEST_F(ReferenceSearch, ReadsTheSignalToNoiseOfTheSpectrum) {
  const std::string path = folder_.Write("p.mtp", ReferenceMtp("proj.dat", " 1.234 (S/N= 45)"));
  EXPECT_EQ(ReadSignalToNoise(path, "proj", notes_), 45);
  // The S/N is returned only for the spectrum stem asked for; another stem gives no value.
  EXPECT_FALSE(ReadSignalToNoise(path, "other", notes_).has_value());
  EXPECT_TRUE(notes_.empty());
  // A block of two spectra: the first value, with a note.
  const std::string two = folder_.Write("q.mtp", ReferenceMtp("proj.dat", " 1.234 (S/N= 45, 38)"));
  EXPECT_EQ(ReadSignalToNoise(two, "proj", notes_), 45);
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_NE(notes_[0].find("the first value, 45, is used"), std::string::npos) << notes_[0];
  const std::string bad = folder_.Write("r.mtp", ReferenceMtp("proj.dat", " 1.234 (S/N= 45, x)"));
  try {
    ReadSignalToNoise(bad, "proj", notes_);
    FAIL();
  } catch (const VeltaError& e) {
    // The error names the file and the line holding the S/N field in the fixture's layout.
    EXPECT_NE(std::string(e.what()).find("r.mtp, line 17"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace velta
