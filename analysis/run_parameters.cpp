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
float scaled(float value, float factor, bool divide) {
  const long double exact = divide ? static_cast<long double>(value) / factor
                                   : static_cast<long double>(factor) * value;
  if (std::fabs(exact) > largestSingle) {
    return exact < 0.0L ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(exact);
}

}  // namespace

UnitSystem unitSystemForAnswer(std::int32_t answer) {
  return answer > 0 ? UnitSystem::English : UnitSystem::SI;
}

const UnitLabels& unitLabelsFor(UnitSystem system) {
  return system == UnitSystem::SI ? siLabels : englishLabels;
}

void toComputationUnits(RunParameters& p) {
  if (p.unitSystem != UnitSystem::SI) return;
  p.wallDensity = scaled(p.wallDensity, siScale, false);
  p.wallThickness = scaled(p.wallThickness, siScale, true);
  p.wallSpecificHeat = scaled(p.wallSpecificHeat, siScale, false);
  p.insulationDensity = scaled(p.insulationDensity, siScale, false);
  p.insulationThickness = scaled(p.insulationThickness, siScale, true);
  p.insulationSpecificHeat = scaled(p.insulationSpecificHeat, siScale, false);
}

float largestBeforeSiScaleUp() {
  float bound = static_cast<float>(largestSingle / siScale);
  while (static_cast<long double>(siScale) * bound > largestSingle) bound = std::nextafter(bound, 0.0f);
  return bound;
}

float wallConductivityConsistent(const RunParameters& p) {
  if (p.unitSystem == UnitSystem::SI) return p.wallConductivity;
  // Two divisions in extended precision; the quotient by 12 is not stored in between.
  const long double perInch = static_cast<long double>(p.wallConductivity) / inchesPerFoot;
  return static_cast<float>(perInch / secondsPerHour);
}

}  // namespace analysis
