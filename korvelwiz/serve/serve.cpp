/*
 * Runs the optimization link without a window: the command line is parsed with CLI11, the listen
 * address, ports and token are checked, the project is opened into a session, and a LinkServer
 * serves it inside the Qt event loop. Server status changes and log events become time-stamped
 * lines on standard output. With --save, every taken set of optimized parameters rewrites the
 * project file. SIGINT and SIGTERM reach the loop through a self-pipe: the handler writes one byte
 * and a QSocketNotifier on the read end quits the application. Argument errors exit with 2 before
 * any session exists; open and listen failures exit with 1.
 */
#include "serve.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>

#include <csignal>
#include <clocale>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/text_file.h"
#include "net/link_server.h"
#include "project/mtp_writer.h"
#include "session/presentation.h"
#include "session/result_file_guard.h"
#include "session/session.h"

namespace korvel::net {
namespace {

// Self-pipe shared with the signal handler, which can reach only globals: [0] is watched by the
// notifier, [1] is written by the handler; both are -1 until pipe() succeeds.
int signal_pipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char c = 1;
  // Nothing else is safe in a signal handler; the event loop reads the pipe.
  [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &c, 1);
}

// Prefixes the text with the local time to milliseconds and flushes at once, so a reader of piped
// output sees each line when it is logged.
void LogLine(const QString& text) {
  const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
  std::printf("%s %s\n", stamp.constData(), text.toUtf8().constData());
  std::fflush(stdout);
}

void OpenProgress(int done, int total, void*) {
  // The carriage return overwrites the same terminal line; the final count ends it with a newline.
  std::fprintf(stderr, "\ropening: experiment %d of %d", done, total);
  if (done >= total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

// "A,B,C": the request, parameters and reply ports (0 = any free port for
// the two listeners).
std::string ParsePorts(const std::string& text, LinkOptions& options) {
  std::vector<int> ports;
  std::size_t start = 0;
  // The `<=` test lets a trailing comma produce an empty last part, which is refused like an empty
  // middle one, as in "1,,2".
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    char* end = nullptr;
    const long v = std::strtol(part.c_str(), &end, 10);
    // `*end` must be the terminator, so "12x" fails; strtol still skips leading blanks and takes a
    // plus sign.
    if (part.empty() || *end != '\0' || v < 0 || v > 65535) return "a port is a number in 0..65535";
    ports.push_back(static_cast<int>(v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (ports.size() != 3) return "three ports are needed: requests, optimized parameters, replies";
  // Only the two listening ports may be 0; replies need a fixed destination port.
  if (ports[2] == 0) return "the reply port cannot be 0";
  // Options change only after all three ports passed, so a refused list leaves the defaults;
  // "53934,53935,53939" sets the three ports in that order.
  options.request_port = static_cast<quint16>(ports[0]);
  options.parameters_port = static_cast<quint16>(ports[1]);
  options.reply_port = static_cast<quint16>(ports[2]);
  return "";
}

}  // namespace

int ServeMain(int argc, char** argv) {
  CLI::App cli{
      "korvel serve - hand the experiments of a project to remote optimizers over TCP and take their\n"
      "optimized parameters back. Requests (\"Nbb=\", \"Spc\", \"Next\") arrive on the first port,\n"
      "optimized parameters on the second; every reply goes to the third port on the host of the\n"
      "requester that connected last, or on --reply-host. Stop it with Ctrl-C (SIGINT) or SIGTERM.",
      "korvel serve"};
  std::string project_path, save_path, listen_text, ports_text, reply_host, token, token_file;
  cli.add_option("PROJECT", project_path, "the .mtp project to serve")->required()->check(CLI::ExistingFile);
  cli.add_option("--save", save_path,
                 "write the project to OUT.mtp each time optimized parameters are taken over");
  cli.add_option("--listen", listen_text,
                 "listen on this address (default 127.0.0.1, this machine only; 0.0.0.0 or :: for every "
                 "interface, which lets anyone who reaches the ports read the experiments and change the "
                 "project: use it with --token on a trusted network)");
  cli.add_option("--ports", ports_text, "A,B,C: request, optimized-parameters and reply ports (default 53934,53935,53939)");
  cli.add_option("--reply-host", reply_host, "send replies to this host instead of the requester's");
  auto* token_option = cli.add_option(
      "--token", token,
      "shared secret: every connection must begin with \"Token=SECRET;\" or it is closed unread "
      "(the optimizers must send it; it travels unencrypted)");
  cli.add_option("--token-file", token_file,
                 "read the shared secret from the first line of this file (keeps it out of the process list)")
      ->check(CLI::ExistingFile)
      ->excludes(token_option);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help is a success; every other argument problem is status 2.
    return cli.exit(e) == 0 ? 0 : 2;
  }

  LinkOptions options;
  // Only this machine unless another address is asked for: the link takes
  // whatever parameters reach it.
  options.listen = QHostAddress(QHostAddress::LocalHost);
  // An empty --listen keeps the loopback default; a text setAddress cannot read ends the program
  // with status 2.
  if (!listen_text.empty() && !options.listen.setAddress(QString::fromStdString(listen_text))) {
    std::fprintf(stderr, "korvel serve: --listen: \"%s\" is not an IP address\n", listen_text.c_str());
    return 2;
  }
  if (!ports_text.empty()) {
    const std::string problem = ParsePorts(ports_text, options);
    if (!problem.empty()) {
      std::fprintf(stderr, "korvel serve: --ports %s: %s\n", ports_text.c_str(), problem.c_str());
      return 2;
    }
  }
  options.reply_host = QString::fromStdString(reply_host);
  if (!token_file.empty()) {
    try {
      // Only the first line is taken; an unreadable file is reported as an argument error with
      // status 2.
      const std::vector<std::string> lines = common::ReadTextLines(token_file);
      token = lines.empty() ? std::string() : lines.front();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvel serve: --token-file: %s\n", e.what());
      return 2;
    }
    if (token.empty()) {
      std::fprintf(stderr, "korvel serve: --token-file %s: the first line is empty\n", token_file.c_str());
      return 2;
    }
  }
  // The token ends at the first ";" of the link's fields, so it cannot hold one.
  if (token.find_first_of(";\r\n") != std::string::npos || (token_option->count() > 0 && token.empty())) {
    std::fprintf(stderr, "korvel serve: the token must not be empty nor hold \";\" or a line end\n");
    return 2;
  }
  options.token = token;

  // Qt starts only after every argument check, so bad arguments exit without creating the
  // application.
  QCoreApplication app(argc, argv);
  // Qt takes the user's locale; files and messages always use ".".
  std::setlocale(LC_ALL, "C");

  auto session = MakeSession();
  try {
    // Progress goes to stderr only when it is a terminal, which keeps carriage-return lines out of
    // redirected logs.
    OpenProject(*session, project_path, true, isatty(STDERR_FILENO) ? OpenProgress : nullptr, nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvel serve: %s\n", e.what());
    return 1;
  }
  LogLine(QStringLiteral("opened %1: %2 experiments")
              .arg(QString::fromStdString(project_path))
              .arg(session->project.ExperimentCount));

  LinkServer server(*session, [](Session& s, int i) { ShowExperiment(s, i); }, options);
  QObject::connect(&server, &LinkServer::StatusChanged, [](int panel, const QString& text) {
    LogLine(QStringLiteral("panel %1: %2").arg(panel).arg(text));
  });
  QObject::connect(&server, &LinkServer::LogLine, [](const QString& text) { LogLine(text); });
  if (!save_path.empty()) {
    // Captures session and save_path by reference; both live in this function, whose event loop
    // runs until exec returns.
    QObject::connect(&server, &LinkServer::ParametersTaken, [&](int i) {
      try {
        // Every part is marked for saving before each write, so the whole project is stored, not
        // only the changed experiment.
        SelectAllForSave(session->project);
        SaveProjectFile(session->project, save_path);
        LogLine(QStringLiteral("%1 saved to %2")
                    .arg(QString::fromStdString(ExperimentName(session->project.Experiment(i), i)),
                         QString::fromStdString(save_path)));
      } catch (const std::exception& e) {
        // A failed save is only logged; the server keeps serving.
        LogLine(QStringLiteral("saving %1 failed: %2").arg(QString::fromStdString(save_path), e.what()));
      }
    });
  }

  QString error;
  if (!server.Listen(&error)) {
    std::fprintf(stderr, "korvel serve: %s\n", error.toUtf8().constData());
    return 1;
  }
  LogLine(QStringLiteral("listening on %1: requests on port %2, optimized parameters on port %3; replies to %4 port %5")
              .arg(options.listen.toString())
              .arg(server.RequestPort())
              .arg(server.ParametersPort())
              .arg(options.reply_host.isEmpty() ? QStringLiteral("the requester's host") : options.reply_host)
              .arg(options.reply_port));
  if (!options.listen.isLoopback())
    LogLine(options.token.empty()
                ? QStringLiteral("warning: listening beyond this machine without --token: anyone who reaches these "
                                 "ports can read the experiments and change the project")
                : QStringLiteral("connections must begin with the token (it travels unencrypted: use a trusted "
                                 "network or a tunnel)"));

  // The pipe exists before the handlers are installed, so a signal never makes the handler write
  // to -1.
  if (::pipe(signal_pipe) != 0) {
    std::perror("korvel serve: pipe");
    return 1;
  }
  ::fcntl(signal_pipe[1], F_SETFL, O_NONBLOCK);
  QSocketNotifier stop(signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
    char c = 0;
    [[maybe_unused]] const ssize_t n = ::read(signal_pipe[0], &c, 1);
    LogLine(QStringLiteral("stopping"));
    app.quit();
  });
  // Zero-initialised, so no flags are set; the empty mask blocks no other signals while the
  // handler runs.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);

  // Returns once the notifier calls quit after a stop signal.
  const int status = app.exec();
  LogLine(QStringLiteral("stopped"));
  return status;
}

}  // namespace korvel::net
