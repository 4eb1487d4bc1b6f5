#pragma once
// A pause: the text, one reply line, and a longer reply run as an operating-system command.

#include <string_view>

namespace lineio {

class Console;

/// Shows the text (no control column), reads the whole reply line and runs a reply of two or more characters
/// (trailing blanks and tabs removed, at most 123) through COMSPEC "/c", or /bin/sh -c when COMSPEC is unset.
void pauseRun(Console& console, std::string_view text);

}  // namespace lineio
