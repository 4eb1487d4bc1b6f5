// Console answers of any bytes read through (I1), (I4) and (F14.0): every read gives a value, or the
// run ends in an orderly fatal report naming the console.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "lineio/console.h"
#include "tests/test_console.h"
#include "tests/test_support.h"

namespace {

using fuzz_check::require;
using testing_support::RunExit;
using testing_support::TestConsole;

/// The numbers a console read may end the run with.
constexpr lineio::IoStatus consoleReadErrors[] = {
    lineio::errorIntegerTooLarge, lineio::errorNotAnInteger, lineio::errorSecondDecimalPoint,
    lineio::errorNotAReal,        lineio::errorRealOutOfRange, lineio::errorInputLineTooLong,
    lineio::errorUnreadable,      lineio::errorEndOfInput};

bool isConsoleReadReport(const std::string& error) {
  for (lineio::IoStatus number : consoleReadErrors) {
    if (error == testing_support::expectedReport(number, "READ", "CON")) return true;
  }
  return false;
}

/// One answer read through the layout picked for this read; a real must be a finite number.
void readOneAnswer(lineio::Console& console, int layoutKind) {
  switch (layoutKind) {
    case 0: (void)lineio::readLayout(console, lineio::layoutI1); break;
    case 1: (void)lineio::readLayout(console, lineio::layoutI4); break;
    default: require(std::isfinite(lineio::readLayout(console, lineio::layoutF14_0)), "a real answer is finite");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the layouts and whether the console is shared; the rest is standard input.
  const unsigned control = data[0];
  const bool shared = (control & 0x80) != 0;
  const bool cycleLayouts = (control & 0x40) != 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  TestConsole test(input, shared);
  constexpr int readsPerRun = 16;
  try {
    for (int read = 0; read < readsPerRun; ++read) {
      readOneAnswer(test.console(), static_cast<int>((control + (cycleLayouts ? read : 0)) % 3));
    }
  } catch (const RunExit& exit) {
    require(exit.status == 1, "a failed answer ends the run with status 1");
    require(isConsoleReadReport(test.error()), "the error stream holds exactly one READ(CON) report");
    require(test.output().empty(), "reads with no line open write nothing to the screen");
    return 0;
  }
  require(test.error().empty(), "answers that read leave the error stream empty");
  require(test.output().empty(), "reads with no line open write nothing to the screen");
  return 0;
}
