/*
 * Checks the wall and insulation node layout and the time stepping built on it, using materials
 * whose properties are all 1 so that node counts, time steps and step counts can be worked out by
 * hand. Parameters are set as entered, converted once to computation units, passed to the layout,
 * and for some tests on to the stepping. Other stepping tests write the layout by hand to choose
 * spacing, time step and Biot number freely. Numeric results are compared with worked values or,
 * bit for bit, with a separate reference model, and screen text is compared byte for byte through
 * a test console.
 */
#include "analysis/solver.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tests/reference_model.h"
#include "tests/test_console.h"

namespace analysis {
namespace {

// Comparing bit patterns is stricter than comparing floats: it tells -0.0 from 0.0, and it lets a
// NaN match the same NaN, which == would not.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

const std::string processingLines = "\r\n\r\n Processing...";  // two empty lines, then the line itself

/// The screen bytes of a refusal after an open line: an empty line, then the error after seven blanks.
std::string errorLines(std::string_view text) { return "\r\n\r\n       **Error** " + std::string(text); }

/// Casing and insulation both of density 1, specific heat 1 and conductivity 1, as entered.
RunParameters enteredUnitMaterials(UnitSystem system, float casing, float insulation, bool insulated) {
  RunParameters p;
  p.unitSystem = system;
  p.insulated = insulated ? 1 : 0;
  p.wallDensity = p.wallSpecificHeat = p.wallConductivity = 1.0f;
  p.insulationDensity = p.insulationSpecificHeat = p.insulationConductivity = 1.0f;
  p.wallThickness = casing;
  p.insulationThickness = insulation;
  p.wallInitialTemperature = 20.0f;
  p.gasTemperature = 2000.0f;
  // Each value suits its unit system so that an ordinary casing stays within the Biot limit of
  // 1.0. In SI a 1 mm casing has a spacing of 0.0001 m, so 1000 x 0.0001 / 1 gives 0.1. In English
  // units a 10 in. casing has a spacing of 1 in., and 12 x 1 / 12 gives exactly 1.0.
  p.heatTransferCoefficient = system == UnitSystem::SI ? 1000.0f : 12.0f;
  p.timeDuration = 1.0f;
  return p;
}

/// The same in computation units.
RunParameters unitMaterials(UnitSystem system, float casing, float insulation, bool insulated = true) {
  RunParameters p = enteredUnitMaterials(system, casing, insulation, insulated);
  toComputationUnits(p);
  return p;
}

/// The result of layOutNodes on a fresh, non-terminal console, with the bytes it wrote.
struct LayoutRun {
  PhaseResult<NodeLayout> result;
  std::string output;
};

LayoutRun layOut(const RunParameters& p) {
  // The single line end answers the "Hit ENTER" pause that an insulated run makes once its
  // insulation checks have passed. Runs without that pause leave it unread.
  testing_support::TestConsole console("\n");
  auto result = layOutNodes(console.console(), p, unitLabelsFor(p.unitSystem));
  return {result, console.output()};
}

TEST(DecideNodeLayout, InsulationNodeCountsOfTheWorkedExamples) {
  struct Case {
    const char* name;
    UnitSystem system;
    float casing;
    float insulation;
    std::int32_t count;
    LayoutOutcome outcome;
  };
  const Case cases[] = {
      {"0.3 mm", UnitSystem::SI, 1.0f, 0.3f, 3, LayoutOutcome::passed},
      {"0.29 mm", UnitSystem::SI, 1.0f, 0.29f, 2, LayoutOutcome::insulationTooThin},
      {"50 mm", UnitSystem::SI, 1.0f, 50.0f, 500, LayoutOutcome::passed},
      {"50.1 mm", UnitSystem::SI, 1.0f, 50.1f, 501, LayoutOutcome::insulationTooThick},
      {"200 mm on 3 mm", UnitSystem::SI, 3.0f, 200.0f, 666, LayoutOutcome::insulationTooThick},
      {"6 in. on 0.1 in.", UnitSystem::English, 0.1f, 6.0f, 600, LayoutOutcome::insulationTooThick},
      {"zero insulation thickness", UnitSystem::SI, 1.0f, 0.0f, 0, LayoutOutcome::insulationTooThin},
  };
  for (const auto& [name, system, casing, insulation, count, outcome] : cases) {
    SCOPED_TRACE(name);
    const LayoutDecision decision = decideNodeLayout(unitMaterials(system, casing, insulation));
    // The count is checked for failing cases too, since the layout keeps what was computed up to
    // the failing check.
    EXPECT_EQ(decision.layout.insulationNodeCount, count);
    EXPECT_EQ(decision.outcome, outcome);
  }
  // At 50 mm only the allowance lifts the quotient to 500.
  const RunParameters p = unitMaterials(UnitSystem::SI, 1.0f, 50.0f);
  // The division is done in long double because a float quotient could round to 500 and hide the
  // shortfall. The bit pattern on the next line pins the allowance itself, as a changed value
  // could shift counts at such whole-number boundaries.
  EXPECT_LT(static_cast<long double>(p.insulationThickness) / decideNodeLayout(p).layout.insulationNodeSpacing, 500.0L);
  EXPECT_EQ(bits(insulationAllowance), 0x322BCC77u);
}

// Converting a floating-point value outside the target range to an integer is undefined in C++, so
// the count has to be limited before it is converted. The outcome must still fall on the right
// side: a huge quotient is too thick, a hugely negative one too thin.
TEST(DecideNodeLayout, CountQuotientsBeyondTheIntegerRangeSaturate) {
  // A casing of 1E-9 mm gives an insulation spacing of 1E-13 m; 1 m of insulation spans 1E13 of them.
  EXPECT_EQ(decideNodeLayout(unitMaterials(UnitSystem::SI, 1.0E-9f, 1000.0f)).outcome,
            LayoutOutcome::insulationTooThick);
  // Here -1.0E6 mm is -1000 m, and over a spacing of 1E-13 m that is -1E16, far below the smallest
  // 32-bit integer.
  EXPECT_EQ(decideNodeLayout(unitMaterials(UnitSystem::SI, 1.0E-9f, -1.0E6f)).outcome,
            LayoutOutcome::insulationTooThin);
}

TEST(DecideNodeLayout, EnglishBiotNumberIsDividedByTwelveAfterItIsStored) {
  // Casing 10 in. gives a spacing of exactly 1.0 in.
  RunParameters p = unitMaterials(UnitSystem::English, 10.0f, 0.0f, false);
  p.heatTransferCoefficient = 12.0f;
  LayoutDecision decision = decideNodeLayout(p);
  EXPECT_EQ(decision.layout.wallNodeSpacing, 1.0f);
  // A Biot number of exactly 1.0 passes, because the check refuses only values above it.
  EXPECT_EQ(decision.layout.biotNumber, 1.0f);
  EXPECT_EQ(decision.outcome, LayoutOutcome::passed);
  EXPECT_EQ(decision.layout.timeStep, 21600.0f);

  p.heatTransferCoefficient = 12.5f;
  decision = decideNodeLayout(p);
  // 12.5 / 12 is 1.041667, and the tolerance is half a unit in the fourth decimal. This small
  // excess over 1.0 is enough for a refusal.
  EXPECT_NEAR(decision.layout.biotNumber, 1.0417f, 5.0E-5f);
  EXPECT_EQ(decision.outcome, LayoutOutcome::refusedAfterProcessing);
  EXPECT_EQ(decision.errorText, "Reduce the value of material thickness");
}

// Only a thickness of zero is refused, as it would give a zero divisor. A negative one gives a
// negative spacing and so a negative Biot number, which lies below the upper limit of 1.0 and
// therefore passes.
TEST(DecideNodeLayout, NegativeCasingThicknessPassesWithANegativeBiotNumber) {
  const LayoutDecision decision = decideNodeLayout(unitMaterials(UnitSystem::SI, -1.0f, 0.0f, false));
  EXPECT_EQ(decision.outcome, LayoutOutcome::passed);
  EXPECT_LT(decision.layout.biotNumber, 0.0f);
}

TEST(LayOutNodes, MessagesOfEachCheck) {
  const std::string rule = std::string(46, '-');
  struct Case {
    const char* name;
    RunParameters parameters;
    std::string output;
    std::optional<RunEnding> ending;  // none: the layout is handed on
  };
  // All insulation properties are zero here, values an insulated run would refuse. With the
  // insulated flag at 0 they must not be looked at, so the run goes straight to the processing
  // line.
  RunParameters bareWithZeroInsulation = unitMaterials(UnitSystem::SI, 1.0f, 0.0f, false);
  bareWithZeroInsulation.insulationDensity = bareWithZeroInsulation.insulationSpecificHeat = 0.0f;
  bareWithZeroInsulation.insulationConductivity = 0.0f;
  RunParameters englishBiot = unitMaterials(UnitSystem::English, 10.0f, 0.0f, false);
  englishBiot.heatTransferCoefficient = 12.5f;
  // The thickness limit shown is 499 spacings: 499 x 0.1 mm is 49.90 mm and 499 x 0.01 in. is 4.99
  // in. For the 3 mm casing it would be 499 x 0.3 mm, or 149.70, which does not fit the
  // five-column field and is shown as asterisks. The idealized thickness is the node count times
  // the spacing, so 3 nodes of 0.1 mm show as .30.
  const Case cases[] = {
      {"0.3 mm passes", unitMaterials(UnitSystem::SI, 1.0f, 0.3f),
       "\r\n" + rule + "\r\n Idealized insulation thickness=   .30 mm.          " +
           "\r\n Hit ENTER to continue...\r\n" + processingLines,
       std::nullopt},
      {"50 mm passes", unitMaterials(UnitSystem::SI, 1.0f, 50.0f),
       "\r\n" + rule + "\r\n Idealized insulation thickness= 50.00 mm.          " +
           "\r\n Hit ENTER to continue...\r\n" + processingLines,
       std::nullopt},
      {"0.29 mm too thin", unitMaterials(UnitSystem::SI, 1.0f, 0.29f),
       "\r\n\r\n *** Failed -- Increase insulation thickness ***", RunEnding::closingRuleStop},
      {"50.1 mm too thick", unitMaterials(UnitSystem::SI, 1.0f, 50.1f),
       "\r\n\r\n *** Insulation thickness must be less than 49.90 mm. ***", RunEnding::exitAfterPause},
      {"666 nodes", unitMaterials(UnitSystem::SI, 3.0f, 200.0f),
       "\r\n\r\n *** Insulation thickness must be less than ***** mm. ***", RunEnding::exitAfterPause},
      {"English 600 nodes", unitMaterials(UnitSystem::English, 0.1f, 6.0f),
       "\r\n\r\n *** Insulation thickness must be less than  4.99 in. ***", RunEnding::exitAfterPause},
      {"no insulation, zero insulation values", bareWithZeroInsulation, processingLines, std::nullopt},
      {"English Biot number 12.5 / 12", englishBiot,
       processingLines + errorLines("Reduce the value of material thickness"), RunEnding::exitAfterPause},
  };
  for (const auto& [name, parameters, output, ending] : cases) {
    SCOPED_TRACE(name);
    const LayoutRun run = layOut(parameters);
    EXPECT_EQ(run.output, output);
    // An empty ending means that the variant must hold the layout. Otherwise the ASSERT stops the
    // test before std::get could throw on the wrong alternative.
    if (ending) {
      ASSERT_TRUE(std::holds_alternative<RunEnding>(run.result));
      EXPECT_EQ(std::get<RunEnding>(run.result), *ending);
    } else {
      EXPECT_TRUE(std::holds_alternative<NodeLayout>(run.result));
    }
  }
}

TEST(LayOutNodes, RefusesValuesItCannotDivideBy) {
  struct Case {
    const char* name;
    bool insulated;
    // A pointer to member lets each row name the one field to spoil, so the same loop body serves
    // every property.
    float RunParameters::*value;
    float asEntered;
    std::string_view text;
    // The unit system stands last with a default so that rows can leave it out. Only the row whose
    // conductivity becomes zero through conversion needs English units.
    UnitSystem system = UnitSystem::SI;
  };
  const Case cases[] = {
      {"casing conductivity", false, &RunParameters::wallConductivity, 0.0f,
       "Casing thermal conductivity must be greater than zero"},
      {"casing density", false, &RunParameters::wallDensity, 0.0f, "Casing mass density must be greater than zero"},
      {"casing specific heat", false, &RunParameters::wallSpecificHeat, 0.0f,
       "Casing specific heat must be greater than zero"},
      {"casing thickness", false, &RunParameters::wallThickness, 0.0f,
       "Casing material thickness must be greater than zero"},
      // 1000 x the largest float over 1000 (3.4028234E+35) is the largest float; the next value up overflows.
      {"casing density beyond the SI range", false, &RunParameters::wallDensity, 1.0E36f,
       "Casing mass density magnitude must be at most 3.40282E+35"},
      {"casing density just beyond the SI range", false, &RunParameters::wallDensity, -3.4028238E35f,
       "Casing mass density magnitude must be at most 3.40282E+35"},
      {"casing specific heat beyond the SI range", false, &RunParameters::wallSpecificHeat, 3.4028238E35f,
       "Casing specific heat magnitude must be at most 3.40282E+35"},
      {"casing conductivity entered nonzero, zero in time-step units", false, &RunParameters::wallConductivity,
       1.0E-41f, "Casing thermal conductivity is too small for computation units", UnitSystem::English},
      {"insulated casing conductivity", true, &RunParameters::wallConductivity, 0.0f,
       "Casing thermal conductivity must be greater than zero"},
      {"insulated casing density", true, &RunParameters::wallDensity, 0.0f,
       "Casing mass density must be greater than zero"},
      {"insulated casing thickness", true, &RunParameters::wallThickness, 0.0f,
       "Casing material thickness must be greater than zero"},
      {"insulation density", true, &RunParameters::insulationDensity, 0.0f,
       "Insulation mass density must be greater than zero"},
      {"insulation specific heat", true, &RunParameters::insulationSpecificHeat, 0.0f,
       "Insulation specific heat must be greater than zero"},
      {"insulation conductivity", true, &RunParameters::insulationConductivity, 0.0f,
       "Insulation thermal conductivity must be greater than zero"},
      {"insulation specific heat beyond the SI range", true, &RunParameters::insulationSpecificHeat, 1.0E36f,
       "Insulation specific heat magnitude must be at most 3.40282E+35"},
      {"insulation density beyond the SI range", true, &RunParameters::insulationDensity, -1.0E36f,
       "Insulation mass density magnitude must be at most 3.40282E+35"},
      {"diffusivities of opposite sign", true, &RunParameters::insulationConductivity, -1.0f,
       "Insulation thermal diffusivity must have the casing's sign"},
  };
  for (const auto& [name, insulated, value, asEntered, text, system] : cases) {
    SCOPED_TRACE(name);
    RunParameters p = enteredUnitMaterials(system, 1.0f, 0.3f, insulated);
    // The faulty value has to be set before the conversion, because several rows depend on what
    // the conversion does to it: 1.0E36 times 1000 exceeds the largest float, and 1.0E-41 shrinks
    // to zero.
    p.*value = asEntered;
    toComputationUnits(p);
    // Dropping the first two characters removes one line end. A bare run has the processing line
    // still open and needs one line end to close it before the empty line, while an insulated run
    // has written nothing yet.
    const LayoutRun run = layOut(p);
    // An insulated run refuses before its insulation checks, so nothing precedes the error lines.
    EXPECT_EQ(run.output, insulated ? errorLines(text).substr(2) : processingLines + errorLines(text));
    ASSERT_TRUE(std::holds_alternative<RunEnding>(run.result));
    EXPECT_EQ(std::get<RunEnding>(run.result), RunEnding::exitAfterPause);
  }
}

TEST(LayOutNodes, OfSeveralFaultyValuesTheFirstCheckedIsTheOneRefused) {
  using Fault = std::pair<float RunParameters::*, float>;  // a value as entered
  struct Case {
    const char* name;
    bool insulated;
    // The names give the position in the table, not the order of the checks. In each row below it
    // is the second fault that has to be reported, so a report of the first one shows that the
    // check order has changed.
    Fault first;
    Fault second;
    std::string_view text;
  };
  const Case cases[] = {
      {"the casing's heat capacity before the insulation's", true, {&RunParameters::insulationDensity, 0.0f},
       {&RunParameters::wallSpecificHeat, 0.0f}, "Casing specific heat must be greater than zero"},
      {"a zero before a conversion overflow of the same layer", true, {&RunParameters::wallSpecificHeat, 1.0E36f},
       {&RunParameters::wallDensity, 0.0f}, "Casing mass density must be greater than zero"},
      {"heat capacities before conductivities", true, {&RunParameters::wallConductivity, 0.0f},
       {&RunParameters::insulationSpecificHeat, 0.0f}, "Insulation specific heat must be greater than zero"},
      {"the diffusivities' signs before the casing thickness", true, {&RunParameters::wallThickness, 0.0f},
       {&RunParameters::insulationConductivity, -1.0f}, "Insulation thermal diffusivity must have the casing's sign"},
      // Without insulation the time step's own order holds: its overflows come before its zeros.
      {"bare casing: a conversion overflow before a zero", false, {&RunParameters::wallDensity, 0.0f},
       {&RunParameters::wallSpecificHeat, 1.0E36f}, "Casing specific heat magnitude must be at most 3.40282E+35"},
      {"bare casing: the Biot number before a zero specific heat", false, {&RunParameters::wallSpecificHeat, 0.0f},
       {&RunParameters::heatTransferCoefficient, 1.0E30f}, "Reduce the value of material thickness"},
  };
  for (const auto& [name, insulated, first, second, text] : cases) {
    SCOPED_TRACE(name);
    RunParameters p = enteredUnitMaterials(UnitSystem::SI, 1.0f, 0.3f, insulated);
    // Both faults are in place before the conversion, so the overflow rows meet the layout checks
    // with a value that has already overflowed.
    p.*first.first = first.second;
    p.*second.first = second.second;
    toComputationUnits(p);
    const LayoutRun run = layOut(p);
    EXPECT_EQ(run.output, insulated ? errorLines(text).substr(2) : processingLines + errorLines(text));
    ASSERT_TRUE(std::holds_alternative<RunEnding>(run.result));
    EXPECT_EQ(std::get<RunEnding>(run.result), RunEnding::exitAfterPause);
  }
}

// The fast mean must match the reference model for every kind of input: signed zeros, subnormals,
// infinities and sums beyond the float range. The mean of two largest floats, for example, is that
// same float, although their sum does not fit in a float.
TEST(NodeMean, EqualsTheExtendedPrecisionMeanBitForBit) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float extremes[] = {0.0f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            -1.0E-45f,
                            1.1754942E-38f,
                            std::numeric_limits<float>::min(),
                            -std::numeric_limits<float>::min(),
                            1.0f,
                            std::nextafter(1.0f, 2.0f),
                            -1.0f,
                            3.0f,
                            1.0E-30f,
                            7.0E-10f,
                            -2.5E-13f,
                            6.0E7f,
                            16777215.0f,
                            -16777217.0f,
                            1.0E30f,
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            inf,
                            -inf};
  auto check = [](float a, float b) {
    const float fast = nodeMean(a, b);
    const float literal = reference::mean(a, b);
    // When the reference gives NaN, as for infinity and minus infinity, it is enough that the fast
    // result is NaN too. The sign and payload bits of a NaN are not part of the requirement.
    if (std::isnan(literal)) {
      EXPECT_TRUE(std::isnan(fast)) << a << " " << b;
    } else {
      EXPECT_EQ(bits(fast), bits(literal)) << std::hexfloat << a << " " << b;
    }
  };
  // Each ordered pair is tried, including a value with itself, so the order of the arguments is
  // covered as well.
  for (float a : extremes) {
    for (float b : extremes) check(a, b);
  }
  // The fixed seed makes a failing pair come up again on the next run with the same standard
  // library.
  std::mt19937 generator(20240601);
  std::uniform_int_distribution<std::uint32_t> anyBits;
  std::uniform_int_distribution<int> exponentGap(0, 60);
  for (int i = 0; i < 1000000; ++i) {
    // Raw random bits reach every float class, NaN and infinity included. Two such values usually
    // differ widely in exponent, though, so the smaller one rarely affects the result, which is
    // why a second check per pass uses a related pair.
    const float a = std::bit_cast<float>(anyBits(generator));
    check(a, std::bit_cast<float>(anyBits(generator)));
    // A second value 0 to 60 binary places smaller, where its low bits may or may not reach the float result.
    const float unitMagnitude = std::bit_cast<float>((anyBits(generator) & 0x807FFFFFu) | 0x3F800000u);
    // The unit magnitude keeps random sign and fraction bits under the exponent of 1, so its size
    // is from 1 to just under 2. Scaling places it the chosen number of binary places below a:
    // with a = 8 and a gap of 3, the second value has a size from 1 to just under 2.
    check(a, unitMagnitude * std::ldexp(std::fabs(a), -exponentGap(generator)));
  }
}

/// A run prepared for the stepping: computation units, a layout written out by hand, fixed storage.
struct Stepping {
  RunParameters parameters;
  NodeLayout layout;
  // The history holds 13 columns of 10000 floats, about 520 kB, so it is kept on the heap rather
  // than in the test's stack frame.
  std::unique_ptr<TemperatureHistory> history = std::make_unique<TemperatureHistory>();
  std::unique_ptr<InsulationProfile> insulation = std::make_unique<InsulationProfile>();

