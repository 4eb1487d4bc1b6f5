#pragma once
// The inputs of one run, the two unit systems with their unit texts and conversions,
// and the program's fixed numbers.

#include <array>
#include <cstdint>
#include <string_view>

namespace analysis {

enum class UnitSystem { SI, English };

/// The number of result lines when the engineer asks for none.
inline constexpr std::int32_t defaultOutputLines = 12;

/// The inputs of one run. The first twelve are the parameter file's values, in file order.
struct RunParameters {
  float wallDensity = 0.0f;
  float wallSpecificHeat = 0.0f;
  float wallConductivity = 0.0f;
  float wallThickness = 0.0f;
  float wallInitialTemperature = 0.0f;
  float gasTemperature = 0.0f;
  float heatTransferCoefficient = 0.0f;
  float timeDuration = 0.0f;
  float insulationDensity = 0.0f;
  float insulationSpecificHeat = 0.0f;
  float insulationConductivity = 0.0f;
  float insulationThickness = 0.0f;

  float initialTime = 0.0f;        // seconds, added to every printed time
  std::int32_t outputLines = defaultOutputLines;  // number of result lines
  UnitSystem unitSystem = UnitSystem::SI;
  std::int32_t insulated = 0;      // 1 when the casing's inside surface is insulated, else 0
};

/// Whether the casing's inside surface carries an insulation layer in this run.
inline bool hasInsulation(const RunParameters& parameters) { return parameters.insulated != 0; }

inline constexpr int storedValueCount = 12;

/// The twelve stored values in the parameter file's record order.
inline constexpr std::array<float RunParameters::*, storedValueCount> storedValues{
    &RunParameters::wallDensity,       &RunParameters::wallSpecificHeat,
    &RunParameters::wallConductivity,  &RunParameters::wallThickness,
    &RunParameters::wallInitialTemperature, &RunParameters::gasTemperature,
    &RunParameters::heatTransferCoefficient, &RunParameters::timeDuration,
    &RunParameters::insulationDensity, &RunParameters::insulationSpecificHeat,
    &RunParameters::insulationConductivity, &RunParameters::insulationThickness,
};

/// The unit texts shown after values, each blank-filled to its width (15, or 4 for the gas temperature).
struct UnitLabels {
  std::string_view densityUnitLabel;
  std::string_view specificHeatUnitLabel;
  std::string_view conductivityUnitLabel;
  std::string_view lengthUnitLabel;
  std::string_view temperatureUnitLabel;
  std::string_view gasTemperatureUnitLabel;
  std::string_view heatTransferUnitLabel;
};

// Program constants.
inline constexpr float reviewThreshold = 0.0f;           // only a larger answer replaces a value
inline constexpr float inchesPerFoot = 12.0f;
inline constexpr float secondsPerHour = 3600.0f;
inline constexpr float siScale = 1000.0f;                // g to kg, mm to m; m to mm when shown
inline constexpr float insulationAllowance = 1.0E-8f;    // 0x322BCC77
inline constexpr float limitSpacings = 499.0f;           // spacings in the largest allowed insulation
inline constexpr float meanDivisor = 2.0f;
inline constexpr float unity = 1.0f;
inline constexpr float wallIntervals = 10.0f;
inline constexpr std::int32_t maxTimeSteps = 9990;       // last usable row of the history
inline constexpr std::int32_t minInsulationNodes = 3;
inline constexpr std::int32_t maxInsulationNodes = 500;

/// English for an answer greater than 0, SI otherwise.
UnitSystem unitSystemForAnswer(std::int32_t answer);

/// The unit texts of a system.
const UnitLabels& unitLabelsFor(UnitSystem system);

/// SI only: densities and specific heats times 1000, thicknesses divided by 1000, in place. A product beyond
/// the single-precision range becomes an infinity of its sign.
void toComputationUnits(RunParameters& parameters);

/// The largest value that the SI conversion's x 1000 keeps within the single-precision range.
float largestBeforeSiScaleUp();

/// A length in computation units (metres in SI, inches in English) as the engineer sees it: in millimetres
/// in SI, x 1000 in extended precision, then rounded once to single precision.
float lengthInDisplayUnit(UnitSystem system, long double computationLength);

/// The casing conductivity in the units of the time step: as is in SI, / 12 / 3600 in English.
float wallConductivityConsistent(const RunParameters& parameters);

}  // namespace analysis
