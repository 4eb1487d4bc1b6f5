#pragma once
// Runs a built program in a folder with scripted console input, over pipes or under a pseudo-terminal,
// and collects every byte it writes, its error stream and its exit status; the shipped example files.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/test_support.h"

namespace testing_support {

/// How the program's standard input and output are connected.
enum class ConsoleKind { pipes, terminal };

struct ProgramRun {
  std::string output;   // everything written to standard output, as the terminal or the pipe received it
  std::string error;    // everything written to the error stream
  int exitStatus = -1;  // the exit status, or -1 when the program did not exit by itself
  bool timedOut = false;
};

struct RunOptions {
  ConsoleKind console = ConsoleKind::pipes;
  std::optional<uid_t> asUser;  // run under this user and group id (the caller must be root)
  std::chrono::milliseconds timeout{30000};
};

/// The bytes of a shipped example parameter file.
inline std::string exampleFile(std::string_view name) {
  return fileBytes((std::filesystem::path(KILVA_EXAMPLES) / name).string());
}

/// A copy of the program in a scratch folder, which an unprivileged user can reach wherever the build tree
/// lies; removed when the test ends.
class ReachableProgram {
 public:
  ReachableProgram() {
    std::error_code error;
    std::filesystem::copy_file(KILVA_BINARY, folder_.file("kilva"), error);
    if (!error) path_ = folder_.file("kilva");
  }

  /// The copy's path, or the build tree's program when no copy could be made.
  const std::string& path() const { return path_; }

 private:
  ScratchFolder folder_;
  std::string path_ = KILVA_BINARY;
};

/// The one copy for the test process; make it while still root, before a child drops to another user.
inline const ReachableProgram& reachableProgram() {
  static const ReachableProgram program;
  return program;
}

namespace runner_detail {

inline void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(errno));
}

/// A terminal as an engineer's console behaves for us: whole lines, no echo, no signal keys,
/// and output bytes passed through unchanged.
inline void setEngineerTerminal(int fd) {
  termios settings{};
  check(tcgetattr(fd, &settings) == 0, "tcgetattr");
  settings.c_lflag |= ICANON;
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  check(tcsetattr(fd, TCSANOW, &settings) == 0, "tcsetattr");
}

