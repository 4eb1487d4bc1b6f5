#pragma once
// The rule that opens a section of values on the screen, shared by the review and the node layout.

namespace lineio {
class Console;
}

namespace analysis {

/// The rule of 46 dashes from the first shown column that opens a section of values.
void writeSectionRule(lineio::Console& console);

}  // namespace analysis
