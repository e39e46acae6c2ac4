// korvel-heo against a link that misbehaves: a peer that trickles bytes so
// that a reply never pauses, one that streams without end, one that names
// an experiment past the project's 200, one that sends "nan" as a spectrum
// value. Each must end korvel-heo with a message within the timeout, not be
// waited for, buffered for ever, read out of bounds or optimized.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

int ListenOn(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int PortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

// A port nobody listens on now (the kernel's choice, released at once).
int FreePort() {
  const int fd = ListenOn(0);
  const int port = PortOf(fd);
  ::close(fd);
  return port;
}

// A seed of the heo_link fuzz target without its first byte (which chose
// the parser): a whole link message.
std::string Seed(const char* name) {
  std::ifstream in(std::string(HEO_LINK_SEEDS) + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str().substr(1);
}

struct Misbehaviour {
  const char* name;
  std::string chunk;                 // sent again and again after the acknowledgement
  int pause_ms;                      // between chunks
  const char* message;               // what korvel-heo must say
  std::vector<std::string> replies;  // instead: one reply to each request
};

class MisbehavingLink : public ::testing::TestWithParam<Misbehaviour> {};

TEST_P(MisbehavingLink, IsCutOffWithAMessage) {
  const int request = ListenOn(0);
  ASSERT_GE(request, 0);
  const int request_port = PortOf(request);
  const int reply_port = FreePort();
  const std::string ports =
      std::to_string(request_port) + "," + std::to_string(FreePort()) + "," + std::to_string(reply_port);
  char log_template[] = "/tmp/korvel_heo_peer_XXXXXX";
  const int log_fd = ::mkstemp(log_template);
  ASSERT_GE(log_fd, 0);
  ::close(log_fd);

  std::atomic<bool> done{false};
  std::thread peer([&] {
    pollfd p{request, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) return;
    const int from = ::accept(request, nullptr, nullptr);
    // The link answers on a connection of its own to the reply port.
    const int to = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(reply_port));
    if (::connect(to, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      ::send(to, "0000002", 7, MSG_NOSIGNAL);
      for (const std::string& reply : GetParam().replies) {
        pollfd r{from, POLLIN, 0};
        if (::poll(&r, 1, 5000) <= 0) break;
        char request_text[256];
        if (::recv(from, request_text, sizeof request_text, 0) <= 0) break;
        ::send(to, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      const auto until = std::chrono::steady_clock::now() + 15s;
      // Then the chunks, or silence with the connection kept open.
      while (!done && std::chrono::steady_clock::now() < until) {
        if (GetParam().chunk.empty()) {
          std::this_thread::sleep_for(20ms);
          continue;
        }
        if (::send(to, GetParam().chunk.data(), GetParam().chunk.size(), MSG_NOSIGNAL) < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().pause_ms));
      }
    }
    ::close(to);
    ::close(from);
  });

  const std::string exe = KORVEL_HEO;
  std::vector<std::string> args{exe, "--master", "127.0.0.1", "--ports", ports, "--timeout", "2", "--idle-ms", "100"};
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_template, O_WRONLY | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool ended = false;
  while (std::chrono::steady_clock::now() - start < 12s) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  done = true;
  peer.join();
  ::close(request);
  std::stringstream err;
  err << std::ifstream(log_template).rdbuf();
  ::unlink(log_template);
  ASSERT_TRUE(ended) << "korvel-heo still waited after 12 s: " << err.str();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << err.str();
  EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Peers, MisbehavingLink,
    ::testing::Values(Misbehaviour{"TricklesBytes", "1;", 50, "no whole reply came within 2 s", {}},
                      Misbehaviour{"StreamsWithoutEnd", std::string(65536, '7'), 0, "a reply of more than 262144 bytes",
                                   {}},
                      Misbehaviour{"NamesExperiment999", "", 0, "experiment 999 is outside 1..200",
                                   {Seed("parameters_index_999")}},
                      Misbehaviour{"SendsNanInASpectrum", "", 0, "\"nan\" is not a finite number",
                                   {Seed("parameters"), Seed("spectra_nan")}}),
    [](const ::testing::TestParamInfo<Misbehaviour>& param_info) { return std::string(param_info.param.name); });

}  // namespace
