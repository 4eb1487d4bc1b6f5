/*
 * Releases the files first, since a failing release still reports to the console, then leaves the
 * process.
 */
#include "lineio/run_end.h"

#include <cstdlib>

#include "lineio/console_device.h"

namespace lineio {

void stopRun(Console& console, std::string_view text) {
  console.showLineText(text);
  endRun(console, 0);
}

void endRun(Console& console, int status) {
  console.run.releaseOpenFiles();
  console.endLastLine();
  console.run.exitProcess(status);
  // Reached only when exitProcess returns; endRun itself must not.
  std::abort();
}

}  // namespace lineio
