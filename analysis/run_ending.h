#pragma once
// How a phase of the run answers: what it produced, or the ending it asks for.

#include <variant>

namespace analysis {

/// The endings a phase can ask for; the driver carries each one out. A fatal error is not among them:
/// the line layer ends the run itself, through its report, where the error happens.
enum class RunEnding {
  closingRuleStop,  // the closing rule through stopRun, status 0
  exitAfterPause,   // " Hit ENTER to exit program." through pauseRun, then endRun with status 0
  immediateEnd,     // endRun with status 0 at once
};

/// The product of a phase that only fills in what it was handed.
struct Completed {};

/// The answer of every phase that can end the run: its product, or the ending it asks for (its message,
/// if any, already shown).
template <typename Product>
using PhaseResult = std::variant<Product, RunEnding>;

}  // namespace analysis
