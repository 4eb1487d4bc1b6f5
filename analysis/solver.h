#pragma once
// The node layout with its start-up checks, and the explicit time stepping with its stop checks.

#include <array>
#include <cstdint>
#include <variant>

#include "analysis/run_parameters.h"
#include "lineio/console.h"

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

/// Lays out the nodes and makes the start-up checks, writing their messages and pauses. Returns the
/// layout, or the ending to take when a check failed (its message already shown).
std::variant<NodeLayout, RunEnding> layOutNodes(lineio::Console& console, const RunParameters& parameters,
                                                const UnitLabels& labels);

inline constexpr int historyCapacity = 10000;
inline constexpr int wallNodeCount = 11;      // T0 to T10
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
  float lastRow = 0.0f;  // set for a normal termination: the row in which the duration was reached
};

/// Fills the history from the initial state and makes the stop checks; for either stop outcome its
/// message is written before it returns.
SteppingResult stepTemperatures(lineio::Console& console, const RunParameters& parameters, const NodeLayout& layout,
                                TemperatureHistory& history, InsulationProfile& insulation);

}  // namespace analysis
