/*
 * Writes the dashed section rule through a layout that is built once, on the first call.
 */
#include "analysis/section_rule.h"

#include "lineio/console.h"
#include "lineio/line_layout.h"

namespace analysis {

void writeSectionRule(lineio::Console& console) {
  static const lineio::LineLayout sectionRule("(' ',T2,'----------------------------------------------')");
  lineio::writeLayout(console, sectionRule);
}

}  // namespace analysis
