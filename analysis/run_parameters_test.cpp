/*
 * Checks how a run's inputs are made ready for computation: the choice of unit system, the unit
 * texts, the in-place SI conversion and the casing conductivity for the time step. The conversion
 * cases start from a default RunParameters, whose unset values are zero, and set the unit system
 * before the call. Results are compared exactly, with no tolerance, so a change in the last bit
 * from an extra rounding fails.
 */
#include "analysis/run_parameters.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace analysis {
namespace {

// Integer patterns also tell 0.0f from -0.0f, which compare equal as floats.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The boundary lies between 0 and 1: zero and negative answers give SI.
TEST(UnitSystemForAnswer, PositiveAnswersSelectEnglish) {
  EXPECT_EQ(unitSystemForAnswer(0), UnitSystem::SI);
  EXPECT_EQ(unitSystemForAnswer(-3), UnitSystem::SI);
  EXPECT_EQ(unitSystemForAnswer(1), UnitSystem::English);
  EXPECT_EQ(unitSystemForAnswer(9), UnitSystem::English);
}

TEST(UnitLabels, EachLabelHasItsFixedWidthAndLeadingBlank) {
  for (UnitSystem system : {UnitSystem::SI, UnitSystem::English}) {
    const UnitLabels& l = unitLabelsFor(system);
    // The gas temperature label is left out because its width is 4, not 15.
    for (std::string_view label : {l.densityUnitLabel, l.specificHeatUnitLabel, l.conductivityUnitLabel,
                                   l.lengthUnitLabel, l.temperatureUnitLabel, l.heatTransferUnitLabel}) {
      EXPECT_EQ(label.size(), 15u) << label;
      EXPECT_EQ(label.front(), ' ') << label;
    }
    EXPECT_EQ(l.gasTemperatureUnitLabel.size(), 4u);
    // Both temperature texts must agree in their first four characters, so changing one label
    // means changing the other.
    EXPECT_EQ(l.temperatureUnitLabel.substr(0, 4), l.gasTemperatureUnitLabel);
  }
  EXPECT_EQ(unitLabelsFor(UnitSystem::SI).heatTransferUnitLabel, " W/sq.m-K      ");
  EXPECT_EQ(unitLabelsFor(UnitSystem::English).heatTransferUnitLabel, " BTU/hr-sq.ft-F");
  EXPECT_EQ(unitLabelsFor(UnitSystem::English).densityUnitLabel, " lb/cu.in.     ");
}

TEST(ToComputationUnits, SiScalesDensitiesSpecificHeatsAndThicknesses) {
  RunParameters p;
  p.unitSystem = UnitSystem::SI;
  p.wallDensity = 7.85f;
  p.wallSpecificHeat = 0.46f;
  p.wallConductivity = 25.0f;
  p.wallThickness = 3.0f;
  p.gasTemperature = 2000.0f;
  p.heatTransferCoefficient = 500.0f;
  p.timeDuration = 5.0f;
  p.insulationDensity = 1.2f;
  p.insulationSpecificHeat = 1.5f;
  p.insulationThickness = 2.0f;
  toComputationUnits(p);
  // 0.46f is slightly off 0.46, but the error times 1000 is under half a float step near 460, so
  // the product rounds to exactly 460.
  EXPECT_EQ(p.wallSpecificHeat, 460.0f);
  EXPECT_EQ(bits(p.wallThickness), 0x3B449BA6u);
  // The expected product is formed in long double and cast once, so it carries a single rounding.
  EXPECT_EQ(p.wallDensity, static_cast<float>(1000.0L * 7.85f));
  EXPECT_EQ(p.insulationDensity, static_cast<float>(1000.0L * 1.2f));
  EXPECT_EQ(p.insulationSpecificHeat, 1500.0f);
  EXPECT_EQ(p.insulationThickness, static_cast<float>(2.0L / 1000.0L));
  // The remaining inputs must come through the SI conversion unscaled.
  EXPECT_EQ(p.wallConductivity, 25.0f);
  EXPECT_EQ(p.gasTemperature, 2000.0f);
  EXPECT_EQ(p.heatTransferCoefficient, 500.0f);
  EXPECT_EQ(p.timeDuration, 5.0f);
}

TEST(ToComputationUnits, ProductsBeyondSinglePrecisionBecomeInfinitiesOfTheirSign) {
  // The largest float at most (2^128 - 2^104) / 1000 is 3.4028234E+35, bit pattern 7A83126E; the next one up
  // times 1000 is beyond the largest float.
  EXPECT_EQ(bits(largestBeforeSiScaleUp()), 0x7A83126Eu);
  const float bound = std::bit_cast<float>(0x7A83126Eu);
  const float beyond = std::bit_cast<float>(0x7A83126Fu);
  constexpr float infinity = std::numeric_limits<float>::infinity();
  RunParameters p;
  p.unitSystem = UnitSystem::SI;
  p.wallDensity = bound;
  // The limit applies to the magnitude, so the negative bound must stay finite too.
  p.wallSpecificHeat = -bound;
  p.insulationDensity = beyond;
  p.insulationSpecificHeat = -beyond;
  p.wallThickness = beyond;  // divided: always within the range
  toComputationUnits(p);
  EXPECT_EQ(p.wallDensity, static_cast<float>(1000.0L * bound));
  EXPECT_EQ(p.wallSpecificHeat, static_cast<float>(-1000.0L * bound));
  // The equality above would also hold if both sides were infinite; this rules that out.
  EXPECT_TRUE(std::isfinite(p.wallDensity));
  EXPECT_EQ(p.insulationDensity, infinity);
  EXPECT_EQ(p.insulationSpecificHeat, -infinity);
  EXPECT_EQ(p.wallThickness, static_cast<float>(beyond / 1000.0L));
}

// One density, one thickness and one specific heat stand for the kinds of value that SI would
// scale.
TEST(ToComputationUnits, EnglishChangesNothing) {
  RunParameters p;
  p.unitSystem = UnitSystem::English;
  p.wallDensity = 0.284f;
  p.wallThickness = 0.25f;
  p.insulationSpecificHeat = 0.4f;
  toComputationUnits(p);
  EXPECT_EQ(p.wallDensity, 0.284f);
  EXPECT_EQ(p.wallThickness, 0.25f);
  EXPECT_EQ(p.insulationSpecificHeat, 0.4f);
}

TEST(WallConductivityConsistent, EnglishDividesTwiceWithoutStoringBetween) {
  RunParameters p;
  p.unitSystem = UnitSystem::English;
  p.wallConductivity = 25.0f;
  // 25 / 12 / 3600 is about 5.787E-4.
  EXPECT_EQ(bits(wallConductivityConsistent(p)), 0x3A17B426u);
  p.unitSystem = UnitSystem::SI;
  EXPECT_EQ(bits(wallConductivityConsistent(p)), bits(25.0f));
}

TEST(WallConductivityConsistent, DiffersFromStoringTheQuotientByTwelve) {
  // Storing the quotient by 12 as a float before dividing by 3600 changes the last bit for many inputs.
  RunParameters p;
  p.unitSystem = UnitSystem::English;
  // Counts the inputs for which an extra rounding shows; were it zero, the comparisons below could
  // not tell the two methods apart.
  int differing = 0;
  for (int i = 1; i <= 200; ++i) {
    p.wallConductivity = static_cast<float>(i) * 0.37f;
    const float stored = static_cast<float>(static_cast<long double>(p.wallConductivity) / 12.0L);
    const float twoRoundings = static_cast<float>(static_cast<long double>(stored) / 3600.0L);
    const float expected = static_cast<float>(static_cast<long double>(p.wallConductivity) / 12.0L / 3600.0L);
    EXPECT_EQ(bits(wallConductivityConsistent(p)), bits(expected));
    if (bits(twoRoundings) != bits(expected)) ++differing;
  }
  EXPECT_GT(differing, 0);
}

}  // namespace
}  // namespace analysis
