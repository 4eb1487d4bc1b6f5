/*
 * Checks the fatal report byte for byte on a test console, together with the exit status of the
 * run it ends. One case starts from bad input and reaches the report through a layout read, others
 * call the reporter directly, and the last checks the explanations by themselves.
 */
#include "lineio/fatal_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lineio/console.h"
#include "tests/test_support.h"
#include "tests/test_console.h"

namespace lineio {
namespace {

using testing_support::exitStatusOf;
using testing_support::TestConsole;

// Also shows that the report goes to the error stream and leaves ordinary output empty.
TEST(FatalError, AnUnreadableRealAnswerGivesTheThreeLineReportAndStatusOne) {
  TestConsole test("abc\n");
  EXPECT_EQ(exitStatusOf([&] { readLayout(test.console(), layoutF14_0); }), 1);
  EXPECT_EQ(test.error(),
            "\r\nrun-time error F6103: READ(CON)\r\n"
            "- the real field holds a character that has no place in a real number\r\n");
  EXPECT_EQ(test.output(), "");
}

// The second line is built from errorExplanation itself, so rewording an explanation does not
// break these cases; what they fix is the number, the operation word and the name.
TEST(FatalError, TheReportNamesTheOperationAndTheFile) {
  const std::tuple<IoStatus, FileOperation, std::string_view, std::string_view> reports[] = {
      {errorEndOfInput, FileOperation::read, "CON", "\r\nrun-time error F6501: READ(CON)\r\n"},
      {errorWriteRefused, FileOperation::write, "KILVA_SI.DAT", "\r\nrun-time error F6421: WRITE(KILVA_SI.DAT)\r\n"},
      {errorAccessDenied, FileOperation::open, "KILVA.OUT", "\r\nrun-time error F6414: OPEN(KILVA.OUT)\r\n"},
      {errorNoSpaceLeft, FileOperation::close, "KILVA.OUT", "\r\nrun-time error F6422: CLOSE(KILVA.OUT)\r\n"},
      {errorNoSpaceLeft, FileOperation::rewind, "KILVA.OUT", "\r\nrun-time error F6422: REWIND(KILVA.OUT)\r\n"},
  };
  for (const auto& [number, operation, name, firstLines] : reports) {
    // A new console for each case keeps one report from running into the next comparison.
    TestConsole test;
    // Structured bindings are captured by name: clang before 16 refuses them in a default capture.
    EXPECT_EQ(exitStatusOf([&, number = number, operation = operation, name = name] {
                reportFatalError(test.console(), number, operation, name);
              }),
              1);
    EXPECT_EQ(test.error(), std::string(firstLines) + "- " + std::string(errorExplanation(number)) + "\r\n");
  }
}

// The array is kept by hand: an error number added elsewhere is not checked until it is listed
// here.
TEST(FatalError, EveryErrorNumberHasItsOwnOneLineExplanation) {
  const IoStatus numbers[] = {errorIntegerTooLarge, errorNotAnInteger, errorSecondDecimalPoint, errorNotAReal,
                              errorRealOutOfRange,  errorInputLineTooLong, errorOpenInvalid,    errorAccessDenied,
                              errorFileExists,      errorNoSuchFile,     errorTooManyOpenFiles, errorWriteRefused,
                              errorNoSpaceLeft,     errorUnreadable,     errorEndOfInput};
  std::set<std::string_view> explanations;
  for (const IoStatus number : numbers) {
    const std::string_view text = errorExplanation(number);
    EXPECT_FALSE(text.empty()) << number;
    // A line break inside an explanation would split the report's last line in two.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string_view::npos) << number;
    EXPECT_NE(text.back(), '.') << number;
    explanations.insert(text);
  }
  // 1234 has no case of its own and yields the general text. The set compares contents, so
  // reaching 15 + 1 entries proves that the listed numbers have distinct texts and that none falls
  // through to the general one.
  explanations.insert(errorExplanation(1234));
  EXPECT_EQ(explanations.size(), std::size(numbers) + 1);
}

}  // namespace
}  // namespace lineio
