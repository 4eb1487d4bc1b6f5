#include "lineio/run_end.h"

#include <cstdlib>

#include "lineio/text_file.h"

namespace lineio {

namespace {

/// Whether the end of the run owes the console one line end.
bool endingNeedsLineEnd(const Console& console) {
  if (!console.state.lineOpen) return false;
  return console.state.sharedConsole || console.lastOperation == LastOperation::write;
}

}  // namespace

void showLineText(Console& console, std::string_view text) {
  if (console.state.lineOpen) console.writeLineEnd();
  console.writeOutput(text);
  console.writeLineEnd();
}

void stopRun(Console& console, std::string_view text) {
  showLineText(console, text);
  endRun(console, 0);
}

void endRun(Console& console, int status) {
  // Each close takes its file off the list first, so a close that fails and ends the run again
  // closes only the files after it.
  while (!console.openFiles.empty()) releaseFile(*console.openFiles.front());
  if (endingNeedsLineEnd(console)) console.writeLineEnd();
  console.exitProcess(status);
  std::abort();
}

}  // namespace lineio
