#include "common/excerpt.h"

namespace common {

std::string QuotedExcerpt(std::string_view text) {
  std::string out = "\"";
  for (char c : text.substr(0, kExcerptLength)) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
  }
  out.push_back('"');
  if (text.size() > kExcerptLength) out += "...";
  return out;
}

}  // namespace common
