#include "lineio/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lineio {

namespace {

constexpr char lineFeed = '\n';
constexpr char carriageReturn = '\r';
constexpr char endOfInputMark = 26;  // Ctrl-Z typed as the last character of a line
constexpr std::size_t longestTerminalLine = 130;
constexpr std::size_t keptLineLength = 1024;  // the number field needs only the start of the line

/// Writes all the bytes, retrying interruptions; a console that cannot take them is left alone.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

/// Reads one byte: 1 when read, 0 at the end of input, -1 on a read error.
int readByte(int fd, char& byte) {
  for (;;) {
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? 1 : (got == 0 ? 0 : -1);
  }
}

/// The start of an answer read: a shared console ends a line left open by anything but a prompt.
void beginConsoleRead(Console& console) {
  console.lastOperation = LastOperation::read;
  if (!console.state.sharedConsole) return;
  if (console.state.lineOpen && !console.state.continueLine) console.writeLineEnd();
  console.state.continueLine = false;
}

/// Takes the answer line, or ends the run with the report naming the console.
std::string takeAnswerLine(Console& console) {
  std::string line;
  switch (console.readInputLine(line)) {
    case LineReadOutcome::line: return line;
    case LineReadOutcome::endOfInput: reportFatalError(console, errorEndOfInput, FileOperation::read, "CON");
    case LineReadOutcome::tooLong: reportFatalError(console, errorInputLineTooLong, FileOperation::read, "CON");
    case LineReadOutcome::unreadable: break;
  }
  reportFatalError(console, errorUnreadable, FileOperation::read, "CON");
}

/// The end of an answer read: on a shared console the typed Enter has ended the line.
template <typename Value>
Value finishConsoleRead(Console& console, IoStatus status, Value value) {
  if (status != statusOk) reportFatalError(console, status, FileOperation::read, "CON");
  if (console.state.sharedConsole) console.state.lineOpen = false;
  return value;
}

}  // namespace

Console::Console(int inputFd, int outputFd, int errorFd, bool sharedConsole)
    : exitProcess([](int status) { std::exit(status); }),
      inputFd_(inputFd), outputFd_(outputFd), errorFd_(errorFd), inputIsTerminal_(::isatty(inputFd) == 1) {
  state.sharedConsole = sharedConsole;
}

bool Console::standardStreamsAreTerminals() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

void Console::writeRecord(std::string_view record, bool keepLineOpen) {
  if (record.empty()) record = " ";
  if (state.continueLine) {
    writeOutput(record);
  } else {
    if (state.lineOpen) writeLineEnd();
    writeOutput(record.substr(1));
  }
  state.lineOpen = true;
  state.continueLine = keepLineOpen;
}

void Console::writeOutput(std::string_view bytes) { writeAll(outputFd_, bytes); }

void Console::writeLineEnd() { writeOutput("\r\n"); }

void Console::writeError(std::string_view bytes) { writeAll(errorFd_, bytes); }

LineReadOutcome Console::readInputLine(std::string& line) {
  line.clear();
  std::size_t length = 0;  // the whole line's length, also beyond what is kept
  char last = 0;
  char beforeLast = 0;
  for (;;) {
    char byte = 0;
    const int got = readByte(inputFd_, byte);
    if (got < 0) return LineReadOutcome::unreadable;
    if (got == 0) return LineReadOutcome::endOfInput;  // a record is only complete at its line feed
    if (byte == lineFeed) break;
    if (line.size() < keptLineLength) line.push_back(byte);
    ++length;
    beforeLast = last;
    last = byte;
  }
  if (last == carriageReturn) {
    --length;
    last = beforeLast;
    if (line.size() > length) line.resize(length);
  }
  if (inputIsTerminal_ && length > longestTerminalLine) return LineReadOutcome::tooLong;
  if (length > 0 && last == endOfInputMark) return LineReadOutcome::endOfInput;
  return LineReadOutcome::line;
}

std::string Console::readReply() {
  std::string reply;
  char byte = 0;
  bool lineEnded = false;
  while (readByte(inputFd_, byte) == 1) {
    if (byte == lineFeed) {
      lineEnded = true;
      break;
    }
    reply.push_back(byte);
  }
  if (lineEnded && !reply.empty() && reply.back() == carriageReturn) reply.pop_back();
  return reply;
}

void attachMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now, so the lowest free one is this one.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

Console& standardConsole() {
  static Console console(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, Console::standardStreamsAreTerminals());
  return console;
}

void writeLayout(Console& console, const LineLayout& layout, std::initializer_list<LayoutItem> items) {
  console.lastOperation = LastOperation::write;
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
  console.lastOperation = LastOperation::write;
  std::string record = " ";
  record += text;
  console.writeRecord(record, false);
}

std::int32_t readLayout(Console& console, IntegerFieldLayout layout) {
  beginConsoleRead(console);
  const std::string line = takeAnswerLine(console);
  std::int32_t value = 0;
  const IoStatus status = readIntegerField(line, layout, value);
  return finishConsoleRead(console, status, value);
}

float readLayout(Console& console, RealFieldLayout layout) {
  beginConsoleRead(console);
  const std::string line = takeAnswerLine(console);
  float value = 0.0f;
  const IoStatus status = readRealField(line, layout, value);
  return finishConsoleRead(console, status, value);
}

}  // namespace lineio
