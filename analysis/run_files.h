#pragma once
// The two files of a run, opened and closed in their fixed order.

#include "analysis/parameter_file.h"
#include "analysis/report.h"
#include "analysis/run_ending.h"
#include "analysis/run_parameters.h"

namespace lineio {
class Console;
}

namespace analysis {

/// The parameter file of the run's unit system and the report file.
struct RunFiles {
  ParameterFile parameterFile;
  ReportFile reportFile;
};

/// Opens the parameter file of the system (never creating it), then the report file, which every run opens
/// whether or not the parameter file is there. Without the parameter file, shows " Missing input file." and
/// asks for the exit after a pause.
PhaseResult<Completed> openRunFiles(lineio::Console& console, UnitSystem system, RunFiles& files);

/// Closes the report file, then the parameter file; a failure ends the run.
void closeRunFiles(RunFiles& files);

}  // namespace analysis
