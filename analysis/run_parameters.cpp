#include "analysis/run_parameters.h"

#include <cmath>
#include <limits>

namespace analysis {
namespace {

constexpr UnitLabels siLabels{
    " g/cu.cm.      ", " J/g-K         ", " W/m-K         ", " mm.           ",
    " C.            ", " C. ",            " W/sq.m-K      ",
};

constexpr UnitLabels englishLabels{
    " lb/cu.in.     ", " BTU/lb-F      ", " BTU/hr-ft-F   ", " in.           ",
    " F.            ", " F. ",            " BTU/hr-sq.ft-F",
};

constexpr long double largestSingle = std::numeric_limits<float>::max();

/// A product or quotient formed in extended precision, stored as the nearest float. One beyond the float range
/// is not converted (that is undefined) but stored as an infinity of its sign, which the node layout refuses.
float storedNearest(long double exact) {
  if (std::fabs(exact) > largestSingle) {
    return exact < 0.0L ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(exact);
}

/// The value times the factor, stored as the nearest float.
float multipliedBy(float value, float factor) { return storedNearest(static_cast<long double>(factor) * value); }

/// The value over the divisor, stored as the nearest float.
float dividedBy(float value, float divisor) { return storedNearest(static_cast<long double>(value) / divisor); }

}  // namespace

UnitSystem unitSystemForAnswer(std::int32_t answer) {
  return answer > 0 ? UnitSystem::English : UnitSystem::SI;
}

const UnitLabels& unitLabelsFor(UnitSystem system) {
  return system == UnitSystem::SI ? siLabels : englishLabels;
}

void toComputationUnits(RunParameters& p) {
  if (p.unitSystem != UnitSystem::SI) return;
  p.wallDensity = multipliedBy(p.wallDensity, siScale);
  p.wallThickness = dividedBy(p.wallThickness, siScale);
  p.wallSpecificHeat = multipliedBy(p.wallSpecificHeat, siScale);
  p.insulationDensity = multipliedBy(p.insulationDensity, siScale);
  p.insulationThickness = dividedBy(p.insulationThickness, siScale);
  p.insulationSpecificHeat = multipliedBy(p.insulationSpecificHeat, siScale);
}

float largestBeforeSiScaleUp() {
  float bound = static_cast<float>(largestSingle / siScale);
  while (static_cast<long double>(siScale) * bound > largestSingle) bound = std::nextafter(bound, 0.0f);
  return bound;
}

float lengthInDisplayUnit(UnitSystem system, long double computationLength) {
  if (system == UnitSystem::SI) return static_cast<float>(computationLength * siScale);
  return static_cast<float>(computationLength);
}

float wallConductivityConsistent(const RunParameters& p) {
  if (p.unitSystem == UnitSystem::SI) return p.wallConductivity;
  // Two divisions in extended precision; the quotient by 12 is not stored in between.
  const long double perInch = static_cast<long double>(p.wallConductivity) / inchesPerFoot;
  return static_cast<float>(perInch / secondsPerHour);
}

}  // namespace analysis
