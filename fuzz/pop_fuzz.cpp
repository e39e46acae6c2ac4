// The population file reader: any input is read or refused with a
// VeltaError that leaves the batch as it was; every record read is written
// as a line that reads back and writes again the same.
#include "fuzz_input.h"
#include "popfile/pop_file.h"
#include "velta_error.h"

using namespace korvel;
using namespace velta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A batch reserves its full capacity (tens of megabytes) when made, so
  // the two are made once and emptied for each input.
  static RecordBatch batch;
  static RecordBatch again;
  batch.Reset();
  try {
    ReadPopulationText(batch, std::string(fuzz::Text(data, size)), "fuzz.pop");
  } catch (const VeltaError&) {
    fuzz::Require(batch.RecordCount() == 0 && batch.RunFileCount == 0, "a refused file changed the batch");
    return 0;
  }
  // A file without records is no run; one with records is run file 1.
  fuzz::Require(batch.RunFileCount == (batch.RecordCount() > 0 ? 1 : 0), "the run file was counted wrongly");
  for (const SolutionRecord& record : batch.Records) {
    const std::string line = RecordLine(record);
    again.Reset();
    try {
      ReadPopulationText(again, line + "\r\n", "line.pop");
    } catch (const VeltaError& e) {
      fuzz::Require(false, e.what());
    }
    fuzz::Require(again.RecordCount() == 1, "a written record did not read back as one");
    fuzz::Require(RecordLine(again.Records.back()) == line, "a record read back wrote other text");
  }
  return 0;
}
