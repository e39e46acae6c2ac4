/*
 * Wraps POSIX TCP sockets for the remote side of the link. Socket owns one descriptor and closes
 * it when destroyed or overwritten by a move. Listen and Accept set up the reply connection that
 * the link opens to us. Connect opens the request and parameters connections, and SendAll writes
 * to them. SocketSource feeds the bytes of an accepted connection to ReplyReader through poll and
 * recv. Every failure is thrown as LinkError, carrying the strerror text of errno at the moment of
 * failure.
 */
#include "link_client.h"

#include <arpa/inet.h>
#include <algorithm>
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

// Reads errno when it is called, so it must run before any other call can change errno.
std::string Why() { return std::strerror(errno); }

}  // namespace

// Guarded against self-move, which would otherwise close the descriptor it is about to keep. The
// old descriptor is closed before taking the new one, so none leaks.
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
  // The cast to 16 bits relies on main having checked the port is in 1..65535.
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw LinkError("cannot listen on port " + std::to_string(port) + ": " + Why());
  if (::listen(s.fd(), 4) != 0) throw LinkError("listen: " + Why());
  return s;
}

Socket Accept(const Socket& listener, std::chrono::milliseconds timeout) {
  pollfd p{listener.fd(), POLLIN, 0};
  const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
  // A poll result of 0 means the timeout passed; the message rounds the milliseconds down to whole
  // seconds, so 120000 ms reads as "120 s".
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
  // Each address from the resolver is tried in turn, and a failed Socket closes itself at the end
  // of its iteration. problem keeps the errno text of the last failed connect; a failed socket()
  // leaves the previous text in place.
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
    // MSG_NOSIGNAL makes a send to a closed peer return an error rather than raise SIGPIPE and end
    // the process. A partial send is followed by another send of the rest, and EINTR is retried.
    const ssize_t n = ::send(s.fd(), text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw LinkError("send: " + Why());
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Returns false when nothing arrived within wait or when poll was interrupted, and true after
// appending up to room bytes. Capping the read at room keeps the reader's buffer within its limit,
// for example at most 100 bytes when room is 100.
bool SocketSource::Read(std::chrono::milliseconds wait, std::size_t room, std::string& out) {
  pollfd p{socket_.fd(), POLLIN, 0};
  const int r = ::poll(&p, 1, static_cast<int>(wait.count()));
  if (r < 0) {
    if (errno == EINTR) return false;
    throw LinkError("poll: " + Why());
  }
  if (r == 0) return false;
  char chunk[65536];
  const ssize_t n = ::recv(socket_.fd(), chunk, std::min(sizeof chunk, room), 0);
  if (n < 0) throw LinkError("receive: " + Why());
  // recv returning 0 means the peer closed the connection in order, which is treated as an error
  // here rather than as the end of a reply.
  if (n == 0) throw LinkError("the link closed the reply connection");
  out.append(chunk, static_cast<std::size_t>(n));
  return true;
}

}  // namespace heo::app
