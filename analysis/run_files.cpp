/*
 * Opens and closes a run's two files, turning a failed parameter file into an ending for the
 * caller.
 */
#include "analysis/run_files.h"

#include "lineio/console.h"
#include "lineio/text_file.h"

namespace analysis {

PhaseResult<Completed> openRunFiles(lineio::Console& console, UnitSystem system, RunFiles& files) {
  // The status is held back, since returning here would leave the report file unopened.
  const lineio::IoStatus parameterFileStatus = openParameterFile(console, system, files.parameterFile);
  lineio::openOrCreateFile(console, reportFileName, files.reportFile.file);
  // Any other status is shown as a missing file.
  if (parameterFileStatus != lineio::statusOk) {
    reportMissingParameterFile(console);
    return RunEnding::exitAfterPause;
  }
  return Completed{};
}

void closeRunFiles(RunFiles& files) {
  lineio::closeFile(files.reportFile.file);
  lineio::closeFile(files.parameterFile.file);
}

}  // namespace analysis
