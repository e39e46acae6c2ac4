// korvel-serve under a flood of requests while the reply receiver accepts
// the connection but never reads: the program must stay small and keep
// taking deliveries.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "link_fixture.h"
#include "loopback.h"
#include "project/mtp_reader.h"
#include "session/session.h"

using namespace korvel;
using namespace korvel::net::test;

namespace {

// A listener on loopback that never accepts: the kernel completes the
// connections and takes bytes until its buffers are full, then the sender
// stalls, which is what a receiver that never reads looks like.
class DeafReceiver {
 public:
  DeafReceiver() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0;
    socklen_t len = sizeof a;
    ok_ = ok_ && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    port_ = ntohs(a.sin_port);
  }
  ~DeafReceiver() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return ok_; }
  quint16 Port() const { return port_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  quint16 port_ = 0;
};

// Resident memory of a process in MB, from /proc; 0 when unknown.
double ResidentMb(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
  }
  return 0;
}

}  // namespace

TEST(KorvelServeLoad, StaysSmallUnderAFloodWhileTheReplyReceiverNeverReads) {
  constexpr std::size_t kFloodBytes = 10u << 20;
  constexpr double kLimitMb = 64;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir examples(QStringLiteral(KORVEL_EXAMPLES));
  for (const QString& name : examples.entryList({"*.mtp", "*.dat", "*.asc", "*.spc"}, QDir::Files))
    ASSERT_TRUE(QFile::copy(examples.filePath(name), dir.filePath(name))) << name.toStdString();
  const std::string project = dir.filePath("example.mtp").toStdString();
  const std::string saved = dir.filePath("out.mtp").toStdString();
  auto expected = MakeSession();
  OpenProject(*expected, project);

  DeafReceiver deaf;
  ASSERT_TRUE(deaf.Ok());
  QProcess serve;
  // The program logs every request; only the lines that matter are kept.
  std::string log, partial;
  QObject::connect(&serve, &QProcess::readyReadStandardOutput, [&] {
    partial += serve.readAllStandardOutput().toStdString();
    std::size_t start = 0;
    for (std::size_t end; (end = partial.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string_view line(partial.data() + start, end - start);
      if (line.find("panel") == std::string_view::npos) log.append(line).append("\n");
    }
    partial.erase(0, start);
  });
  serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  serve.start(QStringLiteral(KORVEL_SERVE_EXE),
              {QString::fromStdString(project), "--listen", "127.0.0.1", "--ports",
               QStringLiteral("0,0,%1").arg(deaf.Port()), "--save", QString::fromStdString(saved)});
  const QRegularExpression ports(QStringLiteral("requests on port (\\d+), optimized parameters on port (\\d+)"));
  QRegularExpressionMatch m;
  ASSERT_TRUE(WaitFor([&] {
    m = ports.match(QString::fromStdString(log));
    return m.hasMatch() || serve.state() == QProcess::NotRunning;
  }, 60000));
  ASSERT_TRUE(m.hasMatch()) << log;
  const double idle_mb = ResidentMb(serve.processId());

  // "Nbb=1;" asks for the parameters of experiment 1, over a thousand
  // characters for six: 10 MB of it ask for over 2 GB of replies. The
  // program answers a few thousand requests a second, so the flood stays
  // mostly with this test (and TCP) while the memory is watched.
  Client requester;
  ASSERT_TRUE(requester.Connect(static_cast<quint16>(m.captured(1).toUInt())));
  std::string piece;
  while (piece.size() < 60000) piece += "Nbb=1;";
  for (std::size_t sent = 0; sent < kFloodBytes; sent += piece.size()) requester.Write(piece);
  double peak_mb = idle_mb;
  auto watch = [&](int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && serve.state() == QProcess::Running) {
      Spin(20);
      peak_mb = std::max(peak_mb, ResidentMb(serve.processId()));
    }
  };
  watch(8000);
  const qint64 unsent = requester.Socket().bytesToWrite();

  // A valid delivery goes through and is saved while the flood still waits.
  Client sender;
  ASSERT_TRUE(sender.Connect(static_cast<quint16>(m.captured(2).toUInt())));
  sender.Write(link_test::OptimizedMessage(WorkingCopy(expected->project, 1), 1, 9));
  sender.Close();
  ASSERT_TRUE(WaitFor([&] { return log.find("saved to") != std::string::npos; }, 30000)) << log;
  watch(4000);
  std::printf("flood of %zu bytes, %lld still unsent after 8 s: resident memory %.1f MB idle, %.1f MB at most\n",
              kFloodBytes, static_cast<long long>(unsent), idle_mb, peak_mb);
  EXPECT_LT(peak_mb, kLimitMb);
  EXPECT_LT(unsent, static_cast<qint64>(kFloodBytes)) << "the program read nothing";
  EXPECT_NE(log.find("dropped: the receiver took nothing"), std::string::npos) << log;
  auto reread = MakeSession();
  ReadProject(reread->project, saved);
  EXPECT_EQ(reread->project.Experiment(1).GroupNumber, 9);
  requester.Socket().abort();

  serve.terminate();
  ASSERT_TRUE(WaitFor([&] { return serve.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(serve.exitCode(), 0);
}
