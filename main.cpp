// kilva: one analysis of the transient temperature through a rocket motor casing wall, from the
// banner to one of the four endings.

#include <csignal>
#include <memory>
#include <string_view>
#include <variant>

#include "analysis/dialogue.h"
#include "analysis/parameter_file.h"
#include "analysis/report.h"
#include "analysis/run_parameters.h"
#include "analysis/solver.h"
#include "lineio/console.h"
#include "lineio/pause.h"
#include "lineio/run_end.h"
#include "lineio/text_file.h"

namespace {

using analysis::RunEnding;

/// The line that closes every run that ends with a stop: one blank and 58 dashes.
constexpr std::string_view closingRule = " ----------------------------------------------------------";
/// The pause before a run ends on a message that the engineer must read.
constexpr std::string_view exitPauseText = " Hit ENTER to exit program.";

/// Everything the run holds from the first phase to its ending; the history alone is about 520 KB.
struct RunState {
  analysis::RunParameters parameters;
  analysis::ParameterFile parameterFile;
  analysis::ReportFile reportFile;
  analysis::TemperatureHistory history;
  analysis::InsulationProfile insulation;
};

/// Ends the run with the closing rule, status 0.
[[noreturn]] void closingRuleStop(lineio::Console& console) { lineio::stopRun(console, closingRule); }

/// Pauses so the last message stays readable, then ends the run with status 0.
[[noreturn]] void exitAfterPause(lineio::Console& console) {
  lineio::pauseRun(console, exitPauseText);
  lineio::endRun(console, 0);
}

/// Ends the run at once with status 0.
[[noreturn]] void immediateEnd(lineio::Console& console) { lineio::endRun(console, 0); }

/// Carries out the ending a phase asked for.
[[noreturn]] void carryOut(lineio::Console& console, RunEnding ending) {
  switch (ending) {
    case RunEnding::closingRuleStop: closingRuleStop(console);
    case RunEnding::exitAfterPause: exitAfterPause(console);
    case RunEnding::immediateEnd: immediateEnd(console);
    case RunEnding::fatalError: break;
  }
  // The line layer writes its own report before a fatal end; only the status is left to give.
  lineio::endRun(console, 1);
}

/// The phases in their fixed order; every path ends the run.
[[noreturn]] void runAnalysis(lineio::Console& console, RunState& run) {
  analysis::RunParameters& parameters = run.parameters;
  analysis::showBanner(console);
  analysis::askUnitSystem(console, parameters);
  const lineio::IoStatus openStatus = analysis::openParameterFile(console, parameters.unitSystem, run.parameterFile);
  const analysis::UnitLabels& labels = analysis::unitLabelsFor(parameters.unitSystem);
  // The report file is opened in every run, before the parameter file's status is looked at.
  lineio::openOrCreateFile(console, analysis::reportFileName, run.reportFile.file);
  if (openStatus > 0) {
    analysis::reportMissingParameterFile(console);
    exitAfterPause(console);
  }
  if (!analysis::readParameterFile(console, run.parameterFile, parameters)) immediateEnd(console);

  analysis::askOutputLines(console, parameters);
  analysis::askInsulation(console, parameters);
  analysis::reviewValues(console, parameters, labels);
  // Saved before any check, so a refused run still offers its values next time.
  analysis::writeParameterFile(console, run.parameterFile, parameters);
  analysis::toComputationUnits(parameters);

  const auto layout = analysis::layOutNodes(console, parameters, labels);
  if (const RunEnding* ending = std::get_if<RunEnding>(&layout)) carryOut(console, *ending);
  const analysis::SteppingResult stepping = analysis::stepTemperatures(
      console, parameters, std::get<analysis::NodeLayout>(layout), run.history, run.insulation);
  if (stepping.outcome != analysis::StepOutcome::normalTermination) closingRuleStop(console);

  analysis::printReport(console, parameters, run.history, stepping.lastRow, run.reportFile);
  lineio::closeFile(run.reportFile.file);
  lineio::closeFile(run.parameterFile.file);
  closingRuleStop(console);
}

}  // namespace

int main() {
  // A closed standard stream would hand its number to a file of the run, which would then take console text.
  lineio::attachMissingStandardStreams();
  // A reader that went away must not kill the run: console writes report no failures.
  std::signal(SIGPIPE, SIG_IGN);
  const auto run = std::make_unique<RunState>();
  runAnalysis(lineio::standardConsole(), *run);
}
