/*
 * Exercises the common helpers under GoogleTest: half-even rounding, fixed-width formatting
 * whatever the locale, line splitting, and the reading and atomic writing of files. The file tests
 * make scratch folders under the system's temporary folder and plant links, pipes and devices at
 * target names. They then check that a refused read or write names the path and the cause, leaves
 * the target's type as it was, and leaves no temporary file behind. A parameter table drives the
 * refusal cases, and a case is skipped where the system cannot make its object.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "common/fixed_format.h"
#include "common/rounding.h"
#include "common/text_file.h"

using namespace common;

// Exact halves go to the even neighbour in either sign, values just off the half round normally,
// and TruncToInt drops the fraction toward zero.
TEST(Rounding, HalvesGoToEven) {
  EXPECT_EQ(RoundHalfEven(2.5), 2.0);
  EXPECT_EQ(RoundHalfEven(3.5), 4.0);
  EXPECT_EQ(RoundHalfEven(-2.5), -2.0);
  EXPECT_EQ(RoundHalfEven(-3.5), -4.0);
  EXPECT_EQ(RoundHalfEven(2.4999), 2.0);
  EXPECT_EQ(RoundHalfEven(2.5001), 3.0);
  EXPECT_EQ(TruncToInt(-2.7), -2);
  EXPECT_EQ(TruncToInt(2.7), 2);
}

// The width is only a minimum: 12345.678 at 2 decimals needs 8 characters and gets all of them
// though 4 were asked, and -0.0001 at 3 decimals prints without a minus sign.
TEST(FixedFormat, WidthDecimalsPadsButNeverCuts) {
  EXPECT_EQ(FormatFixed(3.14159, 7, 3), "  3.142");
  EXPECT_EQ(FormatFixed(-2.0, 3, 0), " -2");
  EXPECT_EQ(FormatFixed(12345.678, 4, 2), "12345.68");
  EXPECT_EQ(FormatFixed(-0.0001, 6, 3), " 0.000");
  EXPECT_EQ(FormatInt(-12), "-12");
  EXPECT_EQ(FormatBool(true), "TRUE");
}

// The old locale name is copied before switching because the next setlocale call may overwrite the
// string it points to; it is restored after the check.
TEST(FixedFormat, DecimalPointWhateverTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale here";
  EXPECT_EQ(FormatFixed(1.5, 4, 2), "1.50");
  std::setlocale(LC_ALL, saved.c_str());
}

// A final line end adds no empty line, but a blank line before it does: "a\r\n\r\n" gives "a" and
// "".
TEST(TextFile, ReadsCrLfAndLfAlike) {
  EXPECT_EQ(SplitLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(SplitLines("").empty());
}

// The written bytes show CR LF endings and the plus-minus sign as the single byte 0xB1, and both
// throws check that a missing folder or file surfaces as FileError.
TEST(TextFile, AtomicWriteReplacesAndFailsWithoutDamage) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "common_test_atomic";
  fs::create_directories(dir);
  const std::string path = (dir / "out.txt").string();
  CrLfText t;
  t.Line("one");
  t.Line(std::string("x") + kPlusMinus);
  WriteFileAtomically(path, t.str());
  EXPECT_EQ(ReadFileBytes(path), std::string("one\r\nx\xB1\r\n"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
  EXPECT_THROW(WriteFileAtomically((dir / "missing" / "x.txt").string(), "z"), FileError);
  EXPECT_THROW(ReadFileBytes((dir / "nope.txt").string()), FileError);
  fs::remove_all(dir);
}

// The permissions are narrowed between two writes, so the second write must carry them over to the
// file that replaces the first rather than use default bits.
TEST(TextFile, AtomicWriteFollowsNoPlantedLinkAndKeepsThePermissions) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "common_test_atomic_safe";
  // Removing first clears a folder, planted links included, that an aborted earlier run left
  // behind.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "out.txt").string();
  const std::string victim = (dir / "victim.txt").string();
  WriteFileAtomically(victim, "keep");
  // Links at the names a writer with a fixed temporary name would use.
  fs::create_symlink(victim, path + ".tmp~");
  fs::create_symlink(victim, dir / ".out.txt.tmp");
  WriteFileAtomically(path, "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteFileAtomically(path, "new");
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_EQ(ReadFileBytes(victim), "keep");
  // Masking with perms::all drops any bits outside the permission set before comparing.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::remove_all(dir);
}

// The message must carry the system's own "Is a directory" text, and the folder must survive with
// nothing else created beside it.
TEST(TextFile, AtomicWriteOntoAFolderNamesTheRealCause) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "common_test_atomic_folder";
  fs::remove_all(dir);
  fs::create_directories(dir / "target");
  try {
    WriteFileAtomically((dir / "target").string(), "z");
    ADD_FAILURE() << "a folder was replaced";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_directory(dir / "target"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
  fs::remove_all(dir);
}

namespace {

namespace fs = std::filesystem;

// A fresh folder of its own for one test, removed afterwards.
struct ScratchFolder {
  // The process id keeps the cases of one table, run side by side by ctest,
  // out of each other's folders.
  explicit ScratchFolder(const std::string& name)
      : path(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    // Removing first empties a folder that an earlier process with the same id left behind.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  // Runs when a test returns early through a failed ASSERT or a skip, so the folder goes in those
  // cases too.
  ~ScratchFolder() { fs::remove_all(path); }
  // Counts only the entries directly inside the folder; the tests use it to see that no temporary
  // file remains.
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
  }
  fs::path path;
};

// One refusal case: the name also becomes the test's suffix through the instantiation's name
// generator.
struct NotReplaceable {
  const char* name;
  // Makes the thing at `target` (beside it lies "real.txt"); false when this
  // system cannot make it.
  bool (*make)(const fs::path& target);
  const char* said;  // what the refusal says
};

// Each entry makes a different thing at the target that must not be replaced; mkfifo and mknod
// report failure as false, which skips the case.
const NotReplaceable kNotReplaceable[] = {
    {"LinkToARegularFile", [](const fs::path& t) { fs::create_symlink(t.parent_path() / "real.txt", t); return true; },
     "symbolic link"},
    {"LinkToADevice", [](const fs::path& t) { fs::create_symlink("/dev/null", t); return true; }, "symbolic link"},
    {"Fifo", [](const fs::path& t) { return ::mkfifo(t.c_str(), 0644) == 0; }, "pipe"},
    {"DeviceNode", [](const fs::path& t) { return ::mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, "device"},
    {"WriteProtectedFile",
     [](const fs::path& t) {
       // Written through the writer under test, then made read-only for everyone, so no write bit
       // remains.
       WriteFileAtomically(t.string(), "precious");
       fs::permissions(t, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       return true;
     },
     "write-protected"},
};

class AtomicWriteRefuses : public ::testing::TestWithParam<NotReplaceable> {};

TEST_P(AtomicWriteRefuses, WhatIsNotAWritableRegularFileAndLeavesItAsItWas) {
  ScratchFolder dir("common_test_refuse");
  WriteFileAtomically((dir.path / "real.txt").string(), "real");
  const fs::path target = dir.path / "out.pdf";
  if (!GetParam().make(target)) GTEST_SKIP() << "cannot make one here";
  // symlink_status does not follow links, so a link that had been replaced by a regular file would
  // show as a different type.
  const auto before = fs::symlink_status(target).type();
  try {
    WriteFileAtomically(target.string(), "new bytes");
    ADD_FAILURE() << "replaced";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().said), std::string::npos) << e.what();
  }
  EXPECT_EQ(fs::symlink_status(target).type(), before);
  EXPECT_EQ(ReadFileBytes((dir.path / "real.txt").string()), "real");
  // Two entries: real.txt and the untouched target.
  EXPECT_EQ(dir.Entries(), 2u) << "no temporary file left";
}

// Gives each case its table name as the test suffix, such as .../Fifo.
INSTANTIATE_TEST_SUITE_P(TextFile, AtomicWriteRefuses, ::testing::ValuesIn(kNotReplaceable),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// OutputFile must fail in its constructor for a missing folder, hold exactly one temporary file
// while alive, remove it when destroyed without Commit, and refuse a second Commit.
TEST(TextFile, OutputFileFindsAnUnwritableFolderBeforeTheWorkAndLeavesNothingWhenAbandoned) {
  ScratchFolder dir("common_test_output_file");
  EXPECT_THROW(OutputFile((dir.path / "missing" / "x.pdf").string()), FileError);
  {
    OutputFile out((dir.path / "x.pdf").string());
    EXPECT_EQ(dir.Entries(), 1u) << "the temporary file exists while the work is done";
  }
  EXPECT_EQ(dir.Entries(), 0u) << "an abandoned output leaves nothing behind";
  OutputFile out((dir.path / "x.pdf").string());
  out.Commit("%PDF");
  EXPECT_EQ(ReadFileBytes((dir.path / "x.pdf").string()), "%PDF");
  // After a successful Commit the descriptor is already closed, so a second call throws instead of
  // writing.
  EXPECT_THROW(out.Commit("again"), FileError);
}

// A FIFO with no writer and a link to /dev/zero are both refused by their type before any read,
// and the limit is inclusive: 5 bytes pass at a limit of 5 and fail at 4.
TEST(TextFile, ReadingRefusesPipesAndDevicesWithoutWaitingAndKeepsTheLimit) {
  ScratchFolder dir("common_test_read_special");
  const fs::path fifo = dir.path / "spectrum.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // No writer is ever attached: a reader that opened it plainly would wait.
  EXPECT_THROW(ReadFileBytes(fifo.string()), FileError);
  const fs::path zero = dir.path / "zero.dat";
  fs::create_symlink("/dev/zero", zero);
  try {
    ReadFileBytes(zero.string());
    ADD_FAILURE() << "a device was read";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
  }
  const std::string small = (dir.path / "small.txt").string();
  WriteFileAtomically(small, "12345");
  EXPECT_EQ(ReadFileBytes(small, 5), "12345");
  EXPECT_THROW(ReadFileBytes(small, 4), FileError);
}

}  // namespace
