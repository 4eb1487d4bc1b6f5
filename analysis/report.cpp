#include "analysis/report.h"

#include <cmath>

#include "lineio/console.h"
#include "lineio/line_layout.h"

namespace analysis {
namespace {

const lineio::LineLayout& summaryLayout() {
  static const lineio::LineLayout layout(
      "(' ',T20,'-- Normal Termination --'/T20,'Number of iterations performed = ',I5)");
  return layout;
}

const lineio::LineLayout& headerLayout() {
  static const lineio::LineLayout layout(
      "(' ',' TIME',T10,'T0',T16,'T1',T22,'T2',T28,'T3',T34,'T4',T40,'T5',T46,'T6',T52,'T7',T58,'T8',"
      "T64,'T9',T69,'T10')");
  return layout;
}

const lineio::LineLayout& rowLayout() {
  static const lineio::LineLayout layout(
      "(' ',F5.3,T8,F5.0,T14,F5.0,T20,F5.0,T26,F5.0,T32,F5.0,T38,F5.0,T44,F5.0,T50,F5.0,T56,F5.0,"
      "T62,F5.0,T68,F5.0)");
  return layout;
}

const lineio::LineLayout& unitsLayout(UnitSystem system) {
  static const lineio::LineLayout celsius("(' ',T3,'Units are seconds & degrees C.')");
  static const lineio::LineLayout fahrenheit("(' ',T3,'Units are seconds & degrees F.')");
  return system == UnitSystem::SI ? celsius : fahrenheit;
}

const lineio::LineLayout& outputWrittenLayout() {
  static const lineio::LineLayout layout("(' ',' Output written to KILVA.OUT')");
  return layout;
}

/// Writes one table row, the printed time and T0 to T10 of the row, to the screen and then to the file.
void writeRow(lineio::Console& console, ReportFile& reportFile, float printedTime, const TemperatureHistory& history,
              std::int32_t row) {
  const auto& t = history.temperature;
  const std::size_t r = static_cast<std::size_t>(row - 1);
  const std::initializer_list<lineio::LayoutItem> items{
      printedTime, t[0][r], t[1][r], t[2][r], t[3][r], t[4][r], t[5][r],
      t[6][r],     t[7][r], t[8][r], t[9][r], t[10][r]};
  lineio::writeLayout(console, rowLayout(), items);
  lineio::writeLayout(reportFile.file, rowLayout(), items);
}

}  // namespace

std::int32_t rowIndexForLine(std::int32_t line, std::int32_t outputLines, float lastRow) {
  // The first line is the initial state; a single line needs no stride at all.
  if (line == 0) return 1;
  const float reportStride = static_cast<float>(static_cast<long double>(lastRow) / (outputLines - 1));
  // The product is truncated as formed, not rounded to single precision first.
  const auto row = static_cast<std::int32_t>(std::trunc(static_cast<long double>(line) * reportStride));
  // With more lines than rows the first lines would fall on row 0, which holds nothing: show row 1.
  return row < 1 ? 1 : row;
}

void printReport(lineio::Console& console, const RunParameters& parameters, const TemperatureHistory& history,
                 float lastRow, ReportFile& reportFile) {
  lineio::writeLayout(console, summaryLayout(), {static_cast<std::int32_t>(lastRow)});
  lineio::writeLayout(console, headerLayout());
  lineio::writeLayout(reportFile.file, headerLayout());
  for (std::int32_t line = 0; line < parameters.outputLines; ++line) {
    const std::int32_t row = rowIndexForLine(line, parameters.outputLines, lastRow);
    const auto elapsed = history.elapsedTime[static_cast<std::size_t>(row - 1)];
    const float printedTime = static_cast<float>(static_cast<long double>(parameters.initialTime) + elapsed);
    writeRow(console, reportFile, printedTime, history, row);
  }
  lineio::writeLayout(console, unitsLayout(parameters.unitSystem));
  lineio::writeLayout(console, outputWrittenLayout());
}

}  // namespace analysis
