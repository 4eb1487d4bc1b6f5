#pragma once
// Test helpers: a scratch folder as the current directory, the bytes of its files,
// the exit status of steps that end the run and the report they leave.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lineio/fatal_error.h"
#include "tests/test_console.h"

namespace testing_support {

/// Makes a fresh folder the current directory for the test's lifetime, then removes it.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    char pattern[] = "/tmp/kilva-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

/// Moves this process into a mount namespace of its own, so that whatever it mounts goes with it,
/// even when it is killed halfway; false where the process may not (it needs root).
inline bool enterPrivateMountNamespace() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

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
