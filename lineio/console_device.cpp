#include "lineio/console_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "lineio/line_bytes.h"
#include "lineio/system_call.h"

namespace lineio {

namespace {

constexpr std::size_t longestTerminalLine = 130;
constexpr std::size_t keptLineLength = 1024;  // the number field needs only the start of the line

/// Writes all the bytes; a console that cannot take them is left alone.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = retryInterrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

/// Reads one byte: 1 when read, 0 at the end of input, -1 on a read error.
int readByte(int fd, char& byte) {
  const ssize_t got = retryInterrupted([&] { return ::read(fd, &byte, 1); });
  return got > 0 ? 1 : (got == 0 ? 0 : -1);
}

}  // namespace

Console::Console(int inputFd, int outputFd, int errorFd, bool sharedConsole)
    : inputFd_(inputFd), outputFd_(outputFd), errorFd_(errorFd), inputIsTerminal_(::isatty(inputFd) == 1) {
  state_.sharedConsole = sharedConsole;
}

bool Console::standardStreamsAreTerminals() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

void Console::writeRecord(std::string_view record, bool keepLineOpen) {
  writeOutput(state_.showRecord(record, keepLineOpen));
}

void Console::showLineText(std::string_view text) { writeOutput(state_.showLineText(text)); }

void Console::startAnswerRead() { writeOutput(state_.startAnswerRead()); }

void Console::finishAnswerRead() { state_.finishAnswerRead(); }

void Console::endLastLine() { writeOutput(state_.endOfRun()); }

void Console::writeOutput(std::string_view bytes) { writeAll(outputFd_, bytes); }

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
  if (length > 0 && last == ctrlZ) return LineReadOutcome::endOfInput;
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

}  // namespace lineio
