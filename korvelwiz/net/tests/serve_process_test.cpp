/*
 * Runs the korvel-serve program as a child process and checks it from outside over loopback. The
 * first tests serve a copy of the bundled example, read the ports the program chose from its
 * logged standard output, and send requests and a delivery through Client connections while a
 * ReplyListener collects the replies. Each wait polls either the captured log or the process
 * state, so a program that exits early ends the wait instead of running out the timeout. The
 * remaining tests check bad arguments, refused tokens and the listen address with its warning
 * through the exit code and the log.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <string>

#include "link/link_messages.h"
#include "link_fixture.h"
#include "loopback.h"
#include "project/mtp_reader.h"
#include "session/session.h"

using namespace korvel;
using namespace korvel::net::test;

// korvel-serve on a copy of the bundled example: the real loader and engine
// behind the link, the log on standard output, --save and a clean stop.
TEST(KorvelServe, ServesTheExampleProjectSavesADeliveryAndStopsOnSigterm) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir examples(QStringLiteral(KORVEL_EXAMPLES));
  // The project's data files are copied beside example.mtp, so the project opens from the
  // temporary folder and out.mtp is saved there rather than among the bundled examples.
  for (const QString& name :
       examples.entryList({"*.mtp", "*.dat", "*.asc", "*.spc", "*.dsp", "*.fls"}, QDir::Files))
    ASSERT_TRUE(QFile::copy(examples.filePath(name), dir.filePath(name))) << name.toStdString();
  const std::string project = dir.filePath("example.mtp").toStdString();
  const std::string saved = dir.filePath("out.mtp").toStdString();

  // The replies the program must send, from the same project opened here.
  auto expected = MakeSession();
  OpenProject(*expected, project);
  const Project& p = expected->project;
  // The same loader on the same copy gives, byte for byte, the message the program must send for
  // experiment 1.
  const std::string parameters = ParametersMessage(WorkingCopy(p, 1), 1, p.ExperimentCount, p.DomainTypeCount);

  ReplyListener replies;
  ASSERT_TRUE(replies.Listen());
  QProcess serve;
  std::string log;
  QObject::connect(&serve, &QProcess::readyReadStandardOutput,
                   [&] { log += serve.readAllStandardOutput().toStdString(); });
  serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The two 0s let the program choose the request and delivery ports, which it then logs; the
  // third port sends its replies to this listener.
  serve.start(QStringLiteral(KORVEL_SERVE_EXE),
              {QString::fromStdString(project), "--listen", "127.0.0.1", "--ports",
               QStringLiteral("0,0,%1").arg(replies.Port()), "--save", QString::fromStdString(saved)});
  const QRegularExpression ports(QStringLiteral("requests on port (\\d+), optimized parameters on port (\\d+)"));
  QRegularExpressionMatch m;
  ASSERT_TRUE(WaitFor([&] {
    m = ports.match(QString::fromStdString(log));
    return m.hasMatch() || serve.state() == QProcess::NotRunning;
  }, 60000));
  // The wait also ends when the process stops, so this assertion tells the two outcomes apart and
  // shows the log.
  ASSERT_TRUE(m.hasMatch()) << log;

  // at marks how far the replies have been read; the later search for the delivery's reply starts
  // there, past the earlier replies.
  std::size_t at = 0;
  Client requester;
  ASSERT_TRUE(requester.Connect(static_cast<quint16>(m.captured(1).toUInt())));
  requester.Write("Nbb=1;");
  EXPECT_EQ(replies.Next(at, 7), "0000002");
  // Compared with == so that a mismatch prints the label instead of the whole long message.
  EXPECT_TRUE(replies.Next(at, parameters.size()) == parameters) << "the parameters message of experiment 1";
  requester.Write("Spc01");
  // The spectra reply is a seven-character header and 256 values of six characters each; only its
  // header is checked.
  const std::string spectra = replies.Next(at, 7 + 256 * 6);
  EXPECT_EQ(spectra.substr(0, 7), "0010101");

  Client sender;
  ASSERT_TRUE(sender.Connect(static_cast<quint16>(m.captured(2).toUInt())));
  // The delivery gives experiment 1 the group number 9, which the reread project must show after
  // --save.
  sender.Write(link_test::OptimizedMessage(WorkingCopy(p, 1), 1, 9));
  sender.Close();
  // The program's reply to the delivery must reach the listener before the save is looked for in
  // the log.
  ASSERT_TRUE(WaitFor([&] { return replies.Received().find("00000040000005", at) != std::string::npos; }))
      << log;
  ASSERT_TRUE(WaitFor([&] { return log.find("saved to") != std::string::npos; })) << log;

  auto reread = MakeSession();
  ReadProject(reread->project, saved);
  EXPECT_EQ(reread->project.ExperimentCount, p.ExperimentCount);
  EXPECT_EQ(reread->project.Experiment(1).GroupNumber, 9);
  EXPECT_EQ(reread->project.Experiment(1).Spectra[1].FileName, p.Experiment(1).Spectra[1].FileName);

  // A normal exit with code 0 after SIGTERM shows the program handles the signal instead of being
  // killed by it.
  serve.terminate();  // SIGTERM
  ASSERT_TRUE(WaitFor([&] { return serve.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(serve.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(serve.exitCode(), 0);
  // Output written just before exit may not yet have reached the slot, so it is read here before
  // the final lines are looked for.
  log += serve.readAllStandardOutput().toStdString();
  EXPECT_NE(log.find("panel 1: 1 BB"), std::string::npos) << log;
  EXPECT_NE(log.find(" stopped"), std::string::npos) << log;
}

TEST(KorvelServe, BadArgumentsAndAMissingProjectFail) {
  struct Case {
    QStringList args;
    int code;
  };
  // Each case exits with code 2: a --ports with two numbers, an address that does not parse, and a
  // project that does not exist.
  const Case cases[] = {
      {{QStringLiteral(KORVEL_EXAMPLES "/example.mtp"), "--ports", "1,2"}, 2},
      {{QStringLiteral(KORVEL_EXAMPLES "/example.mtp"), "--listen", "not-an-address"}, 2},
      {{"no-such-project.mtp"}, 2},
  };
  for (const Case& c : cases) {
    QProcess serve;
    serve.start(QStringLiteral(KORVEL_SERVE_EXE), c.args);
    ASSERT_TRUE(serve.waitForFinished(30000));
    EXPECT_EQ(serve.exitCode(), c.code) << c.args.join(' ').toStdString();
  }
}

// Without --listen the link is reachable from this machine only; listening
// beyond it without a token is logged as a warning.
TEST(KorvelServe, ListensOnThisMachineOnlyUnlessToldAndWarnsWithoutAToken) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir examples(QStringLiteral(KORVEL_EXAMPLES));
  for (const QString& name : examples.entryList({"example.mtp", "*.dat", "*.asc", "*.spc"}, QDir::Files))
    ASSERT_TRUE(QFile::copy(examples.filePath(name), dir.filePath(name))) << name.toStdString();
  struct Case {
    QStringList extra;
    const char* expected;
    bool warned;
  };
  const Case cases[] = {
      {{}, "listening on 127.0.0.1:", false},
      {{"--listen", "0.0.0.0"}, "listening on 0.0.0.0:", true},
      {{"--listen", "0.0.0.0", "--token", "k3y"}, "connections must begin with the token", false},
  };
  for (const Case& c : cases) {
    QProcess serve;
    std::string log;
    QObject::connect(&serve, &QProcess::readyReadStandardOutput,
                     [&] { log += serve.readAllStandardOutput().toStdString(); });
    serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    serve.start(QStringLiteral(KORVEL_SERVE_EXE),
                QStringList{dir.filePath("example.mtp"), "--ports", "0,0,1"} + c.extra);
    ASSERT_TRUE(WaitFor([&] {
      return log.find(c.expected) != std::string::npos || serve.state() == QProcess::NotRunning;
    }, 60000));
    // The warning may come in lines after the awaited one; the short spin and the extra read let
    // it arrive before the check.
    Spin(50);
    log += serve.readAllStandardOutput().toStdString();
    EXPECT_NE(log.find(c.expected), std::string::npos) << log;
    EXPECT_EQ(log.find("warning: listening beyond this machine without --token") != std::string::npos, c.warned)
        << log;
    serve.terminate();
    ASSERT_TRUE(WaitFor([&] { return serve.state() == QProcess::NotRunning; }, 30000));
  }
}

TEST(KorvelServe, ATokenThatCannotBeSentIsRefused) {
  // Both an empty token and one containing ';' must be refused with exit code 2.
  for (const QStringList& token : {QStringList{"--token", ""}, QStringList{"--token", "a;b"}}) {
    QProcess serve;
    serve.start(QStringLiteral(KORVEL_SERVE_EXE), QStringList{QStringLiteral(KORVEL_EXAMPLES "/example.mtp")} + token);
    ASSERT_TRUE(serve.waitForFinished(30000));
    EXPECT_EQ(serve.exitCode(), 2) << token.join(' ').toStdString();
  }
}