  /// Spacing 1, density, specific heat and conductivity 1, so a duration spans twice its value in steps.
  explicit Stepping(float timeDuration, float timeStep = 1.0f, float biotNumber = 0.3f, std::int32_t nodes = 0) {
    parameters.wallDensity = parameters.wallSpecificHeat = parameters.wallConductivity = 1.0f;
    parameters.wallInitialTemperature = 20.0f;
    parameters.gasTemperature = 2000.0f;
    parameters.timeDuration = timeDuration;
    parameters.insulated = nodes > 0 ? 1 : 0;
    layout.wallNodeSpacing = 1.0f;
    layout.biotNumber = biotNumber;
    layout.timeStep = timeStep;
    layout.insulationNodeCount = nodes;
    // NaN marks the rows that the stepping has not written, which lets a test find where a run
    // stopped. Zero would not do, since row 1 has an elapsed time of 0. The gas-side column is not
    // marked and keeps its zeros.
    const float unwritten = std::numeric_limits<float>::quiet_NaN();
    history->elapsedTime.fill(unwritten);
    for (auto& column : history->temperature) column.fill(unwritten);
  }
  SteppingResult run() { return fillTemperatureHistory(parameters, layout, *history, *insulation); }
  // Rows count from 1 as in the solver's messages and results, while the arrays count from 0. Row
  // 0 must not be asked for.
  float elapsed(int row) const { return history->elapsedTime[row - 1]; }
  float node(int j, int row) const { return history->temperature[j][row - 1]; }
};

TEST(FillTemperatureHistory, RunningSumOfTheTimeStepDecidesTheLastRow) {
  Stepping s(1.0f, 0.01f);
  s.layout.wallNodeSpacing = 0.1f;  // 200 steps for the duration
  const SteppingResult result = s.run();
  EXPECT_EQ(result.outcome, StepOutcome::normalTermination);
  // Adding 0.01 in single precision a hundred times gives 0.99999934 in row 101, just short of the
  // duration, so one more step is taken. Computing the time as step count times 0.01 would end the
  // run a row earlier.
  EXPECT_EQ(result.lastRow, 102.0f);
  EXPECT_EQ(s.elapsed(101), 0.99999934f);
  EXPECT_EQ(s.elapsed(102), 1.0099994f);
  EXPECT_TRUE(std::isnan(s.elapsed(103)));
}

TEST(FillTemperatureHistory, StopChecks) {
  struct Case {
    const char* name;
    float duration;
    StepOutcome outcome;
    float lastRow;    // 0 when the duration is not reached
    int lastWritten;  // the rows after it stay unwritten
  };
  // The step count is twice the duration and must be at least 11: 5.495 gives 10.99 and fails, 5.5
  // gives 11 and passes. Both reach the duration in row 7, at time 6, so only the count separates
  // them. Row 1 is not tested against the duration, so even a zero or negative one ends in row 2.
  // Row 9990 is the last one filled, at time 9989, which 9989.5 just misses.
  const Case cases[] = {
      {"zero duration", 0.0f, StepOutcome::unsatisfactoryBoundaryConditions, 2.0f, 2},
      {"negative duration", -3.0f, StepOutcome::unsatisfactoryBoundaryConditions, 2.0f, 2},
      {"10.99 steps, duration reached", 5.495f, StepOutcome::unsatisfactoryBoundaryConditions, 7.0f, 7},
      {"11 steps", 5.5f, StepOutcome::normalTermination, 7.0f, 7},
      {"reached in row 9990", 9989.0f, StepOutcome::normalTermination, 9990.0f, 9990},
      {"beyond row 9990", 9989.5f, StepOutcome::incompleteTermination, 0.0f, 9990},
  };
  for (const auto& [name, duration, outcome, lastRow, lastWritten] : cases) {
    SCOPED_TRACE(name);
    Stepping s(duration);
    const SteppingResult result = s.run();
    EXPECT_EQ(result.outcome, outcome);
    EXPECT_EQ(result.lastRow, lastRow);
    EXPECT_EQ(s.elapsed(lastWritten), static_cast<float>(lastWritten - 1));
    EXPECT_TRUE(std::isnan(s.elapsed(lastWritten + 1)));
    // The last node column is checked as well as the time, so a temperature written beyond the
    // stopping row would show up.
    EXPECT_TRUE(std::isnan(s.node(10, lastWritten + 1)));
  }
}

TEST(FillTemperatureHistory, StepCountsBeyondTheIntegerRangeSaturate) {
  // A casing of 1E-9 mm: a duration of 1 s spans 2E20 steps, -1E30 s far fewer than none.
  for (const auto& [duration, outcome] : {std::pair{1.0f, StepOutcome::incompleteTermination},
                                          std::pair{-1.0E30f, StepOutcome::unsatisfactoryBoundaryConditions}}) {
    SCOPED_TRACE(duration);
    // The spacing is 1E-13 m and the diffusivity 1E-6, so one second spans 2 x 1E-6 / 1E-26 = 2E20
    // steps, far beyond any 32-bit count. The rows run out long before one second is reached,
    // whereas a negative duration is reached at once with too few steps.
    RunParameters p = unitMaterials(UnitSystem::SI, 1.0E-9f, 0.0f, false);
    p.timeDuration = duration;
    const LayoutDecision decision = decideNodeLayout(p);
    ASSERT_EQ(decision.outcome, LayoutOutcome::passed);
    auto history = std::make_unique<TemperatureHistory>();
    auto insulation = std::make_unique<InsulationProfile>();
    EXPECT_EQ(fillTemperatureHistory(p, decision.layout, *history, *insulation).outcome, outcome);
  }
}

// At a Biot number of 1 the gas-side node takes the gas temperature, and at 0 it takes the wall's,
// so no heat enters. Exact comparison is justified because the mean of two equal floats is that
// float, without rounding. A duration of 50 with a time step of 1 ends in row 51.
TEST(FillTemperatureHistory, BiotNumberOneFixesTheGasSideNodeAndZeroTheWholeWall) {
  for (std::int32_t nodes : {0, 3}) {
    SCOPED_TRACE(nodes);
    Stepping heated(50.0f, 1.0f, 1.0f, nodes);
    Stepping unheated(50.0f, 1.0f, 0.0f, nodes);
    heated.run();
    unheated.run();
    for (int row = 1; row <= 51; ++row) {
      EXPECT_EQ(heated.history->gasSideNode[row - 1], 2000.0f) << row;
      EXPECT_EQ(unheated.history->gasSideNode[row - 1], 20.0f) << row;
      for (int j = 0; j < wallNodeCount; ++j) EXPECT_EQ(unheated.node(j, row), 20.0f) << row << " T" << j;
    }
    for (int i = 0; i < nodes; ++i) EXPECT_EQ(unheated.insulation->previous[i], 20.0f);
  }
}

TEST(FillTemperatureHistory, HeatReachesOneNodeFurtherEachRow) {
  struct Case {
    std::int32_t insulationNodes;
    int firstChangeOfT0;  // Tj first changes j rows later
  };
  // Without insulation T0 changes in row 2. Three insulation nodes delay it by two rows, not
  // three, because insulation node 1 already starts at a heated value in row 1: node 2 follows in
  // row 2, node 3 in row 3 and T0 in row 4.
  for (const auto& [insulationNodes, firstChangeOfT0] : {Case{0, 2}, Case{3, 4}}) {
    SCOPED_TRACE(insulationNodes);
    Stepping s(30.0f, 1.0f, 0.3f, insulationNodes);
    s.run();
    for (int j = 0; j < wallNodeCount; ++j) {
      // Zero means that no change was found. It never equals an expected row, so a node that stays
      // cold fails the test. Even T10 is due by row 14, well within the 31 rows.
      int firstChange = 0;
      for (int row = 2; row <= 31 && firstChange == 0; ++row) {
        if (s.node(j, row) != 20.0f) firstChange = row;
      }
      EXPECT_EQ(firstChange, firstChangeOfT0 + j) << "T" << j;
    }
  }
}

TEST(FillTemperatureHistory, InsulationNodesChangeFromTheMiddleFirst) {
  // Insulation node 1 starts at the mean of the gas-side node and the initial temperature, so it
  // is compared with that value rather than with 20.
  const float initial[] = {reference::mean(reference::gasSideNode(20.0f, 0.3f, 2000.0f), 20.0f), 20.0f, 20.0f};  // row 1
  struct Case {
    int lastRow;
    bool changed[3];  // insulation nodes 1 to 3 differ from their row-1 values
  };
  for (const auto& [lastRow, changed] : {Case{2, {false, true, false}}, Case{3, {true, true, true}}}) {
    SCOPED_TRACE(lastRow);
    // With a time step of 1, a duration of lastRow - 1 stops the run in exactly that row. Such
    // short runs count as unsatisfactory, which does not matter here because the rows are filled
    // all the same.
    Stepping s(static_cast<float>(lastRow - 1), 1.0f, 0.3f, 3);
    s.run();
    // After the run, the previous profile holds the values of the last row computed, so the test
    // depends on the stepping handing new values over before it stops.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.insulation->previous[i] != initial[i], changed[i]) << "node " << i + 1;
  }
}

/// The history the scheme gives the prepared run, row 1 first.
std::vector<reference::SchemeRow> schemeHistory(const Stepping& s, int rows) {
  return reference::schemeHistory({s.parameters.wallInitialTemperature, s.parameters.gasTemperature,
                                   s.layout.biotNumber, s.layout.timeStep, s.layout.insulationNodeCount},
                                  rows);
}

TEST(FillTemperatureHistory, EveryRowFollowsTheSchemeBitForBit) {
  // The counts cover no insulation, the smallest allowed, a size between and the full array
  // capacity, where an index slip at the last node would show.
  for (std::int32_t nodes : {0, 3, 7, 500}) {
    SCOPED_TRACE(nodes);
    Stepping s(299.0f, 1.0f, 0.3f, nodes);
    EXPECT_EQ(s.run().lastRow, 300.0f);
    const auto expected = schemeHistory(s, 300);
    for (int row = 1; row <= 300; ++row) {
      for (int j = 0; j < wallNodeCount; ++j)
        ASSERT_EQ(bits(s.node(j, row)), bits(expected[row - 1].t[j])) << row << " T" << j;
      ASSERT_EQ(bits(s.history->gasSideNode[row - 1]), bits(expected[row - 1].gasSide)) << row;
      ASSERT_EQ(bits(s.elapsed(row)), bits(expected[row - 1].time)) << row;
    }
  }
}

TEST(FillTemperatureHistory, InsulationValuesDoNotMatterWithoutInsulation) {
  RunParameters first = unitMaterials(UnitSystem::SI, 1.0f, 0.3f, false);
  RunParameters second = first;
  second.insulationDensity = 0.0f;
  second.insulationSpecificHeat = -5.0f;
  second.insulationConductivity = 1.0E30f;
  second.insulationThickness = 9.0f;
  std::unique_ptr<TemperatureHistory> histories[] = {std::make_unique<TemperatureHistory>(),
                                                     std::make_unique<TemperatureHistory>()};
  auto insulation = std::make_unique<InsulationProfile>();
  const RunParameters* runs[] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    const LayoutDecision decision = decideNodeLayout(*runs[i]);
    ASSERT_EQ(decision.outcome, LayoutOutcome::passed);
    fillTemperatureHistory(*runs[i], decision.layout, *histories[i], *insulation);
  }
  // Comparing raw memory works because the structure consists of float arrays only and starts
  // zeroed, so rows after the end of the run match too. Both runs share one insulation profile,
  // which neither may touch.
  EXPECT_EQ(std::memcmp(histories[0].get(), histories[1].get(), sizeof(TemperatureHistory)), 0);
  for (float value : insulation->previous) EXPECT_EQ(value, 0.0f);  // never set up
}

