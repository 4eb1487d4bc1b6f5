/*
 * Turns a status number, the failing operation and a name into a short report, writes it to the
 * console's error stream and ends the run with status 1. Two lookups supply the operation's word
 * and the explanation, and the report is assembled whole before a single write.
 */
#include "lineio/fatal_error.h"

#include <string>

#include "lineio/console_device.h"
#include "lineio/line_bytes.h"
#include "lineio/run_end.h"

namespace lineio {

namespace {

/// The word the report shows for the failing call.
std::string_view operationWord(FileOperation operation) {
  switch (operation) {
    case FileOperation::read: return "READ";
    case FileOperation::write: return "WRITE";
    case FileOperation::open: return "OPEN";
    case FileOperation::close: return "CLOSE";
    case FileOperation::rewind: return "REWIND";
  }
  // Reached just for a value outside the enumerators; leaving out a default label lets compilers
  // warn when a new enumerator has no case.
  return "READ";
}

}  // namespace

// The views refer to string literals, so they stay valid for the whole run. Numbers without a
// case, statusOk and statusEndOfFile among them, get the general text.
std::string_view errorExplanation(IoStatus number) {
  switch (number) {
    case errorIntegerTooLarge: return "the integer in the field is too large in magnitude";
    case errorNotAnInteger: return "the integer field holds a character that has no place in an integer";
    case errorSecondDecimalPoint: return "the real field holds a second decimal point before any digit";
    case errorNotAReal: return "the real field holds a character that has no place in a real number";
    case errorRealOutOfRange: return "the real number in the field is beyond single precision";
    case errorInputLineTooLong: return "the input line is too long for one record";
    case errorOpenInvalid: return "the file could not be opened as asked";
    case errorAccessDenied: return "access to the file is denied";
    case errorFileExists: return "the file to be created exists already";
    case errorNoSuchFile: return "the file does not exist";
    case errorTooManyOpenFiles: return "too many files are open";
    case errorWriteRefused: return "writing to the file is refused";
    case errorNoSpaceLeft: return "there is no space left to write the file";
    case errorUnreadable: return "the file or the console cannot be read";
    case errorEndOfInput: return "the input ended where a record was expected";
    default: return "the input or output failed";
  }
}

void reportFatalError(Console& console, IoStatus number, FileOperation operation, std::string_view name) {
  // The leading line end starts the report on a fresh line even if the cursor stands after an
  // unfinished one.
  std::string report(lineEnd);
  report += "run-time error F" + std::to_string(number) + ": ";
  report += operationWord(operation);
  report += "(";
  report += name;
  report += ")";
  report += lineEnd;
  report += "- ";
  report += errorExplanation(number);
  report += lineEnd;
  console.writeError(report);
  // Must come last and must not return, since this function is declared [[noreturn]].
  endRun(console, 1);
}

}  // namespace lineio
