#pragma once
// The node layout with its start-up checks, and the explicit time stepping with its stop checks.

#include <array>
#include <cstdint>
#include <string_view>

#include "analysis/run_ending.h"
#include "analysis/run_parameters.h"

namespace lineio {
class Console;
}

namespace analysis {

/// The quantities derived once per run from the parameters in computation units.
struct NodeLayout {
  float wallDiffusivity = 0.0f;
  float insulationDiffusivity = 0.0f;
  float wallNodeSpacing = 0.0f;
  float insulationNodeSpacing = 0.0f;
  std::int32_t insulationNodeCount = 0;
  float maxInsulationThickness = 0.0f;
  float idealizedInsulationThickness = 0.0f;
  float biotNumber = 0.0f;
  float timeStep = 0.0f;
};

/// How the node layout's checks come out, in the order in which the run meets them.
enum class LayoutOutcome {
  passed,
  refusedBeforeInsulationChecks,  // an insulated run's value that the layout cannot divide by or take the root of
  insulationTooThin,
  insulationTooThick,
  refusedAfterProcessing,  // a Biot number above 1.0, or a value the Biot number, time step or stepping cannot use
};

/// The node layout as far as the checks let it be computed, with the first failing check's error text.
struct LayoutDecision {
  NodeLayout layout;
  LayoutOutcome outcome = LayoutOutcome::passed;
  std::string_view errorText;  // the refusals: the text after "**Error** "
};

/// Computes the node layout and makes its checks, writing nothing.
LayoutDecision decideNodeLayout(const RunParameters& parameters);

/// Lays out the nodes and makes the start-up checks, writing their messages and pauses. Returns the
/// layout, or the ending to take when a check failed (its message already shown).
PhaseResult<NodeLayout> layOutNodes(lineio::Console& console, const RunParameters& parameters,
                                    const UnitLabels& labels);

inline constexpr int historyCapacity = 10000;
inline constexpr int wallNodeCount = 11;  // T0 to T10
inline constexpr int insulationCapacity = 500;

/// The computed rows, column by column; row r (from 1) is at index r - 1.
struct TemperatureHistory {
  std::array<float, historyCapacity> elapsedTime{};
  std::array<std::array<float, historyCapacity>, wallNodeCount> temperature{};  // [node][row - 1]
  std::array<float, historyCapacity> gasSideNode{};  // the fictitious node outside the gas-exposed face
};

/// Insulation nodes 1 to n at index i - 1: previous and new values.
struct InsulationProfile {
  std::array<float, insulationCapacity> previous{};
  std::array<float, insulationCapacity> next{};
};

enum class StepOutcome { normalTermination, unsatisfactoryBoundaryConditions, incompleteTermination };

struct SteppingResult {
  StepOutcome outcome = StepOutcome::normalTermination;
  float lastRow = 0.0f;  // the row in which the duration was reached, 0 when it was not
};

/// The mean of two node values, (a + b) / 2.0 rounded once to single precision.
float nodeMean(float a, float b);

/// Fills the history from the initial state and makes the stop checks, writing nothing. An insulated run
/// needs an insulationNodeCount from 3 to 500, as layOutNodes leaves it.
SteppingResult fillTemperatureHistory(const RunParameters& parameters, const NodeLayout& layout,
                                      TemperatureHistory& history, InsulationProfile& insulation);

/// Fills the history from the initial state and makes the stop checks. Returns the row in which the duration
/// was reached, or, for either stop outcome, the closing-rule ending with its message already shown.
PhaseResult<float> stepTemperatures(lineio::Console& console, const RunParameters& parameters, const NodeLayout& layout,
                                    TemperatureHistory& history, InsulationProfile& insulation);

}  // namespace analysis