TEST(StepTemperatures, StopMessagesFollowTheProcessingLineAndEndWithTheClosingRule) {
  // SI, 1 mm casing of unit materials: a time step of 0.005 s and 200 steps per second of duration.
  const std::string indent(8, ' ');
  struct Case {
    float duration;
    std::optional<RunEnding> ending;  // none: the row in which the duration is reached is handed on
    std::string message;
  };
  // The shortest duration gives 0.01 / 0.005 = 2 steps, fewer than 11. The longest needs 20000
  // steps, more than the 9990 rows allow. One second needs 200 and ends normally without a
  // message.
  const Case cases[] = {
      {0.01f, RunEnding::closingRuleStop,
       "\r\n" + indent + "** Unsatisfactory boundary conditions **\r\n" + indent +
           "Specify longer time duration or reduced casing thickness"},
      {100.0f, RunEnding::closingRuleStop,
       "\r\n" + indent + "** Incomplete termination **\r\n" + indent +
           "Specify shorter time duration or greater casing thickness\r\n" + indent +
           "See KILVARNO.TXT file: \"Longer Duration Analysis\""},
      {1.0f, std::nullopt, ""},
  };
  for (const auto& [duration, ending, message] : cases) {
    SCOPED_TRACE(duration);
    RunParameters p = unitMaterials(UnitSystem::SI, 1.0f, 0.0f, false);
    p.timeDuration = duration;
    testing_support::TestConsole console;
    const auto layout = layOutNodes(console.console(), p, unitLabelsFor(p.unitSystem));
    ASSERT_TRUE(std::holds_alternative<NodeLayout>(layout));
    auto history = std::make_unique<TemperatureHistory>();
    auto insulation = std::make_unique<InsulationProfile>();
    const PhaseResult<float> answer =
        stepTemperatures(console.console(), p, std::get<NodeLayout>(layout), *history, *insulation);
    // Layout and stepping write to the same console, so the expected text starts with the
    // processing line. The closing rule is not in it, because the stepping only returns the ending
    // that calls for it.
    EXPECT_EQ(console.output(), processingLines + message);
    if (ending) {
      ASSERT_TRUE(std::holds_alternative<RunEnding>(answer));
      EXPECT_EQ(std::get<RunEnding>(answer), *ending);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<float>(answer));
    // The row handed on is the first whose elapsed time reaches the duration.
    const auto row = static_cast<std::size_t>(std::get<float>(answer));
    // This has to come before the reads below: with an unsigned row of 1 or 0, row - 2 would wrap
    // to a huge index.
    ASSERT_GE(row, 2u);
    EXPECT_GE(history->elapsedTime[row - 1], duration);
    EXPECT_LT(history->elapsedTime[row - 2], duration);
  }
}

}  // namespace
}  // namespace analysis
