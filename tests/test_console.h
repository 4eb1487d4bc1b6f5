#pragma once
// A console for unit tests: scripted input, captured output and error bytes, and an exit that throws.

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "lineio/console.h"

namespace testing_support {

/// Thrown in place of the process exit, carrying the status.
struct RunExit {
  int status;
};

class TestConsole {
 public:
  /// input: the bytes standard input will deliver; terminal: whether to act as a shared console.
  explicit TestConsole(std::string_view input = "", bool terminal = false)
      : inputFd_(memoryFile("in")), outputFd_(memoryFile("out")), errorFd_(memoryFile("err")),
        console_(inputFd_, outputFd_, errorFd_, terminal) {
    writeAll(inputFd_, input);
    lseek(inputFd_, 0, SEEK_SET);
    console_.run.exitProcess = [](int status) { throw RunExit{status}; };
  }
  ~TestConsole() {
    close(inputFd_);
    close(outputFd_);
    close(errorFd_);
  }
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;

  lineio::Console& console() { return console_; }
  std::string output() const { return contents(outputFd_); }
  std::string error() const { return contents(errorFd_); }

 private:
  static int memoryFile(const char* name) {
    const int fd = memfd_create(name, 0);
    if (fd < 0) throw std::runtime_error("memfd_create failed");
    return fd;
  }
  static void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(fd, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("write failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  static std::string contents(int fd) {
    std::string all;
    char chunk[4096];
    off_t offset = 0;
    for (;;) {
      const ssize_t n = pread(fd, chunk, sizeof chunk, offset);
      if (n <= 0) break;
      all.append(chunk, static_cast<std::size_t>(n));
      offset += n;
    }
    return all;
  }

  int inputFd_;
  int outputFd_;
  int errorFd_;
  lineio::Console console_;
};

}  // namespace testing_support
