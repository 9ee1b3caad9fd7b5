/*
 * Starts real programs through start_detached and checks that arguments arrive unchanged, that the
 * caller is left with no child to reap, and that a missing program is reported as an error.
 */
#include "platform/linux/program_start.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "child_process.hpp"
#include "platform/linux/unique_fd.hpp"

using corvane::platform::posix::start_detached;
using corvane::platform::posix::UniqueFd;
using corvane::test_support::read_line;

namespace {

TEST(StartDetached, RunsTheProgramWithItsArgumentsWordForWordAndLeavesNoChild) {
  std::array<int, 2> ends{};
  ASSERT_EQ(::pipe(ends.data()), 0);
  const UniqueFd reading(ends[0]);
  UniqueFd writing(ends[1]);
  // The program writes what it was given, and whose child it is, on the inherited pipe.
  const std::string report =
      R"(printf '%s|%s|%s\n' "$1" "$2" "$PPID" >&)" + std::to_string(writing.get());
  // The second "sh" becomes $0, so the last two arguments are $1 and $2.
  ASSERT_TRUE(start_detached("sh", {"-c", report, "sh", "a 'b' $HOME;", "--c"}).has_value());
  // With this copy closed, read_line meets end of file if the program ends without writing,
  // instead of waiting out its deadline.
  writing.reset();

  const auto line = read_line(reading.get());
  ASSERT_TRUE(line.has_value()) << line.error();
  const auto parent = line->substr(line->rfind('|') + 1);
  EXPECT_EQ(line->substr(0, line->rfind('|')), "a 'b' $HOME;|--c");
  EXPECT_NE(parent, std::to_string(::getpid()));
  // With a child still running this would return 0; ECHILD means there is none.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(StartDetached, FailsForAProgramThatIsNotOnPath) {
  EXPECT_EQ(start_detached("corvane-no-such-program", {}).error(),
            "cannot start corvane-no-such-program: it is not on PATH");
}

}  // namespace
