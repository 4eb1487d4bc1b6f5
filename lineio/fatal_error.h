#pragma once
// The one fatal error report that ends a run.

#include <string_view>

#include "lineio/io_status.h"

namespace lineio {

class Console;

/// The word of the failing call, as the report names it.
enum class FileOperation { read, write, open, close, rewind };

/// Our own words for an error number (the text after "- ").
std::string_view errorExplanation(IoStatus number);

/// Writes the report to the error stream and ends the run with status 1. The name is "CON" for the console.
[[noreturn]] void reportFatalError(Console& console, IoStatus number, FileOperation operation,
                                   std::string_view name);

}  // namespace lineio
