// Whatever the .mtp reader accepts, the writer writes, and the reader reads
// that back to the same project: writing it again gives the same bytes.
#include <memory>

#include "common/text_file.h"
#include "fuzz_input.h"
#include "project/mtp_reader.h"
#include "project/mtp_writer.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto first = std::make_unique<Project>();
  try {
    ReadProjectText(*first, "fuzz.mtp", fuzz::Text(data, size));
  } catch (const FormatError&) {
    return 0;
  }
  SelectAllForSave(*first);
  std::string written;
  try {
    written = ProjectFileText(*first);
  } catch (const common::FileError& e) {
    fuzz::Require(false, e.what());
  }
  fuzz::Require(!written.empty(), "an accepted project wrote nothing");
  auto second = std::make_unique<Project>();
  try {
    ReadProjectText(*second, "fuzz.mtp", written);
  } catch (const FormatError& e) {
    fuzz::Require(false, e.what());
  }
  SelectAllForSave(*second);
  fuzz::Require(second->ExperimentCount == first->ExperimentCount, "the experiment count changed");
  fuzz::Require(ProjectFileText(*second) == written, "writing the project read back gave other bytes");
  return 0;
}
