#pragma once
// Where the console line stands, and the rules that decide the line ends it owes: before a record, around an
// answer read, around a pause or stop text, and at the end of the run.

#include <string>
#include <string_view>

namespace lineio {

/// Where the console line stands between records and reads. The rules only give the bytes to show;
/// the console writes them.
struct ConsoleState {
  bool lineOpen = false;       // a console line has been written whose line end has not been written yet
  bool continueLine = false;   // the last record came from a layout ending in \, so the next one continues it
  bool sharedConsole = false;  // standard input and output are both terminals; only then do reads use this state
  bool lastOperationWrote = false;  // the last console or file operation was a write

  /// The bytes that show one record, whose first character is the control column (an empty record counts as
  /// one blank); keepLineOpen for the last record of a layout ending in \.
  std::string showRecord(std::string_view record, bool keepLineOpen);
  /// The bytes owed before an answer is read: a shared console ends a line left open by anything but a prompt.
  std::string_view startAnswerRead();
  /// After an answer is read: on a shared console the typed Enter has ended the line.
  void finishAnswerRead();
  /// A pause or stop text whole on a line of its own, after the line end an open line still owes.
  /// The line stays as it stood: a record after it starts with a line end of its own.
  std::string showLineText(std::string_view text) const;
  /// The line end the end of the run owes: an open line on a shared console, or on a redirected one when the
  /// last operation was a write.
  std::string_view endOfRun() const;
  /// Notes a file operation as the last operation; only whether it writes counts.
  void noteFileOperation(bool writes) { lastOperationWrote = writes; }
};

}  // namespace lineio
