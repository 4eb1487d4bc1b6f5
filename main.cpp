// kilva: one analysis of the transient temperature through a rocket motor casing wall, from the
// banner to one of its endings.

#include <csignal>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

#include "analysis/dialogue.h"
#include "analysis/parameter_file.h"
#include "analysis/report.h"
#include "analysis/run_ending.h"
#include "analysis/run_files.h"
#include "analysis/run_parameters.h"
#include "analysis/solver.h"
#include "lineio/console.h"
#include "lineio/pause.h"
#include "lineio/run_end.h"

namespace {

using analysis::RunEnding;

/// The line that closes every run that ends with a stop: one blank and 58 dashes.
constexpr std::string_view closingRule = " ----------------------------------------------------------";
/// The pause before a run ends on a message that the engineer must read.
constexpr std::string_view exitPauseText = " Hit ENTER to exit program.";

/// Everything the run holds from the first phase to its ending; the history alone is about 520 KB.
struct RunState {
  analysis::RunParameters parameters;
  analysis::RunFiles files;
  analysis::TemperatureHistory history;
  analysis::InsulationProfile insulation;
};

/// Carries out an ending: the closing rule, the pause, or nothing more; then the exit with status 0.
[[noreturn]] void carryOut(lineio::Console& console, RunEnding ending) {
  switch (ending) {
    case RunEnding::closingRuleStop: lineio::stopRun(console, closingRule);
    case RunEnding::exitAfterPause: lineio::pauseRun(console, exitPauseText); break;
    case RunEnding::immediateEnd: break;
  }
  lineio::endRun(console, 0);
}

/// What the phase produced; an ending it asked for is carried out instead.
template <typename Product>
Product proceedOrEnd(lineio::Console& console, analysis::PhaseResult<Product> result) {
  if (const RunEnding* ending = std::get_if<RunEnding>(&result)) carryOut(console, *ending);
  return std::get<Product>(std::move(result));
}

/// The phases in their fixed order; a phase's ending, or the closing rule after the report, ends the run.
[[noreturn]] void runAnalysis(lineio::Console& console, RunState& run) {
  analysis::RunParameters& parameters = run.parameters;
  analysis::showBanner(console);
  analysis::askUnitSystem(console, parameters);
  proceedOrEnd(console, analysis::openRunFiles(console, parameters.unitSystem, run.files));
  proceedOrEnd(console, analysis::readParameterFile(console, run.files.parameterFile, parameters));

  const analysis::UnitLabels& labels = analysis::unitLabelsFor(parameters.unitSystem);
  analysis::askOutputLines(console, parameters);
  analysis::askInsulation(console, parameters);
  analysis::reviewValues(console, parameters, labels);
  // Saved before any check, so a refused run still offers its values next time.
  analysis::writeParameterFile(console, run.files.parameterFile, parameters);
  analysis::toComputationUnits(parameters);

  const analysis::NodeLayout layout = proceedOrEnd(console, analysis::layOutNodes(console, parameters, labels));
  const float lastRow =
      proceedOrEnd(console, analysis::stepTemperatures(console, parameters, layout, run.history, run.insulation));

  analysis::printReport(console, parameters, run.history, lastRow, run.files.reportFile);
  analysis::closeRunFiles(run.files);
  carryOut(console, RunEnding::closingRuleStop);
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
