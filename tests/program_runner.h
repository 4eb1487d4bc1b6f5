#pragma once
// Runs a built program in a folder with scripted console input, over pipes or under a pseudo-terminal,
// and collects every byte it writes, its error stream and its exit status.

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

/// A copy of the program in a folder of its own under /tmp, which an unprivileged user can reach
/// wherever the build tree lies; removed when the test ends.
class ReachableProgram {
 public:
  ReachableProgram() {
    char pattern[] = "/tmp/kilva-program-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    std::error_code error;
    std::filesystem::copy_file(KILVA_BINARY, folder_ / "kilva", error);
    if (error) return;
    using std::filesystem::perms;
    std::filesystem::permissions(
        folder_, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec,
        error);
    path_ = (folder_ / "kilva").string();
  }
  ~ReachableProgram() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  ReachableProgram(const ReachableProgram&) = delete;
  ReachableProgram& operator=(const ReachableProgram&) = delete;

  /// The copy's path, or the build tree's program when no copy could be made.
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path folder_;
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

}  // namespace runner_detail

/// Starts the binary in the folder, types the input and waits until the program has ended.
inline ProgramRun runProgram(const std::string& binary, const std::string& folder, std::string_view input,
                             const RunOptions& options = {}) {
  using namespace runner_detail;
  signal(SIGPIPE, SIG_IGN);  // a program that ends early closes its input pipe under us
  const bool terminal = options.console == ConsoleKind::terminal;

  int errorPipe[2];
  check(pipe2(errorPipe, O_CLOEXEC) == 0, "pipe2");
  int childInput = -1, childOutput = -1, typeInto = -1, readFrom = -1;
  if (terminal) {
    int master = -1, slave = -1;
    check(openpty(&master, &slave, nullptr, nullptr, nullptr) == 0, "openpty");
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    setEngineerTerminal(slave);  // before the child starts, so its first read already sees it
    childInput = childOutput = slave;
    typeInto = readFrom = master;
  } else {
    int inputPipe[2], outputPipe[2];
    check(pipe2(inputPipe, O_CLOEXEC) == 0 && pipe2(outputPipe, O_CLOEXEC) == 0, "pipe2");
    childInput = inputPipe[0];
    typeInto = inputPipe[1];
    childOutput = outputPipe[1];
    readFrom = outputPipe[0];
  }

  const pid_t child = fork();
  check(child >= 0, "fork");
  if (child == 0) startChild(binary, folder, childInput, childOutput, errorPipe[1], terminal, options);
  close(childInput);
  if (childOutput != childInput) close(childOutput);
  close(errorPipe[1]);

  ProgramRun run;
  std::string_view pending = input;
  if (terminal) {
    // The line discipline holds the typed lines until the program reads them.
    while (!pending.empty()) {
      const ssize_t n = write(typeInto, pending.data(), pending.size());
      check(n > 0, "write to terminal");
      pending.remove_prefix(static_cast<std::size_t>(n));
    }
  } else {
    fcntl(typeInto, F_SETFL, O_NONBLOCK);
  }

  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  bool outputOpen = true, errorOpen = true;
  while (outputOpen || errorOpen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    pollfd fds[3] = {{readFrom, static_cast<short>(outputOpen ? POLLIN : 0), 0},
                     {errorPipe[0], static_cast<short>(errorOpen ? POLLIN : 0), 0},
                     {terminal ? -1 : typeInto, POLLOUT, 0}};
    if (!terminal && typeInto < 0) fds[2].fd = -1;
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (outputOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) outputOpen = drain(readFrom, run.output);
    if (errorOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) errorOpen = drain(errorPipe[0], run.error);
    if (!terminal && typeInto >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = pending.empty() ? 0 : write(typeInto, pending.data(), pending.size());
      if (n > 0) pending.remove_prefix(static_cast<std::size_t>(n));
      if (pending.empty() || (n < 0 && errno != EAGAIN)) {
        close(typeInto);  // the end of the typed input
        typeInto = -1;
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!run.timedOut && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  close(readFrom);
  if (typeInto >= 0 && typeInto != readFrom) close(typeInto);
  close(errorPipe[0]);
  return run;
}

}  // namespace testing_support
