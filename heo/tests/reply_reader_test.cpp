// Taking replies off the link: whole replies after a pause, acknowledgements
// set aside, and peers that trickle or stream cut off by time and size.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

#include "reply_reader.h"

namespace heo {
namespace {

using std::chrono::milliseconds;

// A connection on a clock of its own: chunks arrive at given times, and a
// wait with nothing to read moves the clock by the whole wait.
class ScriptedSource : public ByteSource {
 public:
  struct Chunk {
    long at_ms;
    std::string bytes;
  };
  // The next chunk at or after `now_ms`, or nothing: the peer is silent.
  using Peer = std::function<std::optional<Chunk>(long now_ms)>;
  explicit ScriptedSource(Peer peer) : peer_(std::move(peer)) {}

  bool Read(milliseconds wait, std::size_t room, std::string& out) override {
    if (!pending_) pending_ = peer_(now_);
    if (!pending_ || pending_->at_ms > now_ + wait.count()) {
      now_ += wait.count();
      return false;
    }
    now_ = std::max(now_, pending_->at_ms);
    const std::size_t n = std::min(room, pending_->bytes.size());
    out.append(pending_->bytes, 0, n);
    pending_->bytes.erase(0, n);
    if (pending_->bytes.empty()) pending_.reset();
    bytes_read_ += n;
    return true;
  }
  std::chrono::steady_clock::time_point Now() override {
    return std::chrono::steady_clock::time_point(milliseconds(now_));
  }

  long now_ = 0;
  std::size_t bytes_read_ = 0;

 private:
  Peer peer_;
  std::optional<Chunk> pending_;
};

ScriptedSource::Peer Script(std::deque<ScriptedSource::Chunk> chunks) {
  return [chunks](long) mutable -> std::optional<ScriptedSource::Chunk> {
    if (chunks.empty()) return std::nullopt;
    ScriptedSource::Chunk c = chunks.front();
    chunks.pop_front();
    return c;
  };
}

TEST(ReplyReader, AReplyInPiecesIsTakenWholeAfterThePauseWithAcknowledgementsSetAside) {
  ScriptedSource source(Script({{0, "0000002001pr"}, {30, "01;1;2"}, {60, ";3"}, {5000, "0000005"}}));
  ReplyReader reader(source, 100);
  EXPECT_EQ(reader.Next(milliseconds(10000)), "001pr01;1;2;3");
  EXPECT_NO_THROW(reader.WaitAck('2', milliseconds(0))) << "the acknowledgement seen first was kept";
  reader.WaitAck('5', milliseconds(10000));
}

TEST(ReplyReader, APeerThatTricklesBytesWithoutPausingIsCutOffAtTheTimeout) {
  // "1;" every 50 ms never leaves a pause of 100 ms.
  ScriptedSource source([](long now) { return ScriptedSource::Chunk{now + 50, "1;"}; });
  ReplyReader reader(source, 100);
  try {
    reader.Next(milliseconds(2000));
    FAIL() << "a trickling peer was waited for";
  } catch (const LinkError& e) {
    EXPECT_NE(std::string(e.what()).find("no whole reply came within 2 s"), std::string::npos) << e.what();
  }
  EXPECT_LE(source.now_, 2000 + 100);
}

TEST(ReplyReader, APeerThatStreamsWithoutEndIsCutOffAtTheByteLimit) {
  ScriptedSource source([](long now) { return ScriptedSource::Chunk{now, std::string(65536, '7')}; });
  ReplyReader reader(source, 100);
  try {
    reader.Next(milliseconds(120000));
    FAIL() << "an endless reply was taken";
  } catch (const LinkError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 262144 bytes"), std::string::npos) << e.what();
  }
  EXPECT_LE(source.bytes_read_, kMaxReplyBytes + 1);
}

TEST(ReplyReader, AReplyAtTheLimitIsTakenAndOneByteMoreIsNot) {
  ScriptedSource at_limit(Script({{0, std::string(1000, 'x')}}));
  EXPECT_EQ(ReplyReader(at_limit, 100, 1000).Next(milliseconds(5000)).size(), 1000u);
  ScriptedSource over(Script({{0, std::string(1001, 'x')}}));
  EXPECT_THROW(ReplyReader(over, 100, 1000).Next(milliseconds(5000)), LinkError);
}

TEST(ReplyReader, OtherTextPilingUpWhileWaitingForAnAcknowledgementIsRefused) {
  ScriptedSource source([](long now) { return ScriptedSource::Chunk{now + 10, std::string(4096, 'z')}; });
  ReplyReader reader(source, 100, 10000);
  EXPECT_THROW(reader.WaitAck('4', milliseconds(60000)), LinkError);
  EXPECT_LE(source.bytes_read_, 10001u);
}

TEST(ReplyReader, SilenceEndsWithATimeout) {
  ScriptedSource source(Script({}));
  ReplyReader reader(source, 100);
  EXPECT_THROW(reader.Next(milliseconds(3000)), LinkError);
  EXPECT_THROW(reader.WaitAck('5', milliseconds(3000)), LinkError);
}

}  // namespace
}  // namespace heo
