/*
 * Runs short scripts of prompts, records, reads, pauses and file work against a console and
 * compares the exact bytes on its output and error streams. What varies is who pays a pending line
 * end, so one script can expect different bytes on a terminal and on a redirected console. The end
 * of a run surfaces as a RunExit that exitStatusOf turns into a status, so the test can go on to
 * inspect the output. The length limit needs a pseudo-terminal, because the console asks its input
 * descriptor whether it is a terminal.
 */
#include "lineio/console.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include <functional>
#include <string>

#include "lineio/pause.h"
#include "lineio/run_end.h"
#include "lineio/text_file.h"
#include "tests/test_support.h"
#include "tests/test_console.h"

namespace lineio {
namespace {

using testing_support::exitStatusOf;
using testing_support::expectedReport;
using testing_support::RunExit;
using testing_support::ScratchDirectory;
using testing_support::TestConsole;

void prompt(Console& console, std::string_view text) { writeLayout(console, LineLayout("(A,\\)"), {text}); }

/// One run of console events, with the bytes a terminal and a redirected console show for it.
struct ConsoleSequence {
  const char* name;
  std::string_view input;
  std::function<void(Console&)> steps;  // ends the run with status 0
  std::string_view terminalOutput;
  std::string_view redirectedOutput;
};

TEST(ConsoleState, SequencesWriteTheLineEndsOfTheirConsole) {
  const ConsoleSequence sequences[] = {
      {"prompt, read, record", "5\n",
       [](Console& c) {
         writeLayout(c, LineLayout("(' Title')"));
         prompt(c, " Number: ");
         readLayout(c, layoutI4);
         // On the terminal the read has cleared lineOpen and continueLine, so the blank is dropped
         // as a control column. Redirected, both are still set and the record continues the
         // prompt, blank included, which gives two blanks after the colon.
         writeListText(c, "Next");
         endRun(c, 0);
       },
       "Title\r\nNumber: Next\r\n", "Title\r\nNumber:  Next\r\n"},
      {"prompt, empty record, read", "\n",
       [](Console& c) {
         prompt(c, " Hit ENTER:");
         // Continues the prompt with one blank and clears continueLine, so the terminal read that
         // follows owes a line end.
         writeLayout(c, LineLayout("(' ')"));
         readLayout(c, layoutI1);
         endRun(c, 0);
       },
       "Hit ENTER: \r\n", "Hit ENTER: "},
      {"record, read, empty record, record", "1\n",
       [](Console& c) {
         writeListText(c, "Q");
         readLayout(c, layoutI4);
         // Both consoles show the same bytes by different routes: the terminal ended the Q line
         // before the read, the redirected one ends it here.
         writeLayout(c, LineLayout("(' ')"));
         writeListText(c, "R");
         endRun(c, 0);
       },
       "Q\r\n\r\nR\r\n", "Q\r\n\r\nR\r\n"},
      {"three empty records", "",
       [](Console& c) {
         writeLayout(c, LineLayout("(' ',/,/)"));
         endRun(c, 0);
       },
       "\r\n\r\n\r\n", "\r\n\r\n\r\n"},
      {"message, pause", "\n",
       [](Console& c) {
         writeLayout(c, LineLayout("(' Missing input file.')"));
         // Showing the text leaves lineOpen set, so the end of the run pays a line end again and
         // an empty line closes the output.
         pauseRun(c, " Hit ENTER to exit program.");
         endRun(c, 0);
       },
       "Missing input file.\r\n Hit ENTER to exit program.\r\n\r\n",
       "Missing input file.\r\n Hit ENTER to exit program.\r\n\r\n"},
      {"prompt, read, pause", "1\n\n",
       [](Console& c) {
         prompt(c, " Q:");
         readLayout(c, layoutI4);
         // Only the redirected console still has the Q line open here, so only there does a line
         // end come before the text.
         pauseRun(c, " P.");
         endRun(c, 0);
       },
       "Q: P.\r\n", "Q:\r\n P.\r\n"},
      {"record, pause, record", "\n",
       [](Console& c) {
         writeListText(c, "M");
         pauseRun(c, " P.");
         writeListText(c, "N");
         endRun(c, 0);
       },
       "M\r\n P.\r\n\r\nN\r\n", "M\r\n P.\r\n\r\nN\r\n"},
      {"record, stop", "",
       [](Console& c) {
         writeListText(c, "Output written to KILVA.OUT");
         stopRun(c, " ---");
       },
       "Output written to KILVA.OUT\r\n ---\r\n\r\n", "Output written to KILVA.OUT\r\n ---\r\n\r\n"},
      {"prompt, read, stop", "1\n",
       [](Console& c) {
         prompt(c, " Q:");
         readLayout(c, layoutI4);
         stopRun(c, " ---");
       },
       "Q: ---\r\n", "Q:\r\n ---\r\n"},
      {"end after a record", "",
       [](Console& c) {
         writeListText(c, "M");
         endRun(c, 0);
       },
       "M\r\n", "M\r\n"},
      {"end after a read", "1\n",
       [](Console& c) {
         writeListText(c, "M");
         // The read clears lastOperationWrote, so the redirected M stays without a line end; the
         // terminal paid it before reading.
         readLayout(c, layoutF14_0);
         endRun(c, 0);
       },
       "M\r\n", "M"},
      {"end after a file closed", "",
       [](Console& c) {
         writeListText(c, "M");
         TextFile file;
         openOrCreateFile(c, "NOTE.TXT", file);
         closeFile(file);
         endRun(c, 0);
       },
       "M\r\n", "M"},
      {"end after a file record, the file still open", "1\n",
       [](Console& c) {
         TextFile file;
         writeListText(c, "M");
         readLayout(c, layoutI4);
         openOrCreateFile(c, "NOTE.TXT", file);
         // A file record counts as a write, so the redirected console owes the line end of M again
         // although a read came in between.
         writeLayout(file, LineLayout("(' note')"));
         endRun(c, 0);
       },
       "M\r\n", "M\r\n"},
      {"end with nothing written", "",
       [](Console& c) { endRun(c, 0); },
       "", ""},
  };
  for (const auto& [name, input, steps, terminalOutput, redirectedOutput] : sequences) {
    for (const bool terminal : {true, false}) {
      ScratchDirectory scratch;
      TestConsole test(input, terminal);
      // Structured bindings are captured by name: clang before 16 refuses them in a default capture.
      EXPECT_EQ(exitStatusOf([&, &steps = steps] { steps(test.console()); }), 0) << name;
      EXPECT_EQ(test.output(), terminal ? terminalOutput : redirectedOutput)
          << name << (terminal ? " (terminal)" : " (redirected)");
      EXPECT_EQ(test.error(), "") << name;
    }
  }
}

TEST(ConsoleRead, AnswersAreTakenOneLineAtATime) {
  const std::string longLine = "8" + std::string(199, ' ') + "\n";
  // The final 7 has no line feed and is not asked for; reading it would give the end of input, not
  // 7.
  TestConsole test("12\r\n-3\n\n" + longLine + "7");
  Console& console = test.console();
  EXPECT_EQ(readLayout(console, layoutI4), 12);
  EXPECT_EQ(readLayout(console, layoutI4), -3);
  // An empty line is a complete record and reads as zero.
  EXPECT_EQ(readLayout(console, layoutF14_0), 0.0f);
  EXPECT_EQ(readLayout(console, layoutI4), 8);  // only a terminal limits the line's length
  EXPECT_EQ(test.output(), "");
}

/// An answer that ends the run, with the error number of its report.
struct FailingAnswer {
  std::string_view input;
  bool realField;
  IoStatus number;
};

TEST(ConsoleRead, UnreadableAnswersAndTheEndOfInputEndTheRunWithTheReport) {
  // In "12\x1a\r\n" the carriage return is dropped first, which makes Ctrl-Z the last character.
  // "12" and "5\r" hold digits but reach the end of input before a line feed.
  const FailingAnswer answers[] = {
      {"x\n", false, errorNotAnInteger},     {"abc\r\n", true, errorNotAReal},
      {"", false, errorEndOfInput},          {"\x1a\n", false, errorEndOfInput},
      {"12\x1a\r\n", true, errorEndOfInput}, {"12", false, errorEndOfInput},
      {"5\r", true, errorEndOfInput},
  };
  for (const auto& [input, realField, number] : answers) {
    for (const bool terminal : {true, false}) {
      TestConsole test(input, terminal);
      Console& console = test.console();
      const int status = exitStatusOf([&, realField = realField] {
        // The failed read does not get to finishAnswerRead, so lineOpen stays set while
        // lastOperationWrote is false: the end of the run owes a line end on the terminal only.
        prompt(console, " Q:");
        if (realField) readLayout(console, layoutF14_0);
        else readLayout(console, layoutI4);
      });
      EXPECT_EQ(status, 1) << input;
      EXPECT_EQ(test.error(), expectedReport(number, "READ", "CON")) << input;
      EXPECT_EQ(test.output(), terminal ? "Q:\r\n" : "Q:") << input << (terminal ? " (terminal)" : "");
    }
  }
}

TEST(ConsoleRead, ATerminalRefusesALineOfMoreThan130Characters) {
  const std::string fits = "5" + std::string(129, ' ');
  // The lines are 130 and 131 characters long; -1 stands for steps that return without ending the
  // run.
  for (const auto& [line, expectedStatus] : {std::pair{fits, -1}, std::pair{fits + " ", 1}}) {
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    termios settings{};
    tcgetattr(terminal, &settings);
    // Without echo the typed bytes are not sent back to the master side, which nothing here reads.
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(terminal, TCSANOW, &settings);
    const std::string typed = line + "\n";
    // The whole line is queued before the read, which would otherwise block waiting for its line
    // feed.
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    TestConsole capture;
    Console console(terminal, capture.console().outputFd(), capture.console().errorFd(), true);
    // This console is built by hand, so it needs its own exit that throws instead of ending the
    // test process.
    console.run.exitProcess = [](int status) { throw RunExit{status}; };
    std::int32_t value = 0;
    EXPECT_EQ(exitStatusOf([&] { value = readLayout(console, layoutI4); }), expectedStatus) << line.size();
    if (expectedStatus == 1) {
      // The 35 characters are the first report line of 31 between two line ends; the text after it
      // is not compared.
      EXPECT_EQ(capture.error().substr(0, 35), "\r\nrun-time error F6407: READ(CON)\r\n");
    } else {
      EXPECT_EQ(value, 5);
    }
    close(master);
    close(terminal);
  }
}

}  // namespace
}  // namespace lineio
