#pragma once
// What the run keeps for its end: the files still open, and how the process is left.

#include <functional>
#include <vector>

namespace lineio {

/// A file the end of the run must release: its records written out and the file closed.
class FileToRelease {
 public:
  /// Writes out what is buffered and closes the file; the end of the run does not count it as an operation.
  virtual void release() = 0;

 protected:
  ~FileToRelease() = default;
};

/// The files to release at the end of the run, in the order opened, and the process exit.
class RunBookkeeping {
 public:
  /// How the run leaves the process; tests replace it with one that throws.
  std::function<void(int status)> exitProcess;

  RunBookkeeping();

  /// Adds a file just opened to the files the end of the run releases.
  void enrol(FileToRelease& file);
  /// Takes a file off that list: it is closed, or let go as it is.
  void withdraw(FileToRelease& file);
  /// Releases every file still open, in the order opened. Each is taken off the list before it is released,
  /// so a release that fails and ends the run again releases only the files after it.
  void releaseOpenFiles();
  /// Whether any file is still on the list.
  bool holdsOpenFiles() const { return !openFiles_.empty(); }

 private:
  std::vector<FileToRelease*> openFiles_;
};

}  // namespace lineio
