#pragma once
// The console in layouts: records written with a hidden control column, prompts that keep the line open,
// and answers read one line at a time, a failed one ending the run with the fatal report.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "lineio/console_device.h"
#include "lineio/line_layout.h"
#include "lineio/number_field.h"

namespace lineio {

/// Writes the layout's records to the console.
void writeLayout(Console& console, const LineLayout& layout, std::initializer_list<LayoutItem> items = {});
/// Writes the empty record (' '), which shows as an empty line or adds one blank to an open prompt line.
void writeEmptyRecord(Console& console);
/// Writes one console record of a blank and the text, so the screen shows the text whole.
void writeListText(Console& console, std::string_view text);
/// Reads one answer line; any failure ends the run through the fatal error report naming CON.
std::int32_t readLayout(Console& console, IntegerFieldLayout layout);
float readLayout(Console& console, RealFieldLayout layout);

}  // namespace lineio
