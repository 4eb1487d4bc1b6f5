#include "lineio/console.h"

#include <string>
#include <vector>

#include "lineio/fatal_error.h"

namespace lineio {

namespace {

/// The name the fatal report gives the console.
constexpr std::string_view consoleName = "CON";

/// Takes the answer line, or ends the run with the report naming the console.
std::string takeAnswerLine(Console& console) {
  std::string line;
  switch (console.readInputLine(line)) {
    case LineReadOutcome::line: return line;
    case LineReadOutcome::endOfInput: reportFatalError(console, errorEndOfInput, FileOperation::read, consoleName);
    case LineReadOutcome::tooLong:
      reportFatalError(console, errorInputLineTooLong, FileOperation::read, consoleName);
    case LineReadOutcome::unreadable: break;
  }
  reportFatalError(console, errorUnreadable, FileOperation::read, consoleName);
}

/// Reads one answer's number field with the reader of its kind; a failure ends the run.
template <typename Layout, typename Value>
Value readAnswer(Console& console, Layout layout, IoStatus (*readNumber)(std::string_view, Layout, Value&)) {
  console.startAnswerRead();
  const std::string line = takeAnswerLine(console);
  Value value{};
  const IoStatus status = readNumber(line, layout, value);
  if (status != statusOk) reportFatalError(console, status, FileOperation::read, consoleName);
  console.finishAnswerRead();
  return value;
}

}  // namespace

void writeLayout(Console& console, const LineLayout& layout, std::initializer_list<LayoutItem> items) {
  const std::vector<std::string> records = buildRecords(layout, std::span(items.begin(), items.size()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    console.writeRecord(records[i], layout.keepsLineOpen() && i + 1 == records.size());
  }
}

void writeEmptyRecord(Console& console) {
  static const LineLayout emptyRecord("(' ')");
  writeLayout(console, emptyRecord);
}

void writeListText(Console& console, std::string_view text) {
  std::string record = " ";
  record += text;
  console.writeRecord(record, false);
}

std::int32_t readLayout(Console& console, IntegerFieldLayout layout) {
  return readAnswer(console, layout, &readIntegerField);
}

float readLayout(Console& console, RealFieldLayout layout) { return readAnswer(console, layout, &readRealField); }

}  // namespace lineio
