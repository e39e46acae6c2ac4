/*
 * Builds the token line "Token=" + token + ";" and checks the start of a connection's input
 * against it before any message is read.
 */
#include "link/link_token.h"

namespace korvel {

std::string TokenLine(std::string_view token) {
  std::string line(kTokenPrefix);
  line.append(token);
  line.push_back(';');
  return line;
}

TokenStatus TakeToken(LinkInput& input, std::string_view token, bool idle) {
  const std::string expected = TokenLine(token);
  if (input.buffer.size() < expected.size()) return idle ? TokenStatus::kRefused : TokenStatus::kIncomplete;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    difference |= static_cast<unsigned char>(input.buffer[i] ^ expected[i]);
  if (difference != 0) return TokenStatus::kRefused;
  // Only the token line is removed; any message bytes after it stay for the feeds.
  input.buffer.erase(0, expected.size());
  return TokenStatus::kAccepted;
}

}  // namespace korvel
