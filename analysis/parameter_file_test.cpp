/*
 * Exercises opening, reading and rewriting the parameter file with real files in a scratch
 * directory, comparing exact bytes as well as values. Values travel as arrays in the order of
 * storedValues, so index i stands for record i + 1 throughout. Two shared constants give the same
 * twelve records as text and as numbers, and a helper rewrites a file, closes it and reads it back
 * through a second connection. The later tests join the file code to the dialogue and check a
 * rewrite refused by a read-only file.
 */
#include "analysis/parameter_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "analysis/dialogue.h"
#include "tests/reference_model.h"
#include "tests/test_console.h"
#include "tests/test_support.h"

namespace analysis {
namespace {

using testing_support::fileBytes;
using testing_support::TestConsole;
using testing_support::writeFileBytes;
using reference::parameterRecord;
using reference::parameterRecords;
using Values = std::array<float, storedValueCount>;

// A separate copy, because the original text is local to parameter_file.cpp. A change of wording
// there has to be made here too.
constexpr std::string_view readErrorShown = " Error -- Input file contains missing or invalid data";

/// Each test runs in a fresh scratch directory, where the parameter files are looked for.
class ParameterFileTest : public ::testing::Test {
 protected:
  // A sorted set, because directory iteration has no specified order and the before and after
  // listings must compare equal.
  std::set<std::string> scratchNames() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  testing_support::ScratchDirectory scratch_;
};

/// The ending the read asks for; none when it took all twelve values and the run goes on.
std::optional<RunEnding> readEnding(lineio::Console& console, ParameterFile& parameterFile,
                                    RunParameters& parameters) {
  const PhaseResult<Completed> result = readParameterFile(console, parameterFile, parameters);
  // std::get_if gives null when the result holds Completed, which is how a full read turns into an
  // empty optional.
  if (const RunEnding* ending = std::get_if<RunEnding>(&result)) return *ending;
  return std::nullopt;
}

// Collects the twelve stored members in record order, which lets a test compare a whole read at
// once.
Values valuesOf(const RunParameters& parameters) {
  Values values{};
  for (int i = 0; i < storedValueCount; ++i) values[i] = parameters.*storedValues[i];
  return values;
}

// The inverse of valuesOf. Members that have no record keep the defaults of RunParameters.
RunParameters withValues(const Values& values) {
  RunParameters parameters;
  for (int i = 0; i < storedValueCount; ++i) parameters.*storedValues[i] = values[i];
  return parameters;
}

// Twelve records in the form the program writes, each ending in 0, one in exponent form.
const std::vector<std::string_view> canonicalFields{
    "7.85430", ".46000", "25.00000", "3.00000", "-40.00000", "2800.00000", "1234.56800",
    "5.00000", "1.20000", "1.50000", ".25000", "1.234568E+08 "};
// What the reader makes of the fields above. A record is a blank plus 14 columns and (F14.0) stops
// after 14 in all, so the field's last column is not seen: losing the final 0 of "1234.56800"
// still gives 1234.568, and the exponent form ends in a blank for the same reason.
const Values canonicalValues{7.8543f, 0.46f, 25.0f, 3.0f, -40.0f, 2800.0f, 1234.568f,
                             5.0f, 1.2f, 1.5f, 0.25f, 1.234568e8f};

TEST_F(ParameterFileTest, OnlyTheChosenSystemsFileIsOpenedAndNeverCreated) {
  struct Case {
    const char* present;
    UnitSystem system;
    bool opens;
  };
  // The cases cover no file, the other system's file and a lower-case name, none of which may be
  // taken for the SI file, followed by the right file for each system.
  for (const auto& [present, system, opens] : {Case{nullptr, UnitSystem::SI, false},
                                               Case{"KILVA_EN.DAT", UnitSystem::SI, false},
                                               Case{"kilva_si.dat", UnitSystem::SI, false},
                                               Case{"KILVA_EN.DAT", UnitSystem::English, true},
                                               Case{"KILVA_SI.DAT", UnitSystem::SI, true}}) {
    // Clears what the previous case left, as all the cases share one scratch directory.
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) std::filesystem::remove(entry);
    if (present != nullptr) writeFileBytes(present, parameterRecords(canonicalFields));
    // Taken after the case's own file is written, so a difference later can only come from the
    // open.
    const std::set<std::string> before = scratchNames();
    TestConsole test;
    ParameterFile parameterFile;
    const lineio::IoStatus status = openParameterFile(test.console(), system, parameterFile);
    const std::string label = std::string(present ? present : "no file") + " present";
    if (opens) {
      EXPECT_EQ(status, lineio::statusOk) << label;
      EXPECT_EQ(parameterFile.file.name(), parameterFileName(system)) << label;
      lineio::closeFile(parameterFile.file);
    } else {
      // Only the sign of the failure status is checked, not a particular error number.
      EXPECT_GT(status, 0) << label;
    }
    EXPECT_EQ(scratchNames(), before) << label;
    // Opening is silent even when it fails. The message comes from a separate call,
    // reportMissingParameterFile.
    EXPECT_EQ(test.output(), "") << label;
  }
}

TEST_F(ParameterFileTest, MissingFileMessage) {
  TestConsole test;
  reportMissingParameterFile(test.console());
  // No CR LF is expected, since the message's line is still open after the write.
  EXPECT_EQ(test.output(), " Missing input file.");
}

TEST_F(ParameterFileTest, ReadsTwelveRecordsOrShowsTheReadErrorAndLeavesTheFileAlone) {
  constexpr float held = 99.0f;  // what every value holds before the read
  // A marker that appears in no input below, so a value that was never assigned can be told from
  // one read as 0.
  const Values allHeld{held, held, held, held, held, held, held, held, held, held, held, held};
  std::string elevenRecords;
  // One record short, so the twelfth read meets the end of the file after eleven values have been
  // stored.
  for (int i = 0; i < 11; ++i) elevenRecords += parameterRecord(canonicalFields[i]);
  const std::string fifteenRecords =
      parameterRecords(canonicalFields) + parameterRecords({"1.00000", "2.00000", "3.00000"});

  // The values are given for failing reads too: records before the bad one are stored, and the bad
  // one and those after it keep the marker.
  struct Case {
    const char* label;
    std::string content;
    bool read;
    Values values;
  };
  // In the field forms a comma ends the number ("2,5" is 2), an exponent needs no letter ("1.5+3"
  // is 1500), inner blanks are skipped ("1 5" is 15), and 7.5 placed beyond column 14 leaves an
  // empty field, read as 0. The final 7.8 counts although no line end follows it. An x in column
  // 14 still lies inside the field and fails the read.
  const Case cases[] = {
      {"twelve empty records, CR LF and LF", std::string("\r\n\r\n\r\n\r\n\r\n\r\n\n\n\n\n\n\n"), true, Values{}},
      {"fifteen records", fifteenRecords, true, canonicalValues},
      {"field forms",
       "2,5\r\n1.5E3\r\n1.5d3\r\n12\r\n1.5,any text\r\n1.5+3\r\n1 5\r\n-40.0\r\n"
       "1.5           text from column 15\r\n              7.5\r\n\t0.25\r\n7.8",
       true, Values{2.0f, 1500.0f, 1500.0f, 12.0f, 1.5f, 1500.0f, 15.0f, -40.0f, 1.5f, 0.0f, 0.25f, 7.8f}},
      {"eleven records", elevenRecords, false,
       Values{7.8543f, 0.46f, 25.0f, 3.0f, -40.0f, 2800.0f, 1234.568f, 5.0f, 1.2f, 1.5f, 0.25f, held}},
      {"empty file", "", false, allHeld},
      {"a letter in record 5", "1\r\n2\r\n3\r\n4\r\n21.0x\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n", false,
       Values{1.0f, 2.0f, 3.0f, 4.0f, held, held, held, held, held, held, held, held}},
      {"text in column 14 of record 1", "1.5          x\r\n" + parameterRecords(canonicalFields), false, allHeld},
  };
  for (const auto& [label, content, read, values] : cases) {
    writeFileBytes("KILVA_SI.DAT", content);
    TestConsole test;
    ParameterFile parameterFile;
    ASSERT_EQ(openParameterFile(test.console(), UnitSystem::SI, parameterFile), lineio::statusOk) << label;
    RunParameters parameters = withValues(allHeld);
    const std::optional<RunEnding> ending = read ? std::nullopt : std::optional(RunEnding::immediateEnd);
    EXPECT_EQ(readEnding(test.console(), parameterFile, parameters), ending) << label;
    EXPECT_EQ(test.output(), read ? "" : readErrorShown) << label;
    const Values got = valuesOf(parameters);
    for (int i = 0; i < storedValueCount; ++i) EXPECT_EQ(got[i], values[i]) << label << ", record " << i + 1;
    lineio::closeFile(parameterFile.file);
    // Neither a good nor a failed read may alter the file, and closing it must not either.
    EXPECT_EQ(fileBytes("KILVA_SI.DAT"), content) << label;
  }
}

/// Writes the values to a fresh parameter file and returns the console output and what was read back.
struct Rewrite {
  std::string consoleOutput;
  // The file's content after the write but before the close.
  std::string bytes;
  Values readBack;
};

// The old content is written first because the open needs an existing file; an empty string still
// creates one. The inner block ends the first console and connection before the second pair is
// made.
Rewrite rewriteAndReadBack(const std::string& oldContent, const RunParameters& parameters) {
  writeFileBytes("KILVA_EN.DAT", oldContent);
  Rewrite result;
  {
    TestConsole test;
    ParameterFile parameterFile;
    EXPECT_EQ(openParameterFile(test.console(), UnitSystem::English, parameterFile), lineio::statusOk);
    writeParameterFile(test.console(), parameterFile, parameters);
    // The records are in the file before the close, which then has nothing left to change.
    result.bytes = fileBytes("KILVA_EN.DAT");
    lineio::closeFile(parameterFile.file);
    result.consoleOutput = test.output();
  }
  // Closing must add or remove nothing, so the file is compared again with the bytes taken before
  // the close.
  EXPECT_EQ(fileBytes("KILVA_EN.DAT"), result.bytes);

  TestConsole test;
  ParameterFile parameterFile;
  EXPECT_EQ(openParameterFile(test.console(), UnitSystem::English, parameterFile), lineio::statusOk);
  RunParameters readBack;
  EXPECT_EQ(readEnding(test.console(), parameterFile, readBack), std::nullopt);
  lineio::closeFile(parameterFile.file);
  result.readBack = valuesOf(readBack);
  return result;
}

TEST_F(ParameterFileTest, RewriteHoldsTwelveFixedRecordsWithoutTheFifthDecimalOnReadBack) {
  struct Case {
    float value;
    const char* field;
    float readBack;
  };
  // The last decimal is cut off on reading, not rounded: .00779 comes back as .0077 and .00004 as
  // 0. Numbers carry seven significant digits and are then filled with zeros, so 123.456789 is
  // written as 123.45680. The values 99999992 and -9999999 fill all 14 columns.
  const std::array<Case, storedValueCount> cases{{
      {7.85432f, "7.85432", 7.8543f},
      {0.00004f, ".00004", 0.0f},
      {1234.5678f, "1234.56800", 1234.568f},
      {-40.0f, "-40.00000", -40.0f},
      {7.8f, "7.80000", 7.8f},
      {0.5f, ".50000", 0.5f},
      {2700.0f, "2700.00000", 2700.0f},
      {0.00779f, ".00779", 0.0077f},
      {123.456789f, "123.45680", 123.4568f},
      {99999992.0f, "99999990.00000", 99999990.0f},  // the largest value below 100,000,000
      {-9999999.0f, "-9999999.00000", -9999999.0f},
      {0.0f, ".00000", 0.0f},
  }};
  RunParameters parameters;
  std::string expected;
  for (int i = 0; i < storedValueCount; ++i) {
    parameters.*storedValues[i] = cases[i].value;
    expected += parameterRecord(cases[i].field);
  }
  // Longer than the new content, so records left over from the old file would show up in the size
  // and the bytes.
  const std::string fifteenOld =
      parameterRecords(canonicalFields) + parameterRecords({"1.00000", "2.00000", "3.00000"});
  const Rewrite rewrite = rewriteAndReadBack(fifteenOld, parameters);
  // Twelve records of 17 bytes: a blank, 14 columns, CR and LF.
  EXPECT_EQ(rewrite.bytes.size(), 204u);
  EXPECT_EQ(rewrite.bytes, expected);
  for (int i = 0; i < storedValueCount; ++i) {
    EXPECT_EQ(rewrite.readBack[i], cases[i].readBack) << "value " << cases[i].value;
  }
}

TEST_F(ParameterFileTest, ValuesTooLargeForTheFixedFieldSurviveInExponentForm) {
  struct Case {
    float value;
    const char* field;  // all 14 columns
    float readBack;
  };
  // The first value of each sign lies exactly on a bound. 100000000.00000 and -10000000.00000
  // would each need 15 columns, and the strict comparisons in fitsFixedRecord send both to the
  // exponent form. The others run up to the largest finite float of either sign.
  const Case cases[] = {
      {100000000.0f, " 1.000000E+08 ", 1.0e8f},
      {123456789.0f, " 1.234568E+08 ", 1.234568e8f},
      {3.4028235e38f, " 3.402823E+38 ", 3.402823e38f},
      {-10000000.0f, "-1.000000E+07 ", -1.0e7f},
      {-12345678.0f, "-1.234568E+07 ", -1.234568e7f},
      {-3.4028235e38f, "-3.402823E+38 ", -3.402823e38f},
  };
  for (const auto& [value, field, readBack] : cases) {
    Values values;
    values.fill(value);
    std::string expected;
    // Built by hand because the field already holds its 14 columns, including the closing blank
    // that keeps the last exponent digit within the reader's reach.
    for (int i = 0; i < storedValueCount; ++i) expected += std::string(" ") + field + "\r\n";
    const Rewrite rewrite = rewriteAndReadBack("", withValues(values));
    EXPECT_EQ(rewrite.bytes.size(), 204u) << "value " << value;
    EXPECT_EQ(rewrite.bytes, expected) << "value " << value;
    for (float got : rewrite.readBack) EXPECT_EQ(got, readBack) << "value " << value;
  }
}

TEST_F(ParameterFileTest, FileOfRecordsEndingInZeroIsRewrittenByteForByte) {
  const std::string content = parameterRecords(canonicalFields);
  writeFileBytes("KILVA_SI.DAT", content);
  TestConsole test;
  ParameterFile parameterFile;
  ASSERT_EQ(openParameterFile(test.console(), UnitSystem::SI, parameterFile), lineio::statusOk);
  RunParameters parameters;
  ASSERT_EQ(readEnding(test.console(), parameterFile, parameters), std::nullopt);
  EXPECT_EQ(valuesOf(parameters), canonicalValues);
  // The same connection has just been read up to its twelfth record, so this works only because
  // the write rewinds first.
  writeParameterFile(test.console(), parameterFile, parameters);
  lineio::closeFile(parameterFile.file);
  EXPECT_EQ(fileBytes("KILVA_SI.DAT"), content);
}

TEST_F(ParameterFileTest, RunWithoutInsulationWritesTheInsulationValuesBackAsRead) {
  const std::string content = parameterRecords(canonicalFields);
  writeFileBytes("KILVA_SI.DAT", content);
  // 12 lines, not insulated, then a new value for each of the nine reviewed items.
  TestConsole test("\n1\n11\n12\n13\n14\n15\n16\n17\n18\n19\n");
  lineio::Console& console = test.console();
  ParameterFile parameterFile;
  ASSERT_EQ(openParameterFile(console, UnitSystem::SI, parameterFile), lineio::statusOk);
  RunParameters parameters;
  // The file is read before the questions, as in a run, so that the review starts from stored
  // values and the skipped ones have something to preserve.
  ASSERT_EQ(readEnding(console, parameterFile, parameters), std::nullopt);
  askOutputLines(console, parameters);
  askInsulation(console, parameters);
  reviewValues(console, parameters, unitLabelsFor(UnitSystem::SI));
  writeParameterFile(console, parameterFile, parameters);
  lineio::closeFile(parameterFile.file);

  // Review order: duration, initial time, the four casing values, wall and gas temperatures, coefficient.
  const std::string expected = parameterRecords({"13.00000", "14.00000", "15.00000", "16.00000", "17.00000",
                                        "18.00000", "19.00000", "11.00000"}) +
                               content.substr(8 * 17);
  // The answers land in file order, not review order: 13 to 16 are the casing values, 17 to 19 the
  // thermal ones, and 11, the duration, is the eighth record. The initial time, answered with 12,
  // has no record. From byte 8 * 17 = 136 on, the four insulation records must be unchanged.
  EXPECT_EQ(fileBytes("KILVA_SI.DAT"), expected);
  // The rewrite's empty console record follows the last prompt, whose line a redirected read leaves open.
  EXPECT_TRUE(test.output().ends_with(" Hit ENTER if ok, or new value:  ")) << test.output();
}

TEST_F(ParameterFileTest, ReadOnlyFileIsReadAndItsRewriteEndsTheRunUnchanged) {
  // Root writes through any mode: the check is made by a user whom the mode binds, in a folder that user owns.
  const std::string content = parameterRecords(canonicalFields);
  writeFileBytes("KILVA_SI.DAT", content);
  ASSERT_TRUE(testing_support::handOverToUnprivilegedUser(scratch_.path()));
  // Mode 0444 denies writing to the owner as well. It is set last, once the content is in place.
  ASSERT_EQ(chmod("KILVA_SI.DAT", 0444), 0);

  // The lambda returns the name of the first check that failed, or an empty string when all
  // passed, and the parent compares that text.
  const std::string found = testing_support::checkInChild([&]() -> std::string {
    TestConsole test;
    ParameterFile parameterFile;
    RunParameters parameters;
    if (openParameterFile(test.console(), UnitSystem::SI, parameterFile) != lineio::statusOk) return "open";
    // The open succeeds without write permission and records the lesser access, so a refusal comes
    // only at the rewrite.
    if (parameterFile.file.access() != lineio::FileAccess::readOnly) return "read-only access";
    // An ending present in the optional means that the read stopped early.
    if (readEnding(test.console(), parameterFile, parameters) || valuesOf(parameters) != canonicalValues) {
      return "read";
    }
    // A refused write ends the process rather than returning, so it goes through exitStatusOf and
    // the checks can continue afterwards.
    if (testing_support::exitStatusOf([&] { writeParameterFile(test.console(), parameterFile, parameters); }) != 1) {
      return "exit status";
    }
    if (test.error() != testing_support::expectedReport(lineio::errorWriteRefused, "WRITE", "KILVA_SI.DAT")) {
      return "error report: " + test.error();
    }
    return "";
  }, testing_support::ChildUser::unprivileged);
  EXPECT_EQ(found, "") << "the first check that failed";
  // The refused rewrite must not have emptied or shortened the file.
  EXPECT_EQ(fileBytes("KILVA_SI.DAT"), content);
}

}  // namespace
}  // namespace analysis
