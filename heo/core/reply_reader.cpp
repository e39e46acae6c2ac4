#include "reply_reader.h"

#include <algorithm>

namespace heo {

namespace {

using std::chrono::milliseconds;

bool IsAck(std::string_view s) {
  return s.size() >= 7 && s.substr(0, 6) == "000000" && s[6] >= '0' && s[6] <= '9';
}

milliseconds Left(std::chrono::steady_clock::time_point deadline, std::chrono::steady_clock::time_point now) {
  return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(deadline - now));
}

std::string Seconds(milliseconds t) { return std::to_string(t.count() / 1000) + " s"; }

}  // namespace

bool ReplyReader::Read(milliseconds wait) {
  // One byte past the limit tells a reply at the limit from a longer one.
  const std::size_t room = buffer_.size() <= max_bytes_ ? max_bytes_ + 1 - buffer_.size() : 0;
  if (room == 0) return false;
  return source_.Read(wait, room, buffer_);
}

void ReplyReader::DropAcks() {
  std::size_t at = 0;
  while (IsAck(std::string_view(buffer_).substr(at))) {
    acks_ += buffer_[at + 6];
    at += 7;
  }
  buffer_.erase(0, at);
  // Only the latest codes matter to WaitAck; a peer that sends nothing but
  // acknowledgements must not grow this either.
  if (acks_.size() > 64) acks_.erase(0, acks_.size() - 64);
}

std::string ReplyReader::Next(milliseconds timeout) {
  const auto deadline = source_.Now() + timeout;
  const auto too_long = [&] {
    return LinkError("a reply of more than " + std::to_string(max_bytes_) +
                     " bytes came; the link's messages are far shorter, so the connection is given up");
  };
  const auto too_slow = [&] {
    return LinkError("no whole reply came within " + Seconds(timeout) +
                     (buffer_.empty() ? std::string()
                                      : " (" + std::to_string(buffer_.size()) + " bytes came without a pause)"));
  };
  for (;;) {
    DropAcks();
    // A reply shorter than an acknowledgement may still become one.
    if (!buffer_.empty() && !(buffer_.size() < 7 && std::string_view("000000").starts_with(buffer_.substr(0, 6)))) {
      // Take what follows until the sender pauses, but never past the
      // deadline or the byte limit: a peer that trickles or streams would
      // otherwise keep this loop going for ever.
      for (;;) {
        if (buffer_.size() > max_bytes_) throw too_long();
        const milliseconds left = Left(deadline, source_.Now());
        if (left.count() == 0) throw too_slow();
        const milliseconds wait = std::min(milliseconds(idle_ms_), left);
        if (Read(wait)) continue;
        if (wait < milliseconds(idle_ms_)) throw too_slow();  // the deadline came before the pause ended
        break;
      }
      DropAcks();
      if (!buffer_.empty()) {
        std::string out;
        out.swap(buffer_);
        return out;
      }
    }
    if (buffer_.size() > max_bytes_) throw too_long();
    const milliseconds left = Left(deadline, source_.Now());
    if (left.count() <= 0) throw too_slow();
    Read(left);
  }
}

void ReplyReader::WaitAck(char code, milliseconds timeout) {
  const auto deadline = source_.Now() + timeout;
  for (;;) {
    DropAcks();
    if (const std::size_t at = acks_.find(code); at != std::string::npos) {
      acks_.erase(0, at + 1);
      return;
    }
    if (buffer_.size() > max_bytes_)
      throw LinkError(std::string("more than ") + std::to_string(max_bytes_) +
                      " bytes came while waiting for acknowledgement 000000" + code);
    const milliseconds left = Left(deadline, source_.Now());
    if (left.count() <= 0)
      throw LinkError(std::string("no acknowledgement 000000") + code + " within " + Seconds(timeout));
    Read(left);
  }
}

}  // namespace heo
