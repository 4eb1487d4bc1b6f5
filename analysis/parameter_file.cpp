#include "analysis/parameter_file.h"

#include <string>

#include "lineio/console.h"
#include "lineio/editing.h"
#include "lineio/line_layout.h"

namespace analysis {
namespace {

constexpr std::string_view readErrorMessage = " Error -- Input file contains missing or invalid data";

/// Bounds of what (' ',F14.5) holds: 100,000,000 or more, or -10,000,000 or less, does not fit.
constexpr float largestFixedBound = 100000000.0f;
constexpr float smallestFixedBound = -10000000.0f;

bool fitsFixedRecord(float value) { return value > smallestFixedBound && value < largestFixedBound; }

/// The 14 columns of a value too large for F14.5, ending before the field's last column so that the
/// (F14.0) reader, which sees only the first 13 of them, reads it back to seven significant digits.
std::string exponentField(float value) {
  const std::string digits = lineio::editExponentForm(value, 7);
  return value < 0.0f ? digits + " " : " " + digits + " ";
}

/// One record of the rewritten file: a blank and the value in 14 columns.
void writeValueRecord(lineio::TextFile& file, float value) {
  if (fitsFixedRecord(value)) {
    static const lineio::LineLayout fixedRecord("(' ',F14.5)");
    lineio::writeLayout(file, fixedRecord, {value});
    return;
  }
  static const lineio::LineLayout exponentRecord("(' ',A14)");
  const std::string field = exponentField(value);
  lineio::writeLayout(file, exponentRecord, {std::string_view(field)});
}

}  // namespace

std::string_view parameterFileName(UnitSystem system) {
  return system == UnitSystem::SI ? "KILVA_SI.DAT" : "KILVA_EN.DAT";
}

lineio::IoStatus openParameterFile(lineio::Console& console, UnitSystem system, ParameterFile& parameterFile) {
  return lineio::openExistingFile(console, parameterFileName(system), parameterFile.file);
}

void reportMissingParameterFile(lineio::Console& console) {
  lineio::writeListText(console, " Missing input file.");
}

PhaseResult<Completed> readParameterFile(lineio::Console& console, ParameterFile& parameterFile,
                                         RunParameters& parameters) {
  for (float RunParameters::*member : storedValues) {
    float value = 0.0f;
    if (lineio::readLayout(parameterFile.file, lineio::layoutF14_0, value) != lineio::statusOk) {
      lineio::writeListText(console, readErrorMessage);
      return RunEnding::immediateEnd;
    }
    parameters.*member = value;
  }
  return Completed{};
}

void writeParameterFile(lineio::Console& console, ParameterFile& parameterFile, const RunParameters& parameters) {
  lineio::writeEmptyRecord(console);
  lineio::rewindFile(parameterFile.file);
  for (float RunParameters::*member : storedValues) writeValueRecord(parameterFile.file, parameters.*member);
  // Out of the buffer now: a run stopped at a later pause, or a command run from one, must find the values saved.
  lineio::writeOutRecords(parameterFile.file);
}

}  // namespace analysis
