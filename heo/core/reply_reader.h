#pragma once
// Taking the link's replies apart on the remote side. The link's messages
// carry no terminator: a reply is complete when the sender has paused
// (nothing more for `idle`), which on the link's one-request-one-reply
// exchange is always the case after a reply. Acknowledgements ("000000" and
// a digit) may come before or between replies and are set aside.
//
// A reply must be whole within the caller's timeout and at most
// kMaxReplyBytes long: a peer that trickles bytes so that it never pauses,
// or that streams without end, is cut off with a LinkError instead of being
// waited for, or buffered, for ever.
#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace heo {

// A failure of the link: a timeout, a closed connection, a reply too long.
class LinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The longest reply taken: a parameters message of five spectra and five
// domains is a few kilobytes, a spectra message about 3 KB. The serving
// side limits its input to the same.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{256} << 10;

// Where the bytes come from (a socket, or a test's script).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Waits at most `wait` for bytes and appends what has arrived to `out`
  // (at most `room` bytes). Returns false when nothing came within `wait`.
  // Throws LinkError when the connection closed or failed.
  virtual bool Read(std::chrono::milliseconds wait, std::size_t room, std::string& out) = 0;
  // The clock the deadlines are measured on.
  virtual std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
};

class ReplyReader {
 public:
  ReplyReader(ByteSource& source, int idle_ms, std::size_t max_bytes = kMaxReplyBytes)
      : source_(source), idle_ms_(idle_ms), max_bytes_(max_bytes) {}

  // The next reply that is not an acknowledgement, taken whole once the
  // sender pauses. Throws LinkError when it is not whole within `timeout`
  // (counted from the call), when it grows past the byte limit, or when the
  // connection closes first.
  std::string Next(std::chrono::milliseconds timeout);

  // Waits for acknowledgement "000000" + code (other acknowledgements are
  // passed over). Throws LinkError on timeout or a closed connection, and
  // when more than the byte limit of other text piles up meanwhile.
  void WaitAck(char code, std::chrono::milliseconds timeout);

 private:
  bool Read(std::chrono::milliseconds wait);
  void DropAcks();

  ByteSource& source_;
  int idle_ms_;
  std::size_t max_bytes_;
  std::string buffer_;
  std::string acks_;  // codes of acknowledgements seen and not yet waited for
};

}  // namespace heo
