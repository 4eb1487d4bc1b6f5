#pragma once
// The parameter file of a unit system: twelve records read as (F14.0), rewritten as (' ',F14.5).

#include <string_view>

#include "analysis/run_ending.h"
#include "analysis/run_parameters.h"
#include "lineio/text_file.h"

namespace lineio {
class Console;
}

namespace analysis {

/// The one connection to the parameter file of the run's unit system.
struct ParameterFile {
  lineio::TextFile file;
};

/// "KILVA_SI.DAT" or "KILVA_EN.DAT".
std::string_view parameterFileName(UnitSystem system);

/// Opens the existing file of the system (never creates it); returns the open status, 0 when open.
lineio::IoStatus openParameterFile(lineio::Console& console, UnitSystem system, ParameterFile& parameterFile);

/// Shows " Missing input file.".
void reportMissingParameterFile(lineio::Console& console);

/// Reads the twelve values into the parameters; after a record it cannot read, shows the read-error message and
/// asks for the run to end at once.
PhaseResult<Completed> readParameterFile(lineio::Console& console, ParameterFile& parameterFile,
                                         RunParameters& parameters);

/// One empty console line, a rewind and the twelve records, written out to the file before it returns;
/// a failure ends the run.
void writeParameterFile(lineio::Console& console, ParameterFile& parameterFile, const RunParameters& parameters);

}  // namespace analysis
