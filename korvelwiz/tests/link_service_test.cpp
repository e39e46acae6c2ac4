/*
 * Tests LinkService, which answers two byte streams through hooks. The request stream carries
 * worker counts (Nbb=), spectra requests (Spc plus two echoed characters) and Next; these are
 * answered with parameters and spectra messages for the experiment in turn. Optimized parameters
 * arrive on the delivery stream and are parsed and checked against the project, which must have
 * the same spectra files, counts and domain types and ordered limits. A delivery that passes is
 * committed, shown, handed to the taken hook and acknowledged. Otherwise it is refused with a log
 * line and the project is left unchanged. The fixture records every hook call so tests can compare
 * sent text, status lines, logs and shown or taken experiments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link_messages.h"
#include "link/link_service.h"
#include "link/link_token.h"
#include "link_fixture.h"

using namespace korvel;
using namespace korvel::link_test;

namespace {

class LinkServiceTest : public ::testing::Test {
 protected:
  // SetUp is also called a second time inside one test. It therefore resets both input buffers and
  // every recorder before it builds a new session of count_ experiments and a service whose hooks
  // record each call.
  void SetUp() override {
    session_ = MakeLinkSession(count_);
    requests_ = optimized_ = LinkInput{};
    sent_.clear();
    status_.clear();
    logs_.clear();
    shown_.clear();
    taken_.clear();
    LinkHooks hooks;
    hooks.send = [this](std::string_view m) { sent_.emplace_back(m); };
    hooks.status = [this](int panel, std::string_view t) { status_.push_back(std::to_string(panel) + ":" + std::string(t)); };
    hooks.log = [this](std::string_view l) { logs_.emplace_back(l); };
    hooks.show = [this](Session& s, int i) {
      shown_.push_back(i);
      FakeShow(s, i);
    };
    hooks.taken = [this](Session&, int i) { taken_.push_back(i); };
    link_ = std::make_unique<LinkService>(*session_, hooks);
  }

  // Appends to the buffer the service reads from, so bytes it has not used yet wait for the next
  // call and requests split across calls join up.
  void Requests(std::string_view bytes, bool idle = true) {
    requests_.buffer += bytes;
    link_->FeedRequests(requests_, idle);
  }

  // Builds the parameters message expected for experiment i from the same project the service
  // uses.
  std::string Parameters(int i) const {
    const Project& p = session_->project;
    return ParametersMessage(WorkingCopy(p, i), i, p.ExperimentCount, p.DomainTypeCount);
  }

  std::string Spectra(int i, std::string_view echoed, int m) const {
    return SpectraMessage(i, echoed, m, *session_->buffers);
  }

  std::string Optimized(int index, double tc, int group) const {
    return OptimizedMessage(session_->project, index, tc, group);
  }

  int count_ = 5;
  std::unique_ptr<Session> session_;
  std::unique_ptr<LinkService> link_;
  LinkInput requests_, optimized_;
  std::vector<std::string> sent_, status_, logs_;
  std::vector<int> shown_, taken_;
};

}  // namespace

TEST_F(LinkServiceTest, WorkerCountSendsTheFirstParametersMessage) {
  link_->RequesterConnected();
  // Panel 1 shows the worker count, panel 2 the optimizing counter and panel 4 the current
  // activity. The counter counts requests, not workers: Nbb=2 gives 1 optimizing.
  Requests("Nbb=2");
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[0], "0000002");
  EXPECT_EQ(sent_[1], Parameters(1));
  EXPECT_EQ(link_->Panel(1), "2 BB");
  EXPECT_EQ(link_->Panel(2), "1 optimizing");
  EXPECT_EQ(link_->Panel(4), "Launching optimization - parameters for 1");
  EXPECT_EQ(link_->ExperimentIndex(), 1);
}

TEST_F(LinkServiceTest, WorkerCountZeroOnlyUpdatesPanelOne) {
  // A count of zero sends nothing and leaves the counter at 0. The status hook hears only panel 1.
  Requests("Nbb=0");
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(link_->Panel(1), "0 BB");
  EXPECT_EQ(link_->Panel(2), "0 optimizing");
  EXPECT_EQ(status_, std::vector<std::string>{"1:0 BB"});
}

TEST_F(LinkServiceTest, FourSpectraRequestsPerSpectrumSendTheQuartersInOrder) {
  Requests("Nbb=1Next");  // experiment 2 has two spectra
  sent_.clear();
  for (int m = 1; m <= 8; ++m) {
    // Each request echoes two characters, and the experiment is shown again before every quarter.
    // Panel 4 returns to No messages after a spectrum's fourth quarter.
    Requests("Spcx" + std::to_string(m % 10));
    ASSERT_EQ(sent_.size(), static_cast<std::size_t>(m));
    EXPECT_EQ(sent_.back(), Spectra(2, "x" + std::to_string(m % 10), m));
    EXPECT_EQ(link_->Panel(4), m % 4 == 0 ? "No messages" : "Launching optimization - spectra for 2");
  }
  EXPECT_EQ(shown_, std::vector<int>(8, 2));
  // A ninth is more than the experiment has.
  Requests("Spc99");
  EXPECT_EQ(sent_.size(), 8u);
  ASSERT_EQ(logs_.size(), 1u);
  EXPECT_NE(logs_[0].find("Spc refused"), std::string::npos);
}

TEST_F(LinkServiceTest, NextRestartsTheSpectraCountForTheFollowingExperiment) {
  // Next resets SpectraSent, so the first Spc for experiment 2 is its message 1, tagged 002, then
  // the echoed 01, then 01.
  Requests("Nbb=3Spc01Spc01Next");
  EXPECT_EQ(link_->ExperimentIndex(), 2);
  EXPECT_EQ(link_->SpectraSent(), 0);
  EXPECT_EQ(sent_.back(), Parameters(2));
  Requests("Spc01");
  EXPECT_EQ(sent_.back(), Spectra(2, "01", 1));
  EXPECT_EQ(sent_.back().substr(0, 7), "0020101");
}

TEST_F(LinkServiceTest, NextBeyondTheLastExperimentIsRefused) {
  // Four Nexts reach experiment 5, the last of count_, so its tag carries al. A fifth Next is
  // refused.
  Requests("Nbb=1NextNextNextNext");
  EXPECT_EQ(link_->ExperimentIndex(), 5);
  EXPECT_EQ(sent_.back().substr(0, 7), "005al01");
  Requests("Next");
  EXPECT_EQ(link_->ExperimentIndex(), 5);
  EXPECT_EQ(sent_.size(), 5u);
  ASSERT_EQ(logs_.size(), 1u);
  EXPECT_NE(logs_[0].find("Next refused"), std::string::npos);
}

TEST_F(LinkServiceTest, OptimizingCounterCountsPastNine) {
  // Eleven requests take the counter past one digit, and a taken delivery takes one off.
  for (int i = 0; i < 11; ++i) Requests("Nbb=1");
  EXPECT_EQ(link_->Panel(2), "11 optimizing");
  link_->SenderConnected();
  optimized_.buffer = Optimized(1, 1.5, 1);
  link_->FeedOptimized(optimized_, true);
  EXPECT_EQ(link_->Panel(2), "10 optimizing");
}

TEST_F(LinkServiceTest, OptimizedParametersForExperimentTwoMakeItCurrentAndChangeOnlyIt) {
  // Showing experiment 5 first makes another experiment current, so the delivery itself has to
  // move the current experiment to 2.
  FakeShow(*session_, 5);
  const Tspcmf before1 = session_->project.Experiment(1);
  const Tspcmf before5 = session_->project.Experiment(5);
  Requests("Nbb=1");
  sent_.clear();
  link_->SenderConnected();
  EXPECT_EQ(link_->Panel(4), "Receiving optimized parameters");
  optimized_.buffer = Optimized(2, 3.125, 4);
  link_->FeedOptimized(optimized_, true);

  ASSERT_EQ(sent_, (std::vector<std::string>{"0000004", "0000005"}));
  EXPECT_TRUE(optimized_.buffer.empty());
  const Project& p = session_->project;
  EXPECT_EQ(p.CurrentExperiment, 2);
  EXPECT_EQ(shown_.back(), 2);
  EXPECT_EQ(taken_, std::vector<int>{2});
  EXPECT_DOUBLE_EQ(p.Experiment(2).Domains[1].Values[2], 3.125);
  EXPECT_EQ(p.Experiment(2).GroupNumber, 4);
  EXPECT_EQ(p.Experiment(1).Domains[1].Values, before1.Domains[1].Values);
  EXPECT_EQ(p.Experiment(5).Domains[1].Values, before5.Domains[1].Values);
  EXPECT_EQ(link_->Panel(2), "0 optimizing");
  EXPECT_EQ(link_->Panel(4), "No messages");
}

TEST_F(LinkServiceTest, ABadNumberLeavesTheProjectAsItWas) {
  std::string msg = Optimized(2, 3.125, 4);
  // The replacement has the same length, which keeps the neighbouring fields in place. The bad tc
  // must be reported by its domain and slot name.
  msg.replace(msg.find(";3.125;"), 7, ";3.1x5;");
  const double before = session_->project.Experiment(2).Domains[1].Values[2];
  const ProjectSettings settings_before = session_->project.vreca.settings;
  optimized_.buffer = msg;
  link_->FeedOptimized(optimized_, true);
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(taken_.empty());
  EXPECT_EQ(session_->project.Experiment(2).Domains[1].Values[2], before);
  EXPECT_EQ(session_->project.vreca.settings.gxx, settings_before.gxx);
  ASSERT_EQ(logs_.size(), 1u);
  EXPECT_NE(logs_[0].find("domain 1 tc"), std::string::npos) << logs_[0];
}

TEST_F(LinkServiceTest, TheRestOfAMalformedMessageIsDiscardedUntilTheSenderPauses) {
  std::string msg = Optimized(2, 3.125, 4);
  msg.replace(msg.find(";3.125;"), 7, ";3.1x5;");
  const std::size_t half = msg.size() / 2;
  optimized_.buffer = msg.substr(0, half);
  link_->FeedOptimized(optimized_, false);
  optimized_.buffer += msg.substr(half);
  link_->FeedOptimized(optimized_, false);
  // After a malformed message the service drops what follows until a pause, so the second half is
  // neither read as new messages nor logged again. The delivery after the pause is taken normally.
  link_->FeedOptimized(optimized_, true);  // the pause ends the bad message
  EXPECT_EQ(logs_.size(), 1u);
  optimized_.buffer = Optimized(3, 0.5, 3);
  link_->FeedOptimized(optimized_, true);
  EXPECT_EQ(taken_, std::vector<int>{3});
}

TEST_F(LinkServiceTest, SplitAndCoalescedInputGiveTheSameReplies) {
  // The coalesced run and the byte-by-byte run must give the same replies and status lines, and
  // the byte-by-byte run must log nothing, not even for the line break.
  const std::string requests = "Nbb=12Spc01Spc02\r\nNextSpc03Spc04Spc05Spc06Next";
  const std::string delivery = Optimized(2, 2.5, 2) + "\r\n" + Optimized(4, 1.75, 4);

  Requests(requests, false);
  Requests("", true);
  optimized_.buffer = delivery;
  link_->FeedOptimized(optimized_, false);
  link_->FeedOptimized(optimized_, true);
  const std::vector<std::string> coalesced = sent_;
  const std::vector<std::string> coalesced_status = status_;
  ASSERT_EQ(coalesced.size(), 11u);
  EXPECT_EQ(coalesced.back(), "0000005");
  EXPECT_EQ(taken_, (std::vector<int>{2, 4}));

  SetUp();
  for (char c : requests) Requests(std::string_view(&c, 1), false);
  Requests("", true);
  for (char c : delivery) {
    optimized_.buffer += c;
    link_->FeedOptimized(optimized_, false);
  }
  link_->FeedOptimized(optimized_, true);
  // (Compared whole without printing: the messages are long.)
  EXPECT_TRUE(sent_ == coalesced);
  EXPECT_TRUE(status_ == coalesced_status);
  EXPECT_EQ(link_->Panel(1), "12 BB");
  EXPECT_TRUE(logs_.empty()) << logs_.front();
}

TEST_F(LinkServiceTest, JunkBetweenRequestsIsLoggedAndSkipped) {
  // The junk before and around Nbb=1 gives two log lines. Nbb=1 still gets its single reply, and
  // the trailing Spc waits for its two characters.
  Requests("hello Nbb=x Nbb=1 Spc");
  EXPECT_EQ(logs_.size(), 2u);
  EXPECT_EQ(sent_.size(), 1u);
  // "Spc" waits for its two characters; closing drops it with a log line.
  link_->RequesterClosed(requests_);
  EXPECT_EQ(logs_.size(), 3u);
  EXPECT_EQ(sent_.size(), 1u);
}

TEST_F(LinkServiceTest, AnUnfinishedDeliveryIsDroppedWhenItsConnectionCloses) {
  const std::string msg = Optimized(2, 2.5, 2);
  optimized_.buffer = msg.substr(0, msg.size() - 40);
  // A cut delivery at a pause stays incomplete, so nothing is logged until the connection closes
  // and the delivery is dropped.
  link_->FeedOptimized(optimized_, true);
  EXPECT_TRUE(logs_.empty());
  link_->SenderClosed(optimized_);
  EXPECT_EQ(logs_.size(), 1u);
  EXPECT_TRUE(taken_.empty());
  // A complete one whose sender closes right after its group number is taken.
  optimized_.buffer = msg;
  // Closing ends the group number, so a complete message with no terminator is taken at close.
  link_->SenderClosed(optimized_);
  EXPECT_EQ(taken_, std::vector<int>{2});
}

TEST_F(LinkServiceTest, AFailedShowIsLoggedAndSendsNoSpectra) {
  LinkHooks hooks;
  hooks.send = [this](std::string_view m) { sent_.emplace_back(m); };
  hooks.log = [this](std::string_view l) { logs_.emplace_back(l); };
  // The show hook throws, as a failed file load would. The status and taken hooks are left unset.
  hooks.show = [](Session&, int) { throw std::runtime_error("one.dat: cannot open"); };
  link_ = std::make_unique<LinkService>(*session_, hooks);
  Requests("Nbb=1Spc01");
  EXPECT_EQ(sent_.size(), 1u);
  ASSERT_EQ(logs_.size(), 1u);
  EXPECT_NE(logs_[0].find("one.dat: cannot open"), std::string::npos);
  EXPECT_EQ(link_->Panel(4), "No messages");
  EXPECT_EQ(link_->SpectraSent(), 0);
}

// A delivery may bring new values, but not another experiment: each of these
// is refused with a log line, leaves the project exactly as it was and gets
// no acknowledgement.
struct ChangedDelivery {
  // The name becomes the test name, change edits the working copy before it is encoded, and logged
  // is text the last log line must contain.
  const char* name;
  void (*change)(Tvrecica& work);
  const char* logged;
};

const ChangedDelivery kChangedDeliveries[] = {
    {"ASpectralFileTheProjectDoesNotHave", [](Tvrecica& w) { w.exp.Spectra[2].FileName = "other.dat"; },
     "spectrum 2 is \"two_b.spc\" in the project, not \"other.dat\""},
    {"OneSpectrumFewer",
     [](Tvrecica& w) { w.exp.SpectrumCount = 1; }, "1 spectra delivered for an experiment of 2"},
    {"AThirdSpectrum",
     [](Tvrecica& w) {
       w.exp.SpectrumCount = 3;
       w.exp.Spectra[3] = MakeSpectrum("two_b.spc", 3390);
     },
     "3 spectra delivered for an experiment of 2"},
    {"AThirdDomain",
     [](Tvrecica& w) {
       w.exp.DomainCount = 3;
       w.exp.Domains[3] = MakeDomain(kIso, 1, 0.1);
     },
     "3 domains delivered for an experiment of 2"},
    {"ADomainOfAnotherType", [](Tvrecica& w) { w.exp.Domains[2] = MakeDomain(kMem, 0.5, 0.25); },
     "domain 2 is of type trp in the project, not mem"},
    {"ReversedLimits",
     [](Tvrecica& w) {
       w.settings.LimitMin[kIso][1] = 5;
       w.settings.LimitMax[kIso][1] = 1;
     },
     "the limits of tc of iso are reversed"},
    {"ASweepSavedAsZero", [](Tvrecica& w) { w.exp.Spectra[1].Sweep = 0.001; }, "as written"},
};

class LinkDelivery : public LinkServiceTest, public ::testing::WithParamInterface<ChangedDelivery> {};

TEST_P(LinkDelivery, ThatChangesTheExperimentIsRefusedAndChangesNothing) {
  const auto before = std::make_unique<Project>(session_->project);
  Tvrecica w = WorkingCopy(session_->project, 2);
  GetParam().change(w);
  link_->SenderConnected();
  // Cleared after SenderConnected so only what the delivery itself sends is counted.
  sent_.clear();
  optimized_.buffer = OptimizedMessage(w, 2, 7);
  link_->FeedOptimized(optimized_, true);
  EXPECT_TRUE(sent_.empty()) << "acknowledged";
  EXPECT_TRUE(taken_.empty()) << "handed on for saving";
  const Project& p = session_->project;
  EXPECT_EQ(p.Experiment(2).SpectrumCount, before->Experiment(2).SpectrumCount);
  EXPECT_EQ(p.Experiment(2).Spectra[2].FileName, before->Experiment(2).Spectra[2].FileName);
  EXPECT_EQ(p.Experiment(2).DomainCount, before->Experiment(2).DomainCount);
  EXPECT_EQ(p.Experiment(2).Domains[2].type, before->Experiment(2).Domains[2].type);
  EXPECT_EQ(p.Experiment(2).GroupNumber, before->Experiment(2).GroupNumber);
  EXPECT_EQ(p.vreca.settings.LimitMin[kIso][1], before->vreca.settings.LimitMin[kIso][1]);
  EXPECT_EQ(p.CurrentExperiment, before->CurrentExperiment);
  ASSERT_FALSE(logs_.empty());
  EXPECT_NE(logs_.back().find(GetParam().logged), std::string::npos) << logs_.back();
  EXPECT_EQ(link_->Panel(4), "No messages");
}

INSTANTIATE_TEST_SUITE_P(LinkServiceTest, LinkDelivery, ::testing::ValuesIn(kChangedDeliveries),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LinkServiceTest, ADeliveryThatCannotBeShownIsNotKept) {
  LinkHooks hooks;
  hooks.send = [this](std::string_view m) { sent_.emplace_back(m); };
  hooks.log = [this](std::string_view l) { logs_.emplace_back(l); };
  // Showing fails only for experiment 2. Committing and showing the delivery fails, while showing
  // experiment 3 again works.
  hooks.show = [this](Session& s, int i) {
    shown_.push_back(i);
    if (i == 2) throw std::runtime_error("two_a.dat: cannot open");
    FakeShow(s, i);
  };
  hooks.taken = [this](Session&, int i) { taken_.push_back(i); };
  link_ = std::make_unique<LinkService>(*session_, hooks);
  FakeShow(*session_, 3);
  const double tc = session_->project.Experiment(2).Domains[1].Values[2];
  optimized_.buffer = Optimized(2, 3.125, 4);
  link_->FeedOptimized(optimized_, true);
  EXPECT_TRUE(sent_.empty()) << "acknowledged";
  EXPECT_TRUE(taken_.empty()) << "handed on for saving";
  EXPECT_EQ(session_->project.Experiment(2).Domains[1].Values[2], tc);
  // 2 is the fixture's GroupNumber, so the delivery's 4 must not remain.
  EXPECT_EQ(session_->project.Experiment(2).GroupNumber, 2);
  EXPECT_EQ(session_->project.CurrentExperiment, 3);
  EXPECT_EQ(shown_.back(), 3) << "the current experiment is shown again";
  ASSERT_FALSE(logs_.empty());
  EXPECT_NE(logs_.back().find("optimized parameters of experiment 2 refused"), std::string::npos) << logs_.back();
}

// With a token, a connection's first characters must be the token line; the
// comparison waits for the whole line, so a peer cannot learn it piecewise.
TEST(LinkToken, OnlyTheWholeTokenLineOpensAConnection) {
  const std::string token = "s3cret-42";
  LinkInput in;
  in.buffer = "Token=s3cret-42;Nbb=1";
  EXPECT_EQ(TakeToken(in, token, false), TokenStatus::kAccepted);
  EXPECT_EQ(in.buffer, "Nbb=1") << "the messages after it are unchanged";

  in.buffer = "Token=s3c";
  EXPECT_EQ(TakeToken(in, token, false), TokenStatus::kIncomplete);
  EXPECT_EQ(TakeToken(in, token, true), TokenStatus::kRefused) << "a pause before the end";
  // The token line here is 16 characters. A shorter buffer can only be refused at a pause, while
  // longer ones such as the Nbb line are compared at once.
  in.buffer = "Token=x";  // wrong from its 7th character, but too short to tell
  EXPECT_EQ(TakeToken(in, token, false), TokenStatus::kIncomplete);
  // A changed character, a short token followed by ';', no token line at all and a lower-case key
  // are each refused.
  for (const char* wrong : {"Token=s3cret-43;", "Token=s3cret-4;;", "Nbb=1Spc01Spc02Spc03", "token=s3cret-42;"}) {
    in.buffer = wrong;
    EXPECT_EQ(TakeToken(in, token, false), TokenStatus::kRefused) << wrong;
  }
  EXPECT_EQ(TokenLine(token), "Token=s3cret-42;");
}
