#include "link_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace heo::app {

namespace {

std::string Why() { return std::strerror(errno); }

bool IsAck(std::string_view s) {
  return s.size() >= 7 && s.substr(0, 6) == "000000" && s[6] >= '0' && s[6] <= '9';
}

}  // namespace

Socket& Socket::operator=(Socket&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

Socket Listen(int port) {
  Socket s(::socket(AF_INET, SOCK_STREAM, 0));
  if (!s.open()) throw LinkError("socket: " + Why());
  const int yes = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw LinkError("cannot listen on port " + std::to_string(port) + ": " + Why());
  if (::listen(s.fd(), 4) != 0) throw LinkError("listen: " + Why());
  return s;
}

Socket Accept(const Socket& listener, std::chrono::milliseconds timeout) {
  pollfd p{listener.fd(), POLLIN, 0};
  const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
  if (r == 0) throw LinkError("no connection came within " + std::to_string(timeout.count() / 1000) + " s");
  if (r < 0) throw LinkError("poll: " + Why());
  Socket s(::accept(listener.fd(), nullptr, nullptr));
  if (!s.open()) throw LinkError("accept: " + Why());
  return s;
}

Socket Connect(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (const int e = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); e != 0)
    throw LinkError("cannot resolve " + host + ": " + ::gai_strerror(e));
  std::string problem = "no address";
  for (addrinfo* a = list; a; a = a->ai_next) {
    Socket s(::socket(a->ai_family, a->ai_socktype, a->ai_protocol));
    if (!s.open()) continue;
    if (::connect(s.fd(), a->ai_addr, a->ai_addrlen) == 0) {
      ::freeaddrinfo(list);
      const int yes = 1;
      ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      return s;
    }
    problem = Why();
  }
  ::freeaddrinfo(list);
  throw LinkError("cannot connect to " + host + " port " + service + ": " + problem);
}

void SendAll(const Socket& s, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(s.fd(), text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw LinkError("send: " + Why());
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool ReplyReader::Read(std::chrono::milliseconds wait) {
  pollfd p{socket_.fd(), POLLIN, 0};
  const int r = ::poll(&p, 1, static_cast<int>(wait.count()));
  if (r < 0) {
    if (errno == EINTR) return false;
    throw LinkError("poll: " + Why());
  }
  if (r == 0) return false;
  char chunk[65536];
  const ssize_t n = ::recv(socket_.fd(), chunk, sizeof chunk, 0);
  if (n < 0) throw LinkError("receive: " + Why());
  if (n == 0) throw LinkError("the link closed the reply connection");
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

void ReplyReader::DropAcks() {
  while (IsAck(buffer_)) {
    acks_ += buffer_[6];
    buffer_.erase(0, 7);
  }
}

std::string ReplyReader::Next(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    DropAcks();
    // A reply shorter than an acknowledgement may still become one.
    if (!buffer_.empty() && !(buffer_.size() < 7 && std::string_view("000000").starts_with(buffer_.substr(0, 6)))) {
      while (Read(std::chrono::milliseconds(idle_ms_))) {
      }
      DropAcks();
      if (!buffer_.empty()) {
        std::string out;
        out.swap(buffer_);
        return out;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw LinkError("no reply came within " + std::to_string(timeout.count() / 1000) + " s");
    Read(left);
  }
}

void ReplyReader::WaitAck(char code, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    DropAcks();
    if (const std::size_t at = acks_.find(code); at != std::string::npos) {
      acks_.erase(0, at + 1);
      return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      throw LinkError(std::string("no acknowledgement 000000") + code + " within " +
                      std::to_string(timeout.count() / 1000) + " s");
    Read(left);
  }
}

}  // namespace heo::app
