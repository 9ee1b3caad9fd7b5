/*
 * Exercises DevToolsPipe against a browser played by the test, over two real pipes: one carries
 * commands out, the other brings answers and events back. Messages in both directions are JSON
 * texts ended by NUL. Since the pipes buffer, a test writes the browser's answer first and then
 * makes the call that waits for it, all on one thread. Ids start at 1 for each new DevToolsPipe,
 * which is how these prepared answers can name the command they belong to.
 */
#include "platform/linux/devtools_pipe.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

#include "platform/linux/unique_fd.hpp"

using corvane::platform::posix::DevToolsPipe;
using corvane::platform::posix::UniqueFd;
using nlohmann::json;

namespace {

// Two pipes standing in for a browser: the test plays the browser's side.
class DevToolsPipeTest : public testing::Test {
 protected:
  void SetUp() override {
    std::array<int, 2> commands{};
    std::array<int, 2> events{};
    ASSERT_EQ(::pipe2(commands.data(), O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(events.data(), O_CLOEXEC), 0);
    commands_read_ = UniqueFd(commands[0]);
    commands_write_ = UniqueFd(commands[1]);
    events_read_ = UniqueFd(events[0]);
    events_write_ = UniqueFd(events[1]);
  }

  // Passes the shell's two ends as plain numbers while the fixture's members go on holding them,
  // so a test can close the browser's end by itself.
  DevToolsPipe pipe() { return {commands_write_.get(), events_read_.get()}; }

  // What the browser side writes: texts each ended by NUL, in as many writes as given.
  void browser_writes(std::string_view bytes) {
    ASSERT_EQ(::write(events_write_.get(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  // Everything the shell side has written so far.
  std::string browser_reads() {
    // A single read of at most 4096 bytes. It blocks while the pipe is empty, because the fixture
    // keeps the write end open, so call it only after something was sent.
    std::array<char, 4096> buffer{};
    const ssize_t got = ::read(commands_read_.get(), buffer.data(), buffer.size());
    return got > 0 ? std::string(buffer.data(), static_cast<std::size_t>(got)) : std::string();
  }

  UniqueFd commands_read_, commands_write_, events_read_, events_write_;
};

TEST_F(DevToolsPipeTest, SendsCommandsAsNulEndedJsonWithRisingIdsAndTheSession) {
  auto devtools = pipe();
  EXPECT_EQ(devtools.send("Browser.close"), 1);
  EXPECT_EQ(devtools.send("Page.navigate", {{"url", "https://corvane.localhost/"}}, "S1"), 2);
  const std::string written = browser_reads();
  const auto end = written.find('\0');
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(json::parse(written.substr(0, end)),
            json::parse(R"({"id":1,"method":"Browser.close","params":{}})"));
  // Skips the first text with its NUL and leaves out the last NUL. With 10 bytes written and the
  // first NUL at 4, the second text starts at 5 and is 10 - 4 - 2 = 4 bytes long.
  EXPECT_EQ(json::parse(written.substr(end + 1, written.size() - end - 2)),
            json::parse(R"({"id":2,"method":"Page.navigate","sessionId":"S1",
                            "params":{"url":"https://corvane.localhost/"}})"));
  EXPECT_EQ(written.back(), '\0');
}

TEST_F(DevToolsPipeTest, CallWaitsForItsAnswerAndKeepsTheEventsBeforeIt) {
  auto devtools = pipe();
  // The answer arrives after two events, the second split across writes.
  browser_writes(std::string(R"({"method":"A"})") + '\0' + R"({"meth)");
  browser_writes(std::string(R"(od":"B"})") + '\0' + R"({"id":1,"result":{"x":7}})" + '\0');
  const auto answer = devtools.call("Target.getTargets");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, json({{"x", 7}}));
  EXPECT_EQ(devtools.next_message(), json({{"method", "A"}}));
  EXPECT_EQ(devtools.next_message(), json({{"method", "B"}}));
  // The answer went to the caller of call, so it must not turn up again among the kept messages.
  EXPECT_EQ(devtools.next_message(), std::nullopt);
}

TEST_F(DevToolsPipeTest, CallFailsWithTheBrowsersTextOrWhenTheBrowserHasGone) {
  auto devtools = pipe();
  browser_writes(std::string(R"({"id":1,"error":{"code":-32000,"message":"No target"}})") + '\0');
  EXPECT_EQ(devtools.call("Target.attachToTarget").error(), "Target.attachToTarget: No target");
  // Closing the last write end gives the shell end of file. The commands pipe still has its
  // reader, so sending the command does not fail for want of one.
  events_write_.reset();
  EXPECT_EQ(devtools.call("Browser.close").error(), "Browser.close: the browser has gone");
  EXPECT_FALSE(devtools.read_available());
}

TEST_F(DevToolsPipeTest, WaitForTakesTheFirstWantedMessageKeptOrToComeAndKeepsTheOthers) {
  auto devtools = pipe();
  const auto named = [](std::string_view name) {
    return [name](const json& message) { return message.value("method", "") == name; };
  };
  // Answers of commands sent together may come in any order among the events.
  browser_writes(std::string(R"({"id":2,"result":{}})") + '\0' + R"({"method":"A"})" + '\0' +
                 R"({"id":1,"result":{"y":1}})" + '\0');
  // The answer with id 2 comes before A and is passed over, but must be kept: it is what
  // next_message returns near the end.
  const auto first = devtools.wait_for(named("A"));
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, json({{"method", "A"}}));
  browser_writes(std::string(R"({"method":"B"})") + '\0');
  // Events carry no id and count as 0 here, which matches no command.
  EXPECT_EQ(devtools.wait_for([](const json& message) { return message.value("id", 0) == 1; }),
            json::parse(R"({"id":1,"result":{"y":1}})"));
  EXPECT_EQ(devtools.wait_for(named("B")), json({{"method", "B"}}));
  EXPECT_EQ(devtools.next_message(), json::parse(R"({"id":2,"result":{}})"));
  EXPECT_EQ(devtools.next_message(), std::nullopt);
  events_write_.reset();
  // Unlike the error from call, this one has no method name in front.
  EXPECT_EQ(devtools.wait_for(named("C")).error(), "the browser has gone");
}

// The bad text is dropped up to its NUL, so the message behind it is still read whole.
TEST_F(DevToolsPipeTest, SkipsATextThatIsNotJson) {
  auto devtools = pipe();
  browser_writes(std::string("not json") + '\0' + R"({"method":"C"})" + '\0');
  ASSERT_TRUE(devtools.read_available());
  EXPECT_EQ(devtools.next_message(), json({{"method", "C"}}));
}

}  // namespace
