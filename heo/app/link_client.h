#pragma once
// The remote side's sockets: plain blocking POSIX TCP with poll timeouts.
// The replies are taken apart by the core's ReplyReader.
#include <chrono>
#include <string>
#include <string_view>

#include "reply_reader.h"

namespace heo::app {

using heo::LinkError;
using heo::ReplyReader;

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

// The bytes of a connection for ReplyReader.
class SocketSource : public ByteSource {
 public:
  explicit SocketSource(const Socket& s) : socket_(s) {}
  bool Read(std::chrono::milliseconds wait, std::size_t room, std::string& out) override;

 private:
  const Socket& socket_;
};

}  // namespace heo::app
