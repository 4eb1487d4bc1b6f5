/*
 * Feeds pauseRun scripted replies and checks which of them start a command, with which arguments,
 * and how much input is used up. Apart from the empty script, the input ends with a line holding 7
 * that is read after the pause: getting 7 back shows that the pause took exactly one line. COMSPEC
 * selects the interpreter, so each test sets or clears it before pausing.
 */
#include "lineio/pause.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/test_support.h"
#include "tests/test_console.h"

namespace lineio {
namespace {

using testing_support::fileBytes;
using testing_support::ScratchDirectory;
using testing_support::TestConsole;
using testing_support::writeFileBytes;

constexpr std::string_view exitPause = " Hit ENTER to exit program.";

class PauseTest : public ::testing::Test {
 protected:
  PauseTest() {
    if (const char* comspec = std::getenv("COMSPEC")) savedComspec = comspec;
  }
  ~PauseTest() override {
    if (savedComspec) setenv("COMSPEC", savedComspec->c_str(), 1);
    else unsetenv("COMSPEC");
  }

  // Empty when COMSPEC was unset, so the destructor can tell that from a COMSPEC set to an empty
  // string.
  std::optional<std::string> savedComspec;
  ScratchDirectory scratch;
};

TEST_F(PauseTest, AReplyIsRunByTheShellWhenNoInterpreterIsNamed) {
  unsetenv("COMSPEC");
  TestConsole test("touch MADE.TXT\n7\n");
  pauseRun(test.console(), exitPause);
  EXPECT_TRUE(std::filesystem::exists("MADE.TXT"));
  EXPECT_EQ(test.output(), " Hit ENTER to exit program.\r\n");
  EXPECT_EQ(readLayout(test.console(), layoutI4), 7);  // the reply took its own line only
}

TEST_F(PauseTest, OnlyRepliesOfTwoTo123CharactersAreRunAsOneCommandArgument) {
  const std::string calls = (scratch.path() / "CALLS").string();
  const std::string recorder = (scratch.path() / "recorder").string();
  // Each argument is recorded with a bar after it: a reply split at its blank would show as
  // /c|dir|/w| instead of /c|dir /w|.
  writeFileBytes(recorder, "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + calls + "'\n");
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  setenv("COMSPEC", recorder.c_str(), 1);
  const std::string longest(123, 'y');
  // Trailing blanks go before the length is checked, so dir with 300 blanks counts as 3 characters
  // and runs, while 124 characters do not.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"x", ""},
      {"x   ", ""},
      {"x \t\r", ""},
      {" x", "/c| x|"},
      {"dir /w  \r", "/c|dir /w|"},
      {"a;b 'c' \"d\"", "/c|a;b 'c' \"d\"|"},
      {"dir" + std::string(300, ' ') + "\t \r", "/c|dir|"},
      {longest, "/c|" + longest + "|"},
      {longest + "y", ""},
      {std::string(127, 'x') + ";touch TAIL", ""},  // taken whole: no tail left to run or read
      {std::string(5000, 'x'), ""},
  };
  for (const auto& [reply, expectedCalls] : cases) {
    std::filesystem::remove(calls);
    TestConsole test(reply + "\n7\n");
    pauseRun(test.console(), exitPause);
    EXPECT_EQ(fileBytes(calls), expectedCalls) << reply;
    EXPECT_EQ(readLayout(test.console(), layoutI4), 7) << reply;
  }
  TestConsole endOfInput("");
  pauseRun(endOfInput.console(), exitPause);
  EXPECT_FALSE(std::filesystem::exists(calls));
}

}  // namespace
}  // namespace lineio
