#include "lineio/pause.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "lineio/console_device.h"
#include "lineio/system_call.h"

namespace lineio {

namespace {

constexpr std::size_t longestCommand = 123;  // what fits the interpreter's command line after "/c"

/// The reply without the blanks and tabs typed after it.
std::string_view withoutTrailingBlanks(std::string_view reply) {
  const std::size_t end = reply.find_last_not_of(" \t");
  return end == std::string_view::npos ? std::string_view() : reply.substr(0, end + 1);
}

/// Puts the console's descriptors where the command expects its standard streams.
void attachConsole(const Console& console) {
  const int fds[] = {console.inputFd(), console.outputFd(), console.errorFd()};
  for (int target = 0; target < 3; ++target) {
    if (fds[target] != target) ::dup2(fds[target], target);
  }
}

/// The program that runs a reply, the name it is started under and the option before the reply.
struct CommandInterpreter {
  std::string program;
  std::string name;
  std::string option;
};

/// COMSPEC with "/c" when COMSPEC names an interpreter, else the POSIX shell with "-c".
CommandInterpreter commandInterpreter() {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec != nullptr && *comspec != '\0') return {comspec, comspec, "/c"};
  return {"/bin/sh", "sh", "-c"};
}

/// Runs the command and waits for it; its outcome is not looked at, and a failed start runs nothing.
void runCommand(const Console& console, std::string command) {
  CommandInterpreter interpreter = commandInterpreter();
  char* const argv[] = {interpreter.name.data(), interpreter.option.data(), command.data(), nullptr};
  const pid_t child = ::fork();
  if (child < 0) return;
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    attachConsole(console);
    ::execv(interpreter.program.c_str(), argv);
    ::_exit(127);
  }
  int status = 0;
  (void)retryInterrupted([&] { return ::waitpid(child, &status, 0); });
}

}  // namespace

void pauseRun(Console& console, std::string_view text) {
  console.showLineText(text);
  const std::string reply = console.readReply();
  const std::string_view command = withoutTrailingBlanks(reply);
  if (command.size() > 1 && command.size() <= longestCommand) runCommand(console, std::string(command));
}

}  // namespace lineio
