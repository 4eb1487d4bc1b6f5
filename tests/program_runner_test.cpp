// The runner the whole-run tests stand on: a program that stops reading cannot hold a run past its deadline.

#include "tests/program_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace {

using testing_support::ConsoleKind;

TEST(RunProgram, TypingIntoAProgramThatNeverReadsEndsAtTheDeadline) {
  for (const ConsoleKind kind : {ConsoleKind::pipes, ConsoleKind::terminal}) {
    SCOPED_TRACE(kind == ConsoleKind::terminal ? "terminal" : "pipes");
    const testing_support::ScratchFolder folder;
    folder.put("never-reads", "#!/bin/sh\nexec sleep 60\n");
    std::filesystem::permissions(folder.file("never-reads"), std::filesystem::perms::owner_all);
    testing_support::RunOptions options;
    options.console = kind;
    options.timeout = std::chrono::milliseconds(300);
    // Far more than a pipe or a terminal's line buffer holds.
    const std::string input(1 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    const testing_support::ProgramRun run =
        testing_support::runProgram(folder.file("never-reads"), folder.path().string(), input, options);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.exitStatus, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

}  // namespace
