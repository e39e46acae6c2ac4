// The settings file reader: any text parses, and what it gives writes and
// reads back to the same text.
#include "fuzz_input.h"
#include "report/ini_file.h"
#include "report/velta_ini.h"

using namespace korvel;
using namespace velta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  ParseVeltaIni(text);
  const std::string written = IniFile::Parse(text).Text();
  fuzz::Require(IniFile::Parse(written).Text() == written, "a settings file read back wrote other text");
  return 0;
}
