#pragma once
// The report: termination summary and the table of evenly spaced rows, on the screen and in "KILVA.OUT".

#include <cstdint>
#include <string_view>

#include "analysis/run_parameters.h"
#include "analysis/solver.h"
#include "lineio/text_file.h"

namespace lineio {
class Console;
}

namespace analysis {

inline constexpr std::string_view reportFileName = "KILVA.OUT";

/// The report file, opened by the driver in every run.
struct ReportFile {
  lineio::TextFile file;
};

/// The row of the history shown on table line L (0 for the first line).
std::int32_t rowIndexForLine(std::int32_t line, std::int32_t outputLines, float lastRow);

/// Writes the summary, the header, the rows, the units line and the output-written line.
void printReport(lineio::Console& console, const RunParameters& parameters, const TemperatureHistory& history,
                 float lastRow, ReportFile& reportFile);

}  // namespace analysis
