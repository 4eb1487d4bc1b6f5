#pragma once
// The console's descriptors: bytes written by the console-state rules, raw answer lines and pause replies,
// and the run's bookkeeping that the end of the run needs.

#include <string>
#include <string_view>

#include "lineio/console_state.h"
#include "lineio/run_bookkeeping.h"

namespace lineio {

/// Outcome of taking one raw line from the input.
enum class LineReadOutcome { line, endOfInput, tooLong, unreadable };

/// One console: input, output and error descriptors with their state. A run has exactly one.
class Console {
 public:
  Console(int inputFd, int outputFd, int errorFd, bool sharedConsole);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  /// Whether standard input and standard output are both terminals (character devices).
  static bool standardStreamsAreTerminals();

  /// The files to close at the end of the run and the process exit.
  RunBookkeeping run;

  /// Writes one console record by the control-column rules; keepLineOpen for the last record of a layout ending in \.
  void writeRecord(std::string_view record, bool keepLineOpen);
  /// Writes a pause or stop text whole on a line of its own.
  void showLineText(std::string_view text);
  /// Writes what the console owes before an answer is read.
  void startAnswerRead();
  /// Notes that an answer has been read.
  void finishAnswerRead();
  /// Writes the line end the end of the run owes, if any.
  void endLastLine();
  /// Notes a file operation as the last operation of the run; writes says whether it writes.
  void noteFileOperation(bool writes) { state_.noteFileOperation(writes); }
  /// Writes bytes to the error stream.
  void writeError(std::string_view bytes);
  /// Takes one line of input without its line end (LF, or CR LF). On a terminal a line of more than
  /// 130 characters is tooLong; a line ending in Ctrl-Z, the end of input, and a last line without a
  /// line end are endOfInput: a record is only complete at its line feed.
  LineReadOutcome readInputLine(std::string& line);
  /// Takes a pause reply: the whole line up to and including its line feed, or to the end of input, so
  /// that nothing of it is left for a later read; returned without its LF (or CR LF).
  std::string readReply();

  const ConsoleState& state() const { return state_; }
  int inputFd() const { return inputFd_; }
  int outputFd() const { return outputFd_; }
  int errorFd() const { return errorFd_; }
  bool inputIsTerminal() const { return inputIsTerminal_; }

 private:
  /// Writes bytes to standard output as they are.
  void writeOutput(std::string_view bytes);

  ConsoleState state_;
  int inputFd_;
  int outputFd_;
  int errorFd_;
  bool inputIsTerminal_;
};

/// Opens /dev/null on any of descriptors 0, 1 and 2 that is not open (for reading on 0, writing on 1 and 2),
/// so that no file of the run is opened on a standard stream's number. Called first thing in the process.
void attachMissingStandardStreams();

/// The console of this process: standard input, output and error.
Console& standardConsole();

}  // namespace lineio
