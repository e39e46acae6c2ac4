// The .mtp reader, as a project file and as the defaults file: any input is
// read or refused with a FormatError, and a refusal leaves the project as
// it was.
#include <memory>

#include "fuzz_input.h"
#include "project/mtp_reader.h"
#include "project/mtp_writer.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  for (const char* name : {"fuzz.mtp", "def_par2.mtp"}) {
    auto project = std::make_unique<Project>();
    project->ExperimentCount = 1;
    project->Experiment(1).SpectrumCount = 1;
    project->Experiment(1).DomainCount = 2;
    project->Experiment(1).Domains[2].type = kMes;
    const auto before = std::make_unique<Project>(*project);
    try {
      ReadProjectText(*project, name, text);
    } catch (const FormatError&) {
      fuzz::Require(project->ExperimentCount == before->ExperimentCount && project->MtpFileName.empty(),
                    "a refused file changed the project");
      continue;
    }
    fuzz::Require(project->ExperimentCount >= 1 && project->ExperimentCount <= kMaxExperiments,
                  "experiment count out of range");
  }
  return 0;
}
