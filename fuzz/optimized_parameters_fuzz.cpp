// The optimized-parameters message: any bytes are taken, wait for more or
// are refused; what is taken can be saved, and the saved file reads back.
#include <memory>

#include "common/text_file.h"
#include "fuzz_input.h"
#include "link/optimized_parameters.h"
#include "project/mtp_reader.h"
#include "project/mtp_writer.h"

using namespace korvel;

namespace {

// Loaded from KORVEL_FUZZ_PROJECT once per process and kept in a function-local static, so every
// input is parsed against the same project.
const Project& Served() {
  static const std::unique_ptr<Project> project = [] {
    auto p = std::make_unique<Project>();
    ReadProjectFile(*p, KORVEL_FUZZ_PROJECT);
    return p;
  }();
  return *project;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Project& served = Served();
  const std::string_view text = fuzz::Text(data, size);
  for (bool at_end : {false, true}) {
    const OptimizedParse parse = ParseOptimizedParameters(text, at_end, served);
    // Messages that are waiting for more bytes or refused need no further check; only complete
    // ones are committed and saved.
    if (parse.status != OptimizedStatus::kComplete) continue;
    fuzz::Require(parse.length <= text.size(), "a message longer than the buffer");
    // Each commit goes to a fresh copy, so nothing carries over from one input to the next.
    auto project = std::make_unique<Project>(served);
    CommitOptimizedParameters(*project, parse);
    SelectAllForSave(*project);
    std::string written;
    try {
      written = ProjectFileText(*project);
    } catch (const common::FileError& e) {
      // Unlike the roundtrip target, no writer refusal is allowed here: a committed message must
      // always save.
      fuzz::Require(false, e.what());
    }
    auto reread = std::make_unique<Project>();
    try {
      // The saved text only has to read back without a FormatError.
      ReadProjectText(*reread, "delivered.mtp", written);
    } catch (const FormatError& e) {
      fuzz::Require(false, e.what());
    }
  }
  return 0;
}
