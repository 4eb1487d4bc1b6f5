#pragma once
// The end of a run: the stop text, closing every open file, the last line end and the exit status.

#include <string_view>

namespace lineio {

class Console;

/// Shows the text whole on a line of its own and ends the run with status 0.
[[noreturn]] void stopRun(Console& console, std::string_view text);

/// Closes every open file in the order opened, ends an open console line where the rules ask for it,
/// and exits with the status.
[[noreturn]] void endRun(Console& console, int status);

}  // namespace lineio