/// In the child: connect the descriptors, drop privileges if asked, and start the program.
[[noreturn]] inline void startChild(const std::string& binary, const std::string& folder, int input, int output,
                                    int error, bool terminal, const RunOptions& options) {
  if (terminal) {
    if (setsid() < 0 || ioctl(input, TIOCSCTTY, 0) < 0) _exit(126);
  }
  if (dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(error, 2) < 0) _exit(126);
  if (chdir(folder.c_str()) != 0) _exit(126);
  if (options.asUser) {
    const uid_t id = *options.asUser;
    if (setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 || setresuid(id, id, id) != 0) _exit(126);
  }
  signal(SIGPIPE, SIG_DFL);
  unsetenv("COMSPEC");  // a pause reply then runs through /bin/sh -c
  execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

/// Appends what one descriptor offers; false once it is at its end (EOF, or EIO on a terminal master).
inline bool drain(int fd, std::string& into) {
  char chunk[4096];
  const ssize_t n = read(fd, chunk, sizeof chunk);
  if (n > 0) {
    into.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

/// A started program and the ends of its connections that the test holds.
struct StartedProgram {
  pid_t child = -1;
  bool terminal = false;
  int typeInto = -1;   // the far end of standard input: the terminal's master, or a pipe closed at the end of input
  int readFrom = -1;   // the far end of standard output: the same master, or a pipe
  int errorFrom = -1;  // the far end of the error stream
};

/// Connects the program's streams and starts it; a terminal is set up before the program starts, so that its
/// first read already sees it.
inline StartedProgram startProgram(const std::string& binary, const std::string& folder, const RunOptions& options) {
  StartedProgram program;
  program.terminal = options.console == ConsoleKind::terminal;
  int errorPipe[2];
  check(pipe2(errorPipe, O_CLOEXEC) == 0, "pipe2");
  int childInput = -1, childOutput = -1;
  if (program.terminal) {
    int master = -1;
    check(openpty(&master, &childInput, nullptr, nullptr, nullptr) == 0, "openpty");
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(childInput, F_SETFD, FD_CLOEXEC);
    setEngineerTerminal(childInput);
    childOutput = childInput;
    program.typeInto = program.readFrom = master;
  } else {
    int inputPipe[2], outputPipe[2];
    check(pipe2(inputPipe, O_CLOEXEC) == 0 && pipe2(outputPipe, O_CLOEXEC) == 0, "pipe2");
    childInput = inputPipe[0];
    program.typeInto = inputPipe[1];
    childOutput = outputPipe[1];
    program.readFrom = outputPipe[0];
  }
  program.errorFrom = errorPipe[0];
  program.child = fork();
  check(program.child >= 0, "fork");
  if (program.child == 0) startChild(binary, folder, childInput, childOutput, errorPipe[1], program.terminal, options);
  close(childInput);
  if (childOutput != childInput) close(childOutput);
  close(errorPipe[1]);
  fcntl(program.typeInto, F_SETFL, O_NONBLOCK);  // typing never holds up the deadline
  return program;
}

/// Types what the input connection takes now; false once the input is all typed or refused. A pipe is then
/// closed, the end of the typed input; a terminal's master stays open for the output.
inline bool typeSome(StartedProgram& program, std::string_view& pending) {
  const ssize_t n = pending.empty() ? 0 : write(program.typeInto, pending.data(), pending.size());
  if (n > 0) pending.remove_prefix(static_cast<std::size_t>(n));
  if (!pending.empty() && (n > 0 || errno == EAGAIN || errno == EINTR)) return true;
  if (!program.terminal) {
    close(program.typeInto);
    program.typeInto = -1;
  }
  return false;
}

/// Types the input and collects every byte the program writes until it has closed both its streams, or kills
/// it at the deadline.
inline void exchange(StartedProgram& program, std::string_view input, std::chrono::steady_clock::time_point deadline,
                     ProgramRun& run) {
  std::string_view pending = input;
  bool typing = true, outputOpen = true, errorOpen = true;
  while (outputOpen || errorOpen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      kill(program.child, SIGKILL);
      return;
    }
    // At a terminal the line discipline holds the typed lines until the program reads them.
    pollfd fds[3] = {{program.readFrom, static_cast<short>(outputOpen ? POLLIN : 0), 0},
                     {program.errorFrom, static_cast<short>(errorOpen ? POLLIN : 0), 0},
                     {typing ? program.typeInto : -1, POLLOUT, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) return;
    if (outputOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) outputOpen = drain(program.readFrom, run.output);
    if (errorOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) errorOpen = drain(program.errorFrom, run.error);
    if (typing && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) typing = typeSome(program, pending);
  }
}

}  // namespace runner_detail

/// Starts the binary in the folder, types the input and waits until the program has ended; all of it under
/// the run's deadline.
inline ProgramRun runProgram(const std::string& binary, const std::string& folder, std::string_view input,
                             const RunOptions& options = {}) {
  using namespace runner_detail;
  signal(SIGPIPE, SIG_IGN);  // a program that ends early closes its input pipe under us
  StartedProgram program = startProgram(binary, folder, options);
  ProgramRun run;
  exchange(program, input, std::chrono::steady_clock::now() + options.timeout, run);
  const ChildEnd end = waitForChild(program.child);
  if (!run.timedOut && end.exited) run.exitStatus = end.status;
  close(program.readFrom);
  if (program.typeInto >= 0 && program.typeInto != program.readFrom) close(program.typeInto);
  close(program.errorFrom);
  return run;
}

}  // namespace testing_support
