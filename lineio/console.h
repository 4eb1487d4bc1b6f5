#pragma once
// The console: records written with a hidden control column, prompts that keep the line open,
// answers read one line at a time, and what the end of the run needs to know.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "lineio/fatal_error.h"
#include "lineio/line_layout.h"
#include "lineio/number_field.h"

namespace lineio {

class TextFile;

/// Where the console line stands between records and reads.
struct ConsoleState {
  bool lineOpen = false;       // a console line has been written whose line end has not been written yet
  bool continueLine = false;   // the last record came from a layout ending in \, so the next one continues it
  bool sharedConsole = false;  // standard input and output are both terminals; only then do reads use this state
};

/// The last line-layer operation, which decides whether a redirected run's end writes a line end.
enum class LastOperation { none, write, read, open, rewind, close };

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

  ConsoleState state;
  LastOperation lastOperation = LastOperation::none;
  /// Every TextFile still open, in the order opened; the end of the run closes them.
  std::vector<TextFile*> openFiles;
  /// How the run leaves the process; tests replace it with one that throws.
  std::function<void(int status)> exitProcess;

  /// Writes one console record by the control-column rules; keepLineOpen for the last record of a layout ending in \.
  void writeRecord(std::string_view record, bool keepLineOpen);
  /// Writes bytes to standard output as they are (pause and stop texts, line ends).
  void writeOutput(std::string_view bytes);
  /// Writes CR LF to standard output.
  void writeLineEnd();
  /// Writes bytes to the error stream.
  void writeError(std::string_view bytes);
  /// Takes one line of input without its line end (LF, or CR LF). On a terminal a line of more than
  /// 130 characters is tooLong; a line ending in Ctrl-Z, the end of input, and a last line without a
  /// line end are endOfInput: a record is only complete at its line feed.
  LineReadOutcome readInputLine(std::string& line);
  /// Takes a pause reply: the whole line up to and including its line feed, or to the end of input, so
  /// that nothing of it is left for a later read; returned without its LF (or CR LF).
  std::string readReply();

  int inputFd() const { return inputFd_; }
  int outputFd() const { return outputFd_; }
  int errorFd() const { return errorFd_; }
  bool inputIsTerminal() const { return inputIsTerminal_; }

 private:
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

/// Writes the layout's records to the console.
void writeLayout(Console& console, const LineLayout& layout, std::initializer_list<LayoutItem> items = {});
/// Writes the empty record (' '), which shows as an empty line or adds one blank to an open prompt line.
void writeEmptyRecord(Console& console);
/// Writes one console record of a blank and the text, so the screen shows the text whole.
void writeListText(Console& console, std::string_view text);
/// Reads one answer line; any failure ends the run through the fatal error report naming CON.
std::int32_t readLayout(Console& console, IntegerFieldLayout layout);
float readLayout(Console& console, RealFieldLayout layout);

}  // namespace lineio
