#pragma once
// Test helpers: scratch folders and the bytes of their files, checks run in a child process (as another user
// where a file's mode must bind), the exit status of steps that end the run and the report they leave.

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lineio/fatal_error.h"
#include "tests/test_console.h"

namespace testing_support {

/// Replaces the file's content with the bytes.
inline void writeFileBytes(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// The file's whole content.
inline std::string fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A fresh folder under /tmp that every user may enter and list, removed with all it holds when the test ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/kilva-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    using std::filesystem::perms;
    std::filesystem::permissions(path_, perms::owner_all | perms::group_read | perms::group_exec |
                                            perms::others_read | perms::others_exec);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The path of a file in the folder.
  std::string file(std::string_view name) const { return (path_ / name).string(); }
  void put(std::string_view name, std::string_view bytes) const { writeFileBytes(file(name), bytes); }
  std::string bytes(std::string_view name) const { return fileBytes(file(name)); }
  /// Whether the folder holds the name, as a file, a folder or a link.
  bool has(std::string_view name) const {
    return std::filesystem::symlink_status(file(name)).type() != std::filesystem::file_type::not_found;
  }
  void remove(std::string_view name) const { std::filesystem::remove(file(name)); }
  /// The names the folder holds.
  std::set<std::string> names() const {
    std::set<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) all.insert(entry.path().filename().string());
    return all;
  }

 private:
  std::filesystem::path path_;
};

/// A scratch folder that is the current directory for the test's lifetime.
class ScratchDirectory : public ScratchFolder {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};

/// Moves this process into a mount namespace of its own, so that whatever it mounts goes with it,
/// even when it is killed halfway; false where the process may not (it needs root).
inline bool enterPrivateMountNamespace() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

/// The user whom file modes bind, for the cases root would write through.
constexpr uid_t unprivilegedUser = 65534;

/// Gives the folder and everything in it to the unprivileged user; false when that is refused. A process that
/// is not root keeps them: file modes already bind it.
inline bool handOverToUnprivilegedUser(const std::filesystem::path& folder) {
  if (geteuid() != 0) return true;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (lchown(entry.path().c_str(), unprivilegedUser, unprivilegedUser) != 0) return false;
  }
  return chown(folder.c_str(), unprivilegedUser, unprivilegedUser) == 0;
}

/// How a child process ended.
struct ChildEnd {
  bool exited = false;  // by exit, with this status
  int status = -1;
  bool killed = false;  // by a signal
};

inline ChildEnd waitForChild(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return {};
  return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status)};
}

enum class ChildUser { same, unprivileged };

/// Leaves root for the unprivileged user in a child process; true when the process already is another user.
inline bool becomeUnprivilegedUser() {
  if (geteuid() != 0) return true;
  const uid_t id = unprivilegedUser;
  return setgroups(0, nullptr) == 0 && setresgid(id, id, id) == 0 && setresuid(id, id, id) == 0;
}

/// Runs the checks in a child process, so that a user, a mount or an ended run stays in the child, and hands
/// back what they found wrong ("" when nothing). Failures the checks record through the test framework stay in
/// the child as well: the checks report what they find in their text.
inline std::string checkInChild(const std::function<std::string()>& checks, ChildUser user = ChildUser::same) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(pipeFds[0]);
    std::string found = "could not become the unprivileged user";
    try {
      if (user == ChildUser::same || becomeUnprivilegedUser()) found = checks();
    } catch (...) {
      found = "the checks threw";
    }
    (void)!write(pipeFds[1], found.data(), found.size());
    _exit(0);
  }
  close(pipeFds[1]);
  std::string found;
  char chunk[512];
  for (ssize_t got; (got = read(pipeFds[0], chunk, sizeof chunk)) > 0;) found.append(chunk, static_cast<std::size_t>(got));
  close(pipeFds[0]);
  return waitForChild(child).exited ? found : "the child did not finish";
}

/// The three lines of the fatal error report for the number, the operation's word and the name.
inline std::string expectedReport(lineio::IoStatus number, std::string_view operation, std::string_view name) {
  return "\r\nrun-time error F" + std::to_string(number) + ": " + std::string(operation) + "(" + std::string(name) +
         ")\r\n- " + std::string(lineio::errorExplanation(number)) + "\r\n";
}

/// Runs steps that are expected to end the run; the exit status, or -1 when they returned.
template <typename Steps>
int exitStatusOf(Steps&& steps) {
  try {
    steps();
  } catch (const RunExit& exit) {
    return exit.status;
  }
  return -1;
}

}  // namespace testing_support
