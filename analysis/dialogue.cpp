/*
 * Conducts the console conversation that shows the banner, asks three questions and then offers
 * the stored values for review. Each answer goes straight into the caller's RunParameters, so the
 * order of calls matters: the unit system must be known before the caller can choose the labels,
 * and the insulation answer must be set before the review, which uses it to decide whether to
 * offer the insulation values. The review is driven by tables: each group lists its value lines,
 * and one shared routine shows a line, prompts and stores the answer.
 */
#include "analysis/dialogue.h"

#include <array>
#include <string_view>
#include <vector>

#include "analysis/section_rule.h"
#include "lineio/console.h"
#include "lineio/line_layout.h"

namespace analysis {
namespace {

/// The banner and the description, one layout per record.
constexpr std::array<lineio::LayoutNotation, 17> bannerRecords{
    "(' ')",
    "(' ')",
    "(T20,'Casing Wall Temperature Analysis')",
    "(T31,'Engineering Analysis Group')",
    "(T34,'Version 1.0')",
    "(T34,'***********')",
    "(' ')",
    "(' ')",
    "(' ')",
    "(' ',T9,'This program computes the time and geometry dependant')",
    "(T9,'temperature in a motor casing wall, given at 10 locations ')",
    "(T9,'through the thickness, where T0 is the temperature at the')",
    "(T9,'inside surface, through to temperature T10 at the outer')",
    "(T9,'casing surface. The casing inside surface may be considered')",
    "(T9,'to be either insulated or non-insulated.')",
    "(' ',T9,'-------------')",
    "(' ')",
};

// The first blank of each prompt is the control column and is not shown, so only one of the two
// leading blanks reaches the screen.
constexpr std::string_view unitSystemPrompt = "  Hit ENTER for S.I.units,\"1\" for English units";
constexpr std::string_view outputLinesPrompt = "  Enter number of output lines [12]: ";
constexpr std::string_view insulationPrompt = "  Hit ENTER if insulated, \"1\" for non-insulated";
constexpr std::string_view reviewPrompt = "  Hit ENTER if ok, or new value: ";

/// One reviewed value: its value line, the value, and the label shown after it (none for times).
struct ReviewItem {
  lineio::LineLayout valueLine;
  // A pointer to member rather than an address, so the static tables can serve whichever
  // RunParameters the caller passes.
  float RunParameters::*value;
  std::string_view UnitLabels::*label;
};

/// A group of reviewed values in the order they are offered.
using ReviewGroup = std::vector<ReviewItem>;

// These four layouts serve both the casing and the insulation group. Each takes the number first
// and the label second, the order in which reviewItem passes them.
constexpr lineio::LayoutNotation densityLine = "(' ',' Mass density = ',F7.3,A14,' ok ?')";
constexpr lineio::LayoutNotation specificHeatLine = "(' ',' Specific heat = ',F6.3,A14,' ok ?')";
constexpr lineio::LayoutNotation conductivityLine = "(' ',' Thermal conductivity = ',F7.3,A14,' ok ?')";
constexpr lineio::LayoutNotation thicknessLine = "(' ',' Material thickness = ',F6.3,A14,' ok ?')";

// Each group's layouts are parsed once, on the first review.
const ReviewGroup& timeItems() {
  static const ReviewGroup items{
      {lineio::LineLayout("(' ',' Time duration = ',F7.3,' sec.  ok ?')"), &RunParameters::timeDuration, nullptr},
      {lineio::LineLayout("(' ',' Initial time = ',F7.3,' sec.  ok ?')"), &RunParameters::initialTime, nullptr},
  };
  return items;
}

// The table order is also the order in which answers are consumed, so moving an entry sends piped
// input to a different value.
const ReviewGroup& casingItems() {
  static const ReviewGroup items{
      {lineio::LineLayout(densityLine), &RunParameters::wallDensity, &UnitLabels::densityUnitLabel},
      {lineio::LineLayout(specificHeatLine), &RunParameters::wallSpecificHeat, &UnitLabels::specificHeatUnitLabel},
      {lineio::LineLayout(conductivityLine), &RunParameters::wallConductivity, &UnitLabels::conductivityUnitLabel},
      {lineio::LineLayout(thicknessLine), &RunParameters::wallThickness, &UnitLabels::lengthUnitLabel},
  };
  return items;
}

const ReviewGroup& insulationItems() {
  static const ReviewGroup items{
      {lineio::LineLayout(densityLine), &RunParameters::insulationDensity, &UnitLabels::densityUnitLabel},
      {lineio::LineLayout(specificHeatLine), &RunParameters::insulationSpecificHeat,
       &UnitLabels::specificHeatUnitLabel},
      {lineio::LineLayout(conductivityLine), &RunParameters::insulationConductivity,
       &UnitLabels::conductivityUnitLabel},
      {lineio::LineLayout(thicknessLine), &RunParameters::insulationThickness, &UnitLabels::lengthUnitLabel},
  };
  return items;
}

// A number too wide for its field shows as asterisks but keeps its value: 10000.0 needs seven
// columns, so F6.1 prints six asterisks, and Enter still leaves 10000.0 in place.
const ReviewGroup& thermalItems() {
  static const ReviewGroup items{
      {lineio::LineLayout("(' ',' Wall initial temperature = ',F6.1,A4,' ok ?')"),
       &RunParameters::wallInitialTemperature, &UnitLabels::temperatureUnitLabel},
      {lineio::LineLayout("(' ',' Combustion gas temperature = ',F6.0,A4,' ok ?')"), &RunParameters::gasTemperature,
       &UnitLabels::gasTemperatureUnitLabel},
      {lineio::LineLayout("(' ',' Convective heat transfer coefficient = ',F6.1,A15,' ok ?')"),
       &RunParameters::heatTransferCoefficient, &UnitLabels::heatTransferUnitLabel},
  };
  return items;
}

void writeEmptyRecords(lineio::Console& console, int count) {
  for (int i = 0; i < count; ++i) lineio::writeEmptyRecord(console);
}

/// A prompt leaves the line open, so the answer is typed right after it.
void writePrompt(lineio::Console& console, std::string_view text) {
  // The layout receives a single backslash, which holds back the line end after the text.
  static const lineio::LineLayout prompt("(A,\\)");
  lineio::writeLayout(console, prompt, {text});
}

/// The section rule and the caption that open a group of reviewed values.
void writeSectionHeading(lineio::Console& console, const lineio::LineLayout& caption) {
  writeSectionRule(console);
  lineio::writeLayout(console, caption);
}

/// One empty record, the value line and the prompt; only an answer greater than zero replaces the value.
void reviewItem(lineio::Console& console, const ReviewItem& item, RunParameters& parameters,
                const UnitLabels& labels) {
  // On a terminal this gives an empty line. Over pipes the previous prompt's line is still open,
  // so the record only adds one blank to it.
  writeEmptyRecords(console, 1);
  const lineio::LineLayout& valueLine = item.valueLine;
  // A reference into the caller's parameters, so the assignment at the end changes the run's own
  // value.
  float& value = parameters.*item.value;
  if (item.label == nullptr) {
    lineio::writeLayout(console, valueLine, {value});
  } else {
    lineio::writeLayout(console, valueLine, {value, labels.*item.label});
  }
  writePrompt(console, reviewPrompt);
  // Enter alone reads as 0 and so keeps the value. Only the first 14 columns count: text from
  // column 15 on is ignored.
  const float answer = lineio::readLayout(console, lineio::layoutF14_0);
  if (answer > reviewThreshold) value = answer;
}

void reviewItems(lineio::Console& console, const ReviewGroup& items, RunParameters& parameters,
                 const UnitLabels& labels) {
  for (const ReviewItem& item : items) reviewItem(console, item, parameters, labels);
}

}  // namespace

void showBanner(lineio::Console& console) {
  static const std::vector<lineio::LineLayout> banner(bannerRecords.begin(), bannerRecords.end());
  for (const lineio::LineLayout& record : banner) lineio::writeLayout(console, record);
}

void askUnitSystem(lineio::Console& console, RunParameters& parameters) {
  writePrompt(console, unitSystemPrompt);
  // The blank record ends the prompt's hold on the line, so the answer is typed on the line below.
  writeEmptyRecords(console, 1);
  // I1 reads one column: "12" gives 1 and selects English, while " 1" gives a blank, read as 0,
  // and selects SI.
  parameters.unitSystem = unitSystemForAnswer(lineio::readLayout(console, lineio::layoutI1));
}

void askOutputLines(lineio::Console& console, RunParameters& parameters) {
  writePrompt(console, outputLinesPrompt);
  // Four columns are read, so "12345" gives 1234 lines.
  const std::int32_t linesAnswer = lineio::readLayout(console, lineio::layoutI4);
  parameters.outputLines = linesAnswer > 0 ? linesAnswer : defaultOutputLines;
}

void askInsulation(lineio::Console& console, RunParameters& parameters) {
  writeEmptyRecords(console, 1);
  writePrompt(console, insulationPrompt);
  writeEmptyRecords(console, 1);
  const std::int32_t insulationAnswer = lineio::readLayout(console, lineio::layoutI1);
  // The answer is inverted on its way into the flag: Enter or 0 stores 1 for insulated, while 1 or
  // 9 stores 0.
  parameters.insulated = insulationAnswer <= 0 ? 1 : 0;
}

// The labels must belong to parameters.unitSystem. Nothing here compares the two, and no value is
// converted.
void reviewValues(lineio::Console& console, RunParameters& parameters, const UnitLabels& labels) {
  reviewItems(console, timeItems(), parameters, labels);

  writeEmptyRecords(console, 3);
  static const lineio::LineLayout casingCaption("(' ',' INPUT CASING WALL MATERIAL DATA:')");
  writeSectionHeading(console, casingCaption);
  reviewItems(console, casingItems(), parameters, labels);
  // This record adds to those written before the next heading: with insulation 1 + 1 = 2 empty
  // records precede the rule, without it 1 + 2 = 3.
  writeEmptyRecords(console, 1);

  // When the group is skipped the insulation values stay as they were, so a later rewrite of the
  // parameter file carries them through.
  if (hasInsulation(parameters)) {
    writeEmptyRecords(console, 1);
    static const lineio::LineLayout insulationCaption("(' ',' INPUT INSULATION MATERIAL DATA:')");
    writeSectionHeading(console, insulationCaption);
    reviewItems(console, insulationItems(), parameters, labels);
  }

  writeEmptyRecords(console, 2);
  static const lineio::LineLayout thermalCaption("(' ',' INPUT THERMAL DATA:')");
  writeSectionHeading(console, thermalCaption);
  reviewItems(console, thermalItems(), parameters, labels);
}

}  // namespace analysis
