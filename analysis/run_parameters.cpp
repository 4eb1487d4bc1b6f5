#include "analysis/run_parameters.h"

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

/// A product or quotient formed in extended precision, stored as the nearest float.
float scaled(float value, float factor, bool divide) {
  const long double exact = divide ? static_cast<long double>(value) / factor
                                   : static_cast<long double>(factor) * value;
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

float wallConductivityConsistent(const RunParameters& p) {
  if (p.unitSystem == UnitSystem::SI) return p.wallConductivity;
  // Two divisions in extended precision; the quotient by 12 is not stored in between.
  const long double perInch = static_cast<long double>(p.wallConductivity) / inchesPerFoot;
  return static_cast<float>(perInch / secondsPerHour);
}

}  // namespace analysis
