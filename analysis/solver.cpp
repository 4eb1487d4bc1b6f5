#include "analysis/solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "analysis/section_rule.h"
#include "lineio/console.h"
#include "lineio/editing.h"
#include "lineio/line_layout.h"
#include "lineio/pause.h"

namespace analysis {
namespace {

using Extended = long double;

constexpr std::int32_t unsatisfactoryStepCount = 10;  // a duration of this many steps or fewer is refused

// Error texts of the refusals; each names the value and what is wrong with it, and fits an 80-column screen.
constexpr std::string_view casingDensityZero = "Casing mass density must be greater than zero";
constexpr std::string_view casingSpecificHeatZero = "Casing specific heat must be greater than zero";
constexpr std::string_view casingConductivityZero = "Casing thermal conductivity must be greater than zero";
constexpr std::string_view casingConductivityTooSmall = "Casing thermal conductivity is too small for computation units";
constexpr std::string_view casingThicknessZero = "Casing material thickness must be greater than zero";
constexpr std::string_view insulationDensityZero = "Insulation mass density must be greater than zero";
constexpr std::string_view insulationSpecificHeatZero = "Insulation specific heat must be greater than zero";
constexpr std::string_view insulationConductivityZero = "Insulation thermal conductivity must be greater than zero";
constexpr std::string_view casingDiffusivityRange = "Casing thermal diffusivity must be nonzero and finite";
constexpr std::string_view insulationDiffusivityRange = "Insulation thermal diffusivity must be nonzero and finite";
constexpr std::string_view diffusivitySigns = "Insulation thermal diffusivity must have the casing's sign";
constexpr std::string_view insulationSpacingRange = "Insulation node spacing must be nonzero and finite";
constexpr std::string_view biotNumberRange = "Cell Biot number must be finite";
constexpr std::string_view timeStepRange = "Time step must be finite";
constexpr std::string_view biotNumberTooLarge = "Reduce the value of material thickness";

/// The refusals of an SI conversion beyond single precision, naming the largest magnitude the conversion allows.
struct ConversionLimitTexts {
  std::string casingDensity;
  std::string casingSpecificHeat;
  std::string insulationDensity;
  std::string insulationSpecificHeat;
};

const ConversionLimitTexts& conversionLimitTexts() {
  static const ConversionLimitTexts texts = [] {
    const std::string limit = " magnitude must be at most " + lineio::editExponentForm(largestBeforeSiScaleUp(), 6);
    return ConversionLimitTexts{"Casing mass density" + limit, "Casing specific heat" + limit,
                                "Insulation mass density" + limit, "Insulation specific heat" + limit};
  }();
  return texts;
}

/// One refusal condition with its error text.
struct ValueCheck {
  bool failed;
  std::string_view text;
};

/// The text of the first failed check, if any.
std::optional<std::string_view> firstFailed(std::initializer_list<ValueCheck> checks) {
  for (const auto& [failed, text] : checks) {
    if (failed) return text;
  }
  return std::nullopt;
}

/// Whether a computed value came out zero or infinite (it is never NaN here).
bool outOfRange(float value) { return value == 0.0f || std::isinf(value); }

/// A quotient truncated toward zero to a 32-bit integer, saturating beyond the range (NaN counts as below it).
std::int32_t truncatedToInt32(Extended quotient) {
  constexpr Extended aboveRange = 2147483648.0L;   // 2^31
  constexpr Extended belowRange = -2147483649.0L;  // -2^31 - 1
  if (quotient >= aboveRange) return std::numeric_limits<std::int32_t>::max();
  if (!(quotient > belowRange)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(quotient);
}

/// Conductivity / density / specific heat, two divisions in extended precision.
float diffusivityOf(float conductivity, float density, float specificHeat) {
  return static_cast<float>(static_cast<Extended>(conductivity) / density / specificHeat);
}

/// The diffusivities of the two layers and the insulation node spacing that follows from them; each is
/// computed only once the layer checks before it have passed.
float casingDiffusivity(const RunParameters& p) {
  return diffusivityOf(p.wallConductivity, p.wallDensity, p.wallSpecificHeat);
}
float insulationDiffusivity(const RunParameters& p) {
  return diffusivityOf(p.insulationConductivity, p.insulationDensity, p.insulationSpecificHeat);
}
float insulationNodeSpacingOf(const RunParameters& p, float wallNodeSpacing) {
  const Extended ratio = static_cast<Extended>(insulationDiffusivity(p)) / casingDiffusivity(p);
  return static_cast<float>(std::sqrt(ratio) * wallNodeSpacing);
}

/// One refusal of an insulated run's layers: whether the run's values fail it, and its error text.
struct LayerCheck {
  bool (*failed)(const RunParameters& p, float wallNodeSpacing);
  std::string_view text;
};

template <float RunParameters::*value>
bool isZero(const RunParameters& p, float) {
  return p.*value == 0.0f;
}
/// An infinite value here is an SI conversion beyond single precision.
template <float RunParameters::*value>
bool isInfinite(const RunParameters& p, float) {
  return std::isinf(p.*value);
}
bool casingDiffusivityUnusable(const RunParameters& p, float) { return outOfRange(casingDiffusivity(p)); }
bool insulationDiffusivityUnusable(const RunParameters& p, float) { return outOfRange(insulationDiffusivity(p)); }
bool diffusivitySignsDiffer(const RunParameters& p, float) {
  return (casingDiffusivity(p) < 0.0f) != (insulationDiffusivity(p) < 0.0f);
}
bool wallSpacingZero(const RunParameters&, float wallNodeSpacing) { return wallNodeSpacing == 0.0f; }
bool insulationSpacingUnusable(const RunParameters& p, float wallNodeSpacing) {
  return outOfRange(insulationNodeSpacingOf(p, wallNodeSpacing));
}

/// The layer checks of an insulated run, made before its node count in this order. Only the first that fails
/// is shown, so the order decides which message a run with several faulty values gives; and each check may
/// divide by, or take the root of, only what the checks above it have let through.
const std::array<LayerCheck, 15>& insulatedLayerChecks() {
  static const std::array<LayerCheck, 15> checks = [] {
    const ConversionLimitTexts& beyond = conversionLimitTexts();
    return std::array<LayerCheck, 15>{{
        // Each diffusivity divides by its layer's density and specific heat, the casing's first.
        {isZero<&RunParameters::wallDensity>, casingDensityZero},
        {isInfinite<&RunParameters::wallDensity>, beyond.casingDensity},
        {isZero<&RunParameters::wallSpecificHeat>, casingSpecificHeatZero},
        {isInfinite<&RunParameters::wallSpecificHeat>, beyond.casingSpecificHeat},
        {isZero<&RunParameters::insulationDensity>, insulationDensityZero},
        {isInfinite<&RunParameters::insulationDensity>, beyond.insulationDensity},
        {isZero<&RunParameters::insulationSpecificHeat>, insulationSpecificHeatZero},
        {isInfinite<&RunParameters::insulationSpecificHeat>, beyond.insulationSpecificHeat},
        // The spacing's ratio divides by the casing diffusivity and its root needs both of one sign.
        {isZero<&RunParameters::wallConductivity>, casingConductivityZero},
        {isZero<&RunParameters::insulationConductivity>, insulationConductivityZero},
        {casingDiffusivityUnusable, casingDiffusivityRange},
        {insulationDiffusivityUnusable, insulationDiffusivityRange},
        {diffusivitySignsDiffer, diffusivitySigns},
        // The node count divides by the insulation spacing.
        {wallSpacingZero, casingThicknessZero},
        {insulationSpacingUnusable, insulationSpacingRange},
    }};
  }();
  return checks;
}

/// Insulated runs: both diffusivities and the insulation node spacing, or the refusal that stops them.
std::optional<std::string_view> layOutInsulationSpacing(const RunParameters& p, NodeLayout& layout) {
  for (const auto& [failed, text] : insulatedLayerChecks()) {
    if (failed(p, layout.wallNodeSpacing)) return text;
  }
  layout.wallDiffusivity = casingDiffusivity(p);
  layout.insulationDiffusivity = insulationDiffusivity(p);
  layout.insulationNodeSpacing = insulationNodeSpacingOf(p, layout.wallNodeSpacing);
  return std::nullopt;
}

/// Insulated runs: the node count with its two checks, then the idealized thickness.
LayoutOutcome checkInsulationCount(const RunParameters& p, NodeLayout& layout) {
  const Extended span = static_cast<Extended>(p.insulationThickness) + insulationAllowance;
  layout.insulationNodeCount = truncatedToInt32(span / layout.insulationNodeSpacing);
  if (layout.insulationNodeCount < minInsulationNodes) return LayoutOutcome::insulationTooThin;
  if (layout.insulationNodeCount > maxInsulationNodes) {
    const Extended largestAllowed =
        static_cast<Extended>(layout.insulationNodeSpacing) * limitSpacings - insulationAllowance;
    layout.maxInsulationThickness = lengthInDisplayUnit(p.unitSystem, largestAllowed);
    return LayoutOutcome::insulationTooThick;
  }
  layout.idealizedInsulationThickness =
      static_cast<float>(static_cast<Extended>(layout.insulationNodeCount) * layout.insulationNodeSpacing);
  return LayoutOutcome::passed;
}

/// Every run: the Biot number and the time step with the Biot check, and the refusals of the values that
/// they and the step count of the stepping divide by.
std::optional<std::string_view> layOutTimeStep(const RunParameters& p, NodeLayout& layout) {
  const float conductivity = wallConductivityConsistent(p);
  // A conductivity entered nonzero can still come out zero of / 12 / 3600.
  if (conductivity == 0.0f) return p.wallConductivity == 0.0f ? casingConductivityZero : casingConductivityTooSmall;
  const float spacing = layout.wallNodeSpacing;
  layout.biotNumber =
      static_cast<float>(static_cast<Extended>(p.heatTransferCoefficient) * spacing / p.wallConductivity);
  if (p.unitSystem == UnitSystem::English) {
    layout.biotNumber = static_cast<float>(static_cast<Extended>(layout.biotNumber) / inchesPerFoot);
  }
  if (auto refusal = firstFailed({
          {std::isinf(p.wallDensity), conversionLimitTexts().casingDensity},
          {std::isinf(p.wallSpecificHeat), conversionLimitTexts().casingSpecificHeat},
      })) {
    return refusal;
  }
  layout.timeStep = static_cast<float>(static_cast<Extended>(spacing) * spacing * p.wallDensity * p.wallSpecificHeat /
                                       meanDivisor / conductivity);
  if (layout.biotNumber > unity) return biotNumberTooLarge;
  return firstFailed({
      {std::isinf(layout.biotNumber), biotNumberRange},
      {p.wallDensity == 0.0f, casingDensityZero},
      {p.wallSpecificHeat == 0.0f, casingSpecificHeatZero},
      {spacing == 0.0f, casingThicknessZero},
      {std::isinf(layout.timeStep), timeStepRange},
  });
}

/// The decision with its outcome and, for a refusal, its error text.
LayoutDecision decided(const NodeLayout& layout, LayoutOutcome outcome, std::string_view errorText = {}) {
  return LayoutDecision{layout, outcome, errorText};
}

/// Writes an empty record and the error line, and ends the way a Biot number above 1.0 does.
RunEnding refuseRun(lineio::Console& console, std::string_view errorText) {
  static const lineio::LineLayout errorRecord("(' ',T9,'**Error** ',A)");
  lineio::writeEmptyRecord(console);
  lineio::writeLayout(console, errorRecord, {errorText});
  return RunEnding::exitAfterPause;
}

/// The too-thin message; the run then ends with the closing rule.
RunEnding reportInsulationTooThin(lineio::Console& console) {
  static const lineio::LineLayout message("(' ',/,/,T3,'*** Failed -- Increase insulation thickness ***')");
  lineio::writeLayout(console, message);
  return RunEnding::closingRuleStop;
}

/// The insulation-limit message in the user's length unit; the run then ends after a pause.
RunEnding reportInsulationTooThick(lineio::Console& console, const NodeLayout& layout, const UnitLabels& labels) {
  // A4 of the length label is its unit text alone, " mm." or " in.".
  static const lineio::LineLayout message("(' ',/,/,T3,'*** Insulation thickness must be less than ',F5.2,A4,' ***')");
  lineio::writeLayout(console, message, {layout.maxInsulationThickness, labels.lengthUnitLabel});
  return RunEnding::exitAfterPause;
}

/// The modelled insulation thickness in the user's length unit, then the pause before processing.
void showIdealizedThickness(lineio::Console& console, const RunParameters& p, const NodeLayout& layout,
                            const UnitLabels& labels) {
  static const lineio::LineLayout thickness("(' ',T3,'Idealized insulation thickness=',F6.2,A14)");
  const float shown = lengthInDisplayUnit(p.unitSystem, layout.idealizedInsulationThickness);
  writeSectionRule(console);  // the review's own section rule
  lineio::writeLayout(console, thickness, {shown, labels.lengthUnitLabel});
  lineio::pauseRun(console, " Hit ENTER to continue...");
}

// ---- Time stepping ----

/// The gas-side node's two weights, fixed for the run: 1.0 - biotNumber and biotNumber x gasTemperature.
struct GasSideWeights {
  Extended surfaceWeight;
  Extended gasTerm;

  GasSideWeights(float biotNumber, float gasTemperature)
      : surfaceWeight(unity - static_cast<Extended>(biotNumber)),
        gasTerm(static_cast<Extended>(biotNumber) * gasTemperature) {}

  /// The gas-side node from the exposed face's value, the products and the sum in extended precision.
  float nodeFor(float exposedFace) const { return static_cast<float>((surfaceWeight * exposedFace) + gasTerm); }
};

/// One row as the casing stencil reads it: T0 to T10, and T10 again as the mirror node of the outer
/// surface, which loses no heat.
using StencilRow = std::array<float, wallNodeCount + 1>;

/// The new row from the last one, each node the mean of its two neighbours; outsideT0 is the node outside T0.
void stepWall(const StencilRow& last, float outsideT0, StencilRow& next) {
  next[0] = nodeMean(outsideT0, last[1]);
  for (int j = 1; j < wallNodeCount; ++j) next[j] = nodeMean(last[j - 1], last[j + 1]);
  next[wallNodeCount] = next[wallNodeCount - 1];
}

// Each exposed face gives the node outside T0 for the casing stencil, then steps everything on the gas
// side of T0 by one row and returns the new gas-side node.

/// The casing's bare inside surface faces the gas: the gas-side node lies outside T0 and follows the new T0.
struct BareWall {
  GasSideWeights weights;

  float nodeOutsideT0(float gasSideNode) const { return gasSideNode; }
  float stepGasSide([[maybe_unused]] float lastGasSideNode, [[maybe_unused]] float lastT0, float newT0) const {
    return weights.nodeFor(newT0);
  }
};

// The interior means run in fixed blocks of four: a trip count known in advance is what lets the compiler
// turn them into vector instructions at -O2, which a plain loop over n does not get; four, one vector of
// floats, also keeps -O3 from wrapping the blocks in a slower vectorized outer loop.
constexpr int meanBlockSize = 4;

/// One block of interior means, fresh[k] from last[k] and last[k + 2].
void stepMeanBlock(const float* __restrict last, float* __restrict fresh) {
  for (int k = 0; k < meanBlockSize; ++k) fresh[k] = nodeMean(last[k], last[k + 2]);
}

/// New insulation values 1 to n from the previous ones, between the gas-side node and T0 of the last row.
void stepInsulation(const float* __restrict last, float* __restrict fresh, std::int32_t n, float gasSideNode,
                    float insideSurface) {
  fresh[0] = nodeMean(gasSideNode, last[1]);
  std::int32_t i = 1;
  for (; i + meanBlockSize <= n - 1; i += meanBlockSize) stepMeanBlock(last + i - 1, fresh + i);
  for (; i < n - 1; ++i) fresh[i] = nodeMean(last[i - 1], last[i + 1]);
  fresh[n - 1] = nodeMean(insideSurface, last[n - 2]);
}

/// The insulation faces the gas: its node n lies outside T0, and the gas-side node follows the previous node 1.
struct InsulatedWall {
  GasSideWeights weights;
  std::int32_t count;
  float* previous;  // the insulation values of the last completed row
  float* next;      // where the values of the row being computed go

  float nodeOutsideT0([[maybe_unused]] float gasSideNode) const { return previous[count - 1]; }
  /// Steps every insulation node from the last row, then makes the new values the previous ones
  /// (the two buffers trade places, nothing is copied).
  float stepGasSide(float lastGasSideNode, float lastT0, [[maybe_unused]] float newT0) {
    stepInsulation(previous, next, count, lastGasSideNode, lastT0);
    const float gasSideNode = weights.nodeFor(previous[0]);
    std::swap(previous, next);
    return gasSideNode;
  }
};

/// Stores one row of the history at its index (row - 1).
void storeRow(TemperatureHistory& history, int index, const StencilRow& row, float gasSideNode, float elapsedTime) {
  for (int j = 0; j < wallNodeCount; ++j) history.temperature[j][index] = row[j];
  history.gasSideNode[index] = gasSideNode;
  history.elapsedTime[index] = elapsedTime;
}

/// Rows 2 to at most 9990 after the initial row. Returns the row in which the duration was reached, or 0.
template <typename ExposedFace>
int stepRows(const RunParameters& p, const NodeLayout& layout, TemperatureHistory& history, ExposedFace& face,
             float gasSideNode) {
  std::array<StencilRow, 2> rows;
  rows[0].fill(p.wallInitialTemperature);
  const StencilRow* last = &rows[0];
  StencilRow* next = &rows[1];
  float elapsedTime = 0.0f;
  for (int row = 2; row <= maxTimeSteps; ++row) {
    stepWall(*last, face.nodeOutsideT0(gasSideNode), *next);
    gasSideNode = face.stepGasSide(gasSideNode, (*last)[0], (*next)[0]);
    elapsedTime = static_cast<float>(static_cast<Extended>(elapsedTime) + layout.timeStep);
    storeRow(history, row - 1, *next, gasSideNode, elapsedTime);
    if (elapsedTime >= p.timeDuration) return row;
    last = std::exchange(next, &rows[next == &rows[0] ? 1 : 0]);  // the two rows trade places, nothing copied
  }
  return 0;
}

/// The initial row and the steps; returns the row in which the duration was reached, or 0.
int stepFromInitialRow(const RunParameters& p, const NodeLayout& layout, TemperatureHistory& history,
                       InsulationProfile& insulation) {
  const GasSideWeights weights(layout.biotNumber, p.gasTemperature);
  StencilRow initialRow;
  initialRow.fill(p.wallInitialTemperature);
  const float gasSideNode = weights.nodeFor(p.wallInitialTemperature);
  storeRow(history, 0, initialRow, gasSideNode, 0.0f);
  if (!hasInsulation(p)) {
    BareWall face{weights};
    return stepRows(p, layout, history, face, gasSideNode);
  }
  const std::int32_t count = layout.insulationNodeCount;
  std::fill_n(insulation.previous.begin() + 1, count - 1, p.wallInitialTemperature);
  insulation.previous[0] = nodeMean(gasSideNode, insulation.previous[1]);
  InsulatedWall face{weights, count, insulation.previous.data(), insulation.next.data()};
  const int reachedRow = stepRows(p, layout, history, face, gasSideNode);
  std::copy_n(face.previous, count, face.next);  // both halves end with the last row's values
  return reachedRow;
}

/// The stop checks after the stepping, the step count first.
StepOutcome decideStop(const RunParameters& p, const NodeLayout& layout, bool durationReached) {
  const Extended spacing = layout.wallNodeSpacing;
  const Extended stepsSpanned =
      ((static_cast<Extended>(p.timeDuration) * wallConductivityConsistent(p)) * meanDivisor) /
      (((spacing * spacing) * p.wallDensity) * p.wallSpecificHeat);
  const std::int32_t stepsForDuration = truncatedToInt32(stepsSpanned);
  if (stepsForDuration <= unsatisfactoryStepCount) return StepOutcome::unsatisfactoryBoundaryConditions;
  if (!durationReached) return StepOutcome::incompleteTermination;
  return StepOutcome::normalTermination;
}

}  // namespace

LayoutDecision decideNodeLayout(const RunParameters& p) {
  NodeLayout layout;
  layout.wallNodeSpacing = static_cast<float>(static_cast<Extended>(p.wallThickness) / wallIntervals);
  if (hasInsulation(p)) {
    if (auto refusal = layOutInsulationSpacing(p, layout)) {
      return decided(layout, LayoutOutcome::refusedBeforeInsulationChecks, *refusal);
    }
    const LayoutOutcome countOutcome = checkInsulationCount(p, layout);
    if (countOutcome != LayoutOutcome::passed) return decided(layout, countOutcome);
  }
  if (auto refusal = layOutTimeStep(p, layout)) {
    return decided(layout, LayoutOutcome::refusedAfterProcessing, *refusal);
  }
  return decided(layout, LayoutOutcome::passed);
}

PhaseResult<NodeLayout> layOutNodes(lineio::Console& console, const RunParameters& parameters,
                                    const UnitLabels& labels) {
  static const lineio::LineLayout processing("(' ',T3,'Processing...')");
  const LayoutDecision decision = decideNodeLayout(parameters);
  switch (decision.outcome) {
    case LayoutOutcome::refusedBeforeInsulationChecks:
      return refuseRun(console, decision.errorText);
    case LayoutOutcome::insulationTooThin:
      return reportInsulationTooThin(console);
    case LayoutOutcome::insulationTooThick:
      return reportInsulationTooThick(console, decision.layout, labels);
    case LayoutOutcome::passed:
    case LayoutOutcome::refusedAfterProcessing:
      break;
  }
  lineio::writeEmptyRecord(console);
  if (hasInsulation(parameters)) showIdealizedThickness(console, parameters, decision.layout, labels);
  lineio::writeEmptyRecord(console);
  lineio::writeLayout(console, processing);
  if (decision.outcome == LayoutOutcome::refusedAfterProcessing) return refuseRun(console, decision.errorText);
  return decision.layout;
}

float nodeMean(float a, float b) {
  // The double sum of two floats is exact unless the smaller cannot change the float result, and halving
  // is exact, so this rounds to the same float as the extended-precision mean, at a fraction of the cost.
  return static_cast<float>((static_cast<double>(a) + static_cast<double>(b)) / static_cast<double>(meanDivisor));
}

SteppingResult fillTemperatureHistory(const RunParameters& p, const NodeLayout& layout, TemperatureHistory& history,
                                      InsulationProfile& insulation) {
  const int reachedRow = stepFromInitialRow(p, layout, history, insulation);
  SteppingResult result;
  result.outcome = decideStop(p, layout, reachedRow != 0);
  result.lastRow = static_cast<float>(reachedRow);
  return result;
}

PhaseResult<float> stepTemperatures(lineio::Console& console, const RunParameters& parameters, const NodeLayout& layout,
                                    TemperatureHistory& history, InsulationProfile& insulation) {
  static const lineio::LineLayout unsatisfactory(
      "(' ',T10,'** Unsatisfactory boundary conditions **'"
      "/T10,'Specify longer time duration or reduced casing thickness')");
  static const lineio::LineLayout incomplete(
      "(' ',T10,'** Incomplete termination **'"
      "/T10,'Specify shorter time duration or greater casing thickness'"
      "/T10,'See KILVARNO.TXT file: \"Longer Duration Analysis\"')");
  const SteppingResult result = fillTemperatureHistory(parameters, layout, history, insulation);
  switch (result.outcome) {
    case StepOutcome::normalTermination: return result.lastRow;
    case StepOutcome::unsatisfactoryBoundaryConditions: lineio::writeLayout(console, unsatisfactory); break;
    case StepOutcome::incompleteTermination: lineio::writeLayout(console, incomplete); break;
  }
  return RunEnding::closingRuleStop;
}

}  // namespace analysis
