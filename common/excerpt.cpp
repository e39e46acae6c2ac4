/*
 * Cuts text to kExcerptLength bytes for messages through one shared helper, and both public forms
 * append "..." only when bytes were dropped.
 */
#include "common/excerpt.h"

namespace common {

namespace {

std::string Cut(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, kExcerptLength)) {
    const auto byte = static_cast<unsigned char>(c);
    // The unsigned cast leaves bytes 0x80 and above as they are.
    out.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
  }
  return out;
}

}  // namespace

std::string QuotedExcerpt(std::string_view text) {
  return "\"" + Cut(text) + "\"" + (text.size() > kExcerptLength ? "..." : "");
}

std::string Excerpt(std::string_view text) {
  return Cut(text) + (text.size() > kExcerptLength ? "..." : "");
}

}  // namespace common
