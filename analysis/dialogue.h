#pragma once
// The console dialogue before the computation: banner, the three questions and the review.

#include "analysis/run_parameters.h"

namespace lineio {
class Console;
}

namespace analysis {

/// The 17 records of the banner and the description.
void showBanner(lineio::Console& console);
/// Asks for the unit system and sets it.
void askUnitSystem(lineio::Console& console, RunParameters& parameters);
/// Asks for the number of output lines (12 for an answer of 0 or less).
void askOutputLines(lineio::Console& console, RunParameters& parameters);
/// Asks whether the inside surface is insulated and sets the flag.
void askInsulation(lineio::Console& console, RunParameters& parameters);
/// Offers each value for review; only an answer greater than zero replaces it.
void reviewValues(lineio::Console& console, RunParameters& parameters, const UnitLabels& labels);

}  // namespace analysis
