/*
 * Checks the end of a run on two sides: what happens to files still open, including ones whose
 * last write-out fails, and how the process is left. The first test catches the exit as a status,
 * the second lets a child process really exit.
 */
#include "lineio/run_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lineio/text_file.h"
#include "tests/test_support.h"
#include "tests/test_console.h"

namespace lineio {
namespace {

using testing_support::exitStatusOf;
using testing_support::expectedReport;
using testing_support::fileBytes;
using testing_support::ScratchDirectory;
using testing_support::TestConsole;

TEST(EndRun, ClosesEveryOpenFileInTheOrderOpenedAlsoAfterAFailedClose) {
  ScratchDirectory scratch;
  // Writing to /dev/full fails for lack of space, but the short record waits in the buffer, so the
  // failure comes only at the release.
  std::filesystem::create_symlink("/dev/full", "A.OUT");
  std::filesystem::create_symlink("/dev/full", "B.OUT");
  TestConsole test;
  Console& console = test.console();
  TextFile a;
  TextFile b;
  TextFile c;
  TextFile unwritten;
  openOrCreateFile(console, "A.OUT", a);
  openOrCreateFile(console, "B.OUT", b);
  openOrCreateFile(console, "C.OUT", c);
  openOrCreateFile(console, "D.OUT", unwritten);
  const LineLayout record("(' record')");
  for (TextFile* file : {&a, &b, &c}) writeLayout(*file, record);
  // The failed release of A ends the run again with status 1, and that nested end goes on with B,
  // C and D.
  EXPECT_EQ(exitStatusOf([&] { endRun(console, 0); }), 1);
  EXPECT_EQ(test.error(), expectedReport(errorNoSpaceLeft, "CLOSE", "A.OUT") + expectedReport(errorNoSpaceLeft, "CLOSE", "B.OUT"));
  EXPECT_EQ(fileBytes("C.OUT"), " record\r\n");
  EXPECT_EQ(fileBytes("D.OUT"), "");
  EXPECT_FALSE(console.run.holdsOpenFiles());
  for (const TextFile* file : {&a, &b, &c, &unwritten}) EXPECT_FALSE(file->isOpen()) << file->name();
  EXPECT_EQ(test.output(), "");
}

TEST(EndRun, LeavesTheProcessWithItsStatus) {
  TestConsole test;
  // This console keeps the default exitProcess, which calls std::exit.
  Console console(test.console().inputFd(), test.console().outputFd(), test.console().errorFd(), false);
  EXPECT_EXIT(endRun(console, 3), ::testing::ExitedWithCode(3), "");
  console.run.exitProcess = [](int) {};
  EXPECT_DEATH(endRun(console, 0), "");
}

}  // namespace
}  // namespace lineio
