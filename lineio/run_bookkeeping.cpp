/*
 * Holds plain pointers to the open files in the order enrolled, so a file must be withdrawn before
 * it is destroyed.
 */
#include "lineio/run_bookkeeping.h"

#include <algorithm>
#include <cstdlib>

namespace lineio {

RunBookkeeping::RunBookkeeping() : exitProcess([](int status) { std::exit(status); }) {}

void RunBookkeeping::enrol(FileToRelease& file) { openFiles_.push_back(&file); }

void RunBookkeeping::withdraw(FileToRelease& file) {
  // Withdrawing a file not on the list changes nothing, as when releaseOpenFiles has already taken
  // it off.
  openFiles_.erase(std::remove(openFiles_.begin(), openFiles_.end(), &file), openFiles_.end());
}

void RunBookkeeping::releaseOpenFiles() {
  while (!openFiles_.empty()) {
    FileToRelease* file = openFiles_.front();
    openFiles_.erase(openFiles_.begin());
    file->release();
  }
}

}  // namespace lineio
