#pragma once
// The shared secret of the optimization link. Without a token the link
// works as it always did: every connection is served. With a token, each
// connection (requests and deliveries alike) must begin with
//   Token=SECRET;
// before its first message; a connection that does not is closed unread
// and gets no reply. The messages themselves are unchanged.
//
// The secret only keeps out those who do not know it: it travels in clear
// text, so across machines the link belongs on a network that is trusted or
// in a tunnel (ssh -L) that encrypts it.
#include <string>
#include <string_view>

#include "link/link_service.h"

namespace korvel {

inline constexpr std::string_view kTokenPrefix = "Token=";

enum class TokenStatus {
  kIncomplete,  // fewer characters than the token line has arrived; wait
  kAccepted,    // the token line matched and was taken from the input
  kRefused,     // anything else: close the connection
};

// The text a client sends first: "Token=" + token + ";".
std::string TokenLine(std::string_view token);

// Checks the start of `input` against the token line of `token` (which must
// not be empty). The comparison waits until the whole line can be compared
// (or the sender paused, `idle`) and takes the same time wherever the first
// difference lies, so a peer learns nothing of the secret by trying it
// character by character.
TokenStatus TakeToken(LinkInput& input, std::string_view token, bool idle);

}  // namespace korvel
