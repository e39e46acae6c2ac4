#pragma once
// The remote side's sockets: plain blocking POSIX TCP with poll timeouts.
// The link's messages carry no terminator; a reply is complete when the
// sender has paused (nothing more for `idle_ms`), which on the link's
// one-request-one-reply exchange is always the case after a reply.
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace heo::app {

class LinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An open socket, closed on destruction.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Socket& operator=(Socket&& o) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();
  int fd() const { return fd_; }
  bool open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Listens on `port` of every interface. Throws LinkError.
Socket Listen(int port);
// Accepts one connection within `timeout`. Throws LinkError.
Socket Accept(const Socket& listener, std::chrono::milliseconds timeout);
// Connects to host:port (a name or an address). Throws LinkError.
Socket Connect(const std::string& host, int port);
// Sends all of `text`. Throws LinkError.
void SendAll(const Socket& s, std::string_view text);

// Reads the replies of one connection.
class ReplyReader {
 public:
  ReplyReader(const Socket& s, int idle_ms) : socket_(s), idle_ms_(idle_ms) {}
  // The next reply that is not an acknowledgement ("000000" and a digit),
  // taken whole once the sender pauses. Throws LinkError on timeout or when
  // the connection closes first.
  std::string Next(std::chrono::milliseconds timeout);
  // Waits for acknowledgement "000000" + code (other acknowledgements are
  // passed over). Throws LinkError on timeout or a closed connection.
  void WaitAck(char code, std::chrono::milliseconds timeout);

 private:
  bool Read(std::chrono::milliseconds wait);  // false: nothing came within `wait`
  void DropAcks();

  const Socket& socket_;
  int idle_ms_;
  std::string buffer_;
  std::string acks_;  // codes of acknowledgements seen and not yet waited for
};

}  // namespace heo::app
