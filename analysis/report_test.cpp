/*
 * Checks the choice of table rows and the printed report. The row tests compare rowIndexForLine
 * with fixed tables, with step sizes and with an integer calculation that predicts where the last
 * line falls. The report tests build a history of five rows, let printReport write to a test
 * console and to KILVA.OUT in a scratch folder, close the file and then compare text or sizes.
 */
#include "analysis/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace analysis {
namespace {

TEST(RowIndexForLine, TwelveLinesPickTheRowsOfTheSelectionTable) {
  const struct {
    float lastRow;
    std::vector<std::int32_t> rows;
  } cases[] = {
      {12.0f, {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}},
      {13.0f, {1, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}},
      {14.0f, {1, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13}},
      {15.0f, {1, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 15}},
      {17.0f, {1, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16}},
      {22.0f, {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}},
      {23.0f, {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}},
      {1000.0f, {1, 90, 181, 272, 363, 454, 545, 636, 727, 818, 909, 999}},
  };
  for (const auto& [lastRow, rows] : cases) {
    std::vector<std::int32_t> shown;
    for (std::int32_t line = 0; line < 12; ++line) shown.push_back(rowIndexForLine(line, 12, lastRow));
    EXPECT_EQ(shown, rows) << "lastRow " << lastRow;
  }
}

TEST(RowIndexForLine, AFullHistoryIsWalkedInStepsOf908Or909UpToItsLastRow) {
  EXPECT_EQ(rowIndexForLine(0, 12, 9990.0f), 1);
  EXPECT_EQ(rowIndexForLine(1, 12, 9990.0f), 908);
  for (std::int32_t line = 2; line < 12; ++line) {
    const std::int32_t step = rowIndexForLine(line, 12, 9990.0f) - rowIndexForLine(line - 1, 12, 9990.0f);
    EXPECT_TRUE(step == 908 || step == 909) << "line " << line << " step " << step;
  }
  EXPECT_EQ(rowIndexForLine(11, 12, 9990.0f), 9990);
}

/// Whether the single-precision quotient lastRow / 11 lies below the exact quotient, by integer arithmetic.
bool strideRoundedDown(std::int64_t lastRow) {
  int exponent = 0;
  const float stride = static_cast<float>(lastRow) / 11.0f;  // one IEEE division: the nearest float
  // frexp gives a fraction from 0.5 up to 1; a float has 24 significant bits, so scaling by 2^24
  // makes it a whole number with nothing lost.
  const auto mantissa = static_cast<std::int64_t>(std::ldexp(std::frexp(stride, &exponent), 24));
  // stride = mantissa * 2^(exponent - 24); compare 11 * stride with lastRow exactly.
  const int shift = 24 - exponent;
  return 11 * mantissa < (lastRow << shift);
}

TEST(RowIndexForLine, TheLastOfTwelveLinesShowsTheRowBeforeTheLastWhereTheStrideRoundedDown) {
  std::vector<std::int64_t> roundedDown;
  std::vector<std::int64_t> roundedUpOrExact;
  for (std::int64_t lastRow = 12; lastRow <= 399; ++lastRow)
    (strideRoundedDown(lastRow) ? roundedDown : roundedUpOrExact).push_back(lastRow);
  // Of the 388 values, 176 round down and 212 do not. Stopping here on a wrong count keeps the
  // slices of ten below inside both lists.
  ASSERT_EQ(roundedDown.size(), 176u);
  EXPECT_EQ(std::vector<std::int64_t>(roundedDown.begin(), roundedDown.begin() + 10),
            (std::vector<std::int64_t>{13, 14, 17, 18, 21, 23, 25, 26, 28, 31}));
  EXPECT_EQ(std::vector<std::int64_t>(roundedUpOrExact.begin(), roundedUpOrExact.begin() + 10),
            (std::vector<std::int64_t>{12, 15, 16, 19, 20, 22, 24, 27, 29, 30}));
  EXPECT_TRUE(strideRoundedDown(1000));
  EXPECT_FALSE(strideRoundedDown(9990));

  std::vector<std::int64_t> all(roundedDown);
  all.insert(all.end(), roundedUpOrExact.begin(), roundedUpOrExact.end());
  all.insert(all.end(), {1000, 9990});
  for (const std::int64_t lastRow : all) {
    const std::int64_t expected = strideRoundedDown(lastRow) ? lastRow - 1 : lastRow;
    EXPECT_EQ(rowIndexForLine(11, 12, static_cast<float>(lastRow)), expected) << "lastRow " << lastRow;
  }
}

TEST(RowIndexForLine, MoreLinesThanRowsShowOnlyRowsThatExist) {
  for (const std::int32_t lastRow : {12, 13, 40}) {
    for (const std::int32_t outputLines : {lastRow + 2, lastRow + 3, 3 * lastRow, 9999}) {
      std::int32_t previous = 1;
      for (std::int32_t line = 0; line < outputLines; ++line) {
        const std::int32_t row = rowIndexForLine(line, outputLines, static_cast<float>(lastRow));
        ASSERT_TRUE(row >= previous && row <= lastRow)
            << "lastRow " << lastRow << " lines " << outputLines << " line " << line << " row " << row;
        previous = row;
      }
      EXPECT_EQ(rowIndexForLine(1, outputLines, static_cast<float>(lastRow)), 1);
    }
  }
}

constexpr const char* header = "  TIME   T0    T1    T2    T3    T4    T5    T6    T7    T8    T9   T10";

/// The history is large: tests keep it off the stack.
std::unique_ptr<TemperatureHistory> historyOfFiveRows() {
  auto history = std::make_unique<TemperatureHistory>();
  for (std::size_t r = 0; r < 5; ++r) {
    history->elapsedTime[r] = 0.25f * static_cast<float>(r);
    for (std::size_t node = 0; node < wallNodeCount; ++node)
      history->temperature[node][r] = r == 0 ? 20.0f : 20.0f + 100.0f * static_cast<float>(r) + static_cast<float>(node);
  }
  history->temperature[0][4] = 1234.6f;
  return history;
}

TEST(PrintReport, SummaryHeaderRowsAndUnitsReachTheScreenAndOnlyTheTableTheFile) {
  const testing_support::ScratchDirectory folder;
  // Old content of 3002 bytes, longer than the new report of 295, so leftovers would break the
  // exact comparison at the end.
  testing_support::writeFileBytes("KILVA.OUT", std::string(3000, 'x') + "\r\n");
  testing_support::TestConsole console;
  ReportFile reportFile;
  lineio::openOrCreateFile(console.console(), reportFileName, reportFile.file);
  RunParameters parameters;
  parameters.unitSystem = UnitSystem::English;
  parameters.outputLines = 3;
  parameters.initialTime = 0.5f;
  const auto history = historyOfFiveRows();

  printReport(console.console(), parameters, *history, 5.0f, reportFile);
  lineio::closeFile(reportFile.file);

  // Stride 5 / 2 = 2.5: rows 1, 2 and 5, each time with the initial time added.
  const std::string rows[] = {
      "  .500   20.   20.   20.   20.   20.   20.   20.   20.   20.   20.   20.",
      "  .750  120.  121.  122.  123.  124.  125.  126.  127.  128.  129.  130.",
      " 1.500 1235.  421.  422.  423.  424.  425.  426.  427.  428.  429.  430.",
  };
  // T20 counts the leading blank, which the screen does not show, so 18 blanks remain before the
  // text.
  const std::string blanks18(18, ' ');
  std::string screen = blanks18 + "-- Normal Termination --\r\n" + blanks18 + "Number of iterations performed =     5";
  std::string file;
  for (const std::string& row : rows) ASSERT_EQ(row.size(), 72u) << row;
  // The screen drops the first character of a record and breaks the line before it; the file keeps
  // the whole record and ends it with CR LF.
  for (const std::string& record : {std::string(header), rows[0], rows[1], rows[2]}) {
    screen += "\r\n" + record.substr(1);
    file += record + "\r\n";
  }
  screen += "\r\n Units are seconds & degrees F.\r\n Output written to KILVA.OUT";
  EXPECT_EQ(console.output(), screen);
  EXPECT_EQ(testing_support::fileBytes("KILVA.OUT"), file);
  EXPECT_EQ(history->elapsedTime[0], 0.0f);
}

TEST(PrintReport, TheFileHoldsTheHeaderAndOneRecordPerLine) {
  const testing_support::ScratchDirectory folder;
  const auto history = historyOfFiveRows();
  // A single line takes row 1 before the division by outputLines - 1, which would be zero; 12
  // lines over five rows repeat row 1 on the first five.
  for (const std::int32_t outputLines : {1, 3, 12}) {
    testing_support::TestConsole console;
    ReportFile reportFile;
    lineio::openOrCreateFile(console.console(), reportFileName, reportFile.file);
    RunParameters parameters;
    parameters.outputLines = outputLines;
    printReport(console.console(), parameters, *history, 5.0f, reportFile);
    lineio::closeFile(reportFile.file);

    const std::string bytes = testing_support::fileBytes("KILVA.OUT");
    // A header of 71 characters and rows of 72, each with CR LF: three lines make 73 + 3 * 74 =
    // 295 bytes.
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(73 + 74 * outputLines)) << outputLines << " lines";
    EXPECT_EQ(bytes.substr(0, 73), std::string(header) + "\r\n") << outputLines << " lines";
    // Every table line begins with a blank and ends in CR LF; the first shows row 1 at time 0.
    EXPECT_EQ(bytes.substr(73, 8), "  .000  ") << outputLines << " lines";
    EXPECT_TRUE(console.output().ends_with("\r\n Units are seconds & degrees C.\r\n Output written to KILVA.OUT"))
        << outputLines << " lines";
  }
}

}  // namespace
}  // namespace analysis
