// Whatever the .mtp reader accepts, the writer writes (unless a spectrum's
// setting would be written as one that breaks the rules, which it refuses),
// and the reader reads that back to the same project: writing it again gives
// the same bytes.
#include <memory>
#include <string_view>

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
    // The reader takes a sweep of 0.001 G, which the writer refuses: it
    // would be written as 0. Any other refusal is a fault.
    fuzz::Require(std::string_view(e.what()).find(" as written (") != std::string_view::npos, e.what());
    return 0;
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
