/*
 * Defers every line end: a record is shown without its own, and whatever comes next, be it a
 * record, an answer read, a pause text or the end of the run, pays it by testing lineOpen.
 */
#include "lineio/console_state.h"

#include "lineio/line_bytes.h"

namespace lineio {

std::string ConsoleState::showRecord(std::string_view record, bool keepLineOpen) {
  if (record.empty()) record = " ";
  std::string bytes;
  if (continueLine) {
    // The control column is kept here, so after an open prompt the record " Next" adds its blank
    // too.
    bytes = record;
  } else {
    if (lineOpen) bytes = lineEnd;
    bytes += record.substr(1);
  }
  lineOpen = true;
  continueLine = keepLineOpen;
  lastOperationWrote = true;
  return bytes;
}

std::string_view ConsoleState::startAnswerRead() {
  lastOperationWrote = false;
  if (!sharedConsole) return {};
  const bool owesLineEnd = lineOpen && !continueLine;
  continueLine = false;
  return owesLineEnd ? lineEnd : std::string_view();
}

void ConsoleState::finishAnswerRead() {
  if (sharedConsole) lineOpen = false;
}

std::string ConsoleState::showLineText(std::string_view text) const {
  std::string bytes(lineOpen ? lineEnd : std::string_view());
  bytes += text;
  bytes += lineEnd;
  return bytes;
}

std::string_view ConsoleState::endOfRun() const {
  const bool owesLineEnd = lineOpen && (sharedConsole || lastOperationWrote);
  return owesLineEnd ? lineEnd : std::string_view();
}

}  // namespace lineio
