/*
 * Checks openRunFiles by the ending it returns, the text it shows and the files it leaves open.
 * One test runs through pairings of parameter file and unit system; the other makes the report
 * file impossible to open and expects the run to end with status 1.
 */
#include "analysis/run_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "tests/test_console.h"
#include "tests/test_support.h"

namespace analysis {
namespace {

using testing_support::TestConsole;

/// The ending the opening asks for; none when both files are open and the run goes on.
std::optional<RunEnding> openingEnding(TestConsole& test, UnitSystem system, RunFiles& files) {
  const PhaseResult<Completed> result = openRunFiles(test.console(), system, files);
  // get_if gives null when the variant holds Completed, which stands for a run that goes on.
  if (const RunEnding* ending = std::get_if<RunEnding>(&result)) return *ending;
  return std::nullopt;
}

TEST(OpenRunFiles, TheReportFileIsOpenedWhetherOrNotTheParameterFileIsThere) {
  struct Case {
    const char* present;  // the parameter file in the folder, if any
    UnitSystem system;
    std::optional<RunEnding> ending;
    std::string output;
  };
  // The last case has a parameter file, but for the other unit system, which counts as missing.
  const Case cases[] = {
      {"KILVA_SI.DAT", UnitSystem::SI, std::nullopt, ""},
      {"KILVA_EN.DAT", UnitSystem::English, std::nullopt, ""},
      {nullptr, UnitSystem::SI, RunEnding::exitAfterPause, " Missing input file."},
      {"KILVA_SI.DAT", UnitSystem::English, RunEnding::exitAfterPause, " Missing input file."},
  };
  for (const auto& [present, system, ending, output] : cases) {
    SCOPED_TRACE(present ? present : "no parameter file");
    // Without a folder per case, the third would find the KILVA_SI.DAT written by the first.
    const testing_support::ScratchDirectory scratch;
    if (present != nullptr) testing_support::writeFileBytes(present, "1\r\n");
    TestConsole test;
    RunFiles files;
    EXPECT_EQ(openingEnding(test, system, files), ending);
    EXPECT_EQ(test.output(), output);
    EXPECT_EQ(testing_support::fileBytes("KILVA.OUT"), "");
    EXPECT_TRUE(files.reportFile.file.isOpen());
    EXPECT_EQ(files.parameterFile.file.isOpen(), !ending.has_value());
  }
}

TEST(OpenRunFiles, AReportFileThatCannotBeOpenedEndsTheRunBeforeTheMissingFileIsShown) {
  const testing_support::ScratchDirectory scratch;
  // A directory of that name makes the open fail. With no parameter file either, the empty output
  // shows that the report file's failure comes first.
  std::filesystem::create_directory("KILVA.OUT");
  TestConsole test;
  RunFiles files;
  EXPECT_EQ(testing_support::exitStatusOf([&] { openRunFiles(test.console(), UnitSystem::SI, files); }), 1);
  EXPECT_EQ(test.output(), "");
  EXPECT_EQ(test.error(), testing_support::expectedReport(lineio::errorAccessDenied, "OPEN", "KILVA.OUT"));
}

}  // namespace
}  // namespace analysis
