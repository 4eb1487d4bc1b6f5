#include "analysis/dialogue.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_console.h"

namespace analysis {
namespace {

using testing_support::TestConsole;

// Screen texts are records without their control column.
const std::string reviewPrompt = " Hit ENTER if ok, or new value: ";
const std::string unitPrompt = " Hit ENTER for S.I.units,\"1\" for English units";
const std::string linesPrompt = " Enter number of output lines [12]: ";
const std::string insulationPrompt = " Hit ENTER if insulated, \"1\" for non-insulated";
const std::string sectionRule(46, '-');

/// A unit text left-justified in its label field.
std::string labelField(std::string_view unitText, std::size_t width) {
  std::string field(unitText);
  field.resize(width, ' ');
  return field;
}

std::string valueLine(std::string_view caption, std::string_view number, std::string_view label) {
  return std::string(caption) + std::string(number) + std::string(label) + " ok ?";
}

std::string timeLine(std::string_view caption, std::string_view number) {
  return std::string(caption) + std::string(number) + " sec.  ok ?";
}

std::vector<std::string> bannerLines() {
  const std::string description(7, ' ');  // column 9 of the record is the eighth shown column
  return {
      "",
      "",
      std::string(18, ' ') + "Casing Wall Temperature Analysis",
      std::string(29, ' ') + "Engineering Analysis Group",
      std::string(32, ' ') + "Version 1.0",
      std::string(32, ' ') + "***********",
      "",
      "",
      "",
      description + "This program computes the time and geometry dependant",
      description + "temperature in a motor casing wall, given at 10 locations ",
      description + "through the thickness, where T0 is the temperature at the",
      description + "inside surface, through to temperature T10 at the outer",
      description + "casing surface. The casing inside surface may be considered",
      description + "to be either insulated or non-insulated.",
      description + "-------------",
      "",
  };
}

// ---- Terminal: each screen line is ended either by the program (CR LF) or by the typed answer's Enter,
// which the program does not echo.

struct ScreenLine {
  std::string text;
  bool endsWithAnswer = false;
};

using Screen = std::vector<ScreenLine>;

void addLines(Screen& screen, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) screen.push_back({text});
}

/// Empty line, value line, and the prompt on which the answer is typed.
void addItem(Screen& screen, const std::string& line) {
  addLines(screen, {"", line});
  screen.push_back({reviewPrompt, true});
}

std::string terminalBytes(const Screen& screen) {
  std::string bytes;
  for (const auto& [text, endsWithAnswer] : screen) bytes += endsWithAnswer ? text : text + "\r\n";
  return bytes;
}

/// Screen lines 1 to 24: banner, the three questions and the empty line that opens the review.
Screen questionsScreen() {
  Screen screen;
  addLines(screen, bannerLines());
  screen.push_back({unitPrompt + " "});
  screen.push_back({"", true});
  screen.push_back({linesPrompt, true});
  screen.push_back({""});
  screen.push_back({insulationPrompt + " "});
  screen.push_back({"", true});
  return screen;
}

std::string runDialogue(TestConsole& test, RunParameters& parameters) {
  lineio::Console& console = test.console();
  showBanner(console);
  askUnitSystem(console, parameters);
  askOutputLines(console, parameters);
  askInsulation(console, parameters);
  reviewValues(console, parameters, unitLabelsFor(parameters.unitSystem));
  EXPECT_EQ(test.error(), "");
  return test.output();
}

RunParameters siValues() {
  RunParameters p;
  p.wallDensity = 7.85f;
  p.wallSpecificHeat = 0.46f;
  p.wallConductivity = 25.0f;
  p.wallThickness = 3.0f;
  p.wallInitialTemperature = 21.0f;
  p.gasTemperature = 2800.0f;
  p.heatTransferCoefficient = 1500.0f;
  p.timeDuration = 5.0f;
  p.insulationDensity = 1.2f;
  p.insulationSpecificHeat = 1.5f;
  p.insulationConductivity = 0.25f;
  p.insulationThickness = 2.0f;
  return p;
}

RunParameters englishValues() {
  RunParameters p;
  p.wallDensity = 0.284f;
  p.wallSpecificHeat = 0.11f;
  p.wallConductivity = 26.0f;
  p.wallThickness = 0.25f;
  p.wallInitialTemperature = 70.0f;
  p.gasTemperature = 5000.0f;
  p.heatTransferCoefficient = 10000.0f;  // too wide for F6.1: asterisks
  p.timeDuration = 3.0f;
  p.insulationDensity = 0.05f;
  p.insulationSpecificHeat = 0.35f;
  p.insulationConductivity = 0.15f;
  p.insulationThickness = 0.1f;
  return p;
}

// The value lines of the two value sets, edited by hand from the F and A rules.

/// The label fields of one unit system: A14 for the material values, A4 for temperatures, A15 for the coefficient.
struct LabelFields {
  std::string density, specificHeat, conductivity, length, temperature, heatTransfer;
};

const LabelFields siFields{labelField(" g/cu.cm.", 14), labelField(" J/g-K", 14), labelField(" W/m-K", 14),
                           labelField(" mm.", 14),      " C. ",                   labelField(" W/sq.m-K", 15)};
const LabelFields englishFields{labelField(" lb/cu.in.", 14), labelField(" BTU/lb-F", 14),
                                labelField(" BTU/hr-ft-F", 14), labelField(" in.", 14), " F. ",
                                " BTU/hr-sq.ft-F"};

/// Density (F7.3), specific heat (F6.3), conductivity (F7.3) and thickness (F6.3) lines.
std::vector<std::string> materialLines(const std::array<const char*, 4>& numbers, const LabelFields& fields) {
  return {valueLine(" Mass density = ", numbers[0], fields.density),
          valueLine(" Specific heat = ", numbers[1], fields.specificHeat),
          valueLine(" Thermal conductivity = ", numbers[2], fields.conductivity),
          valueLine(" Material thickness = ", numbers[3], fields.length)};
}

/// Wall initial temperature (F6.1), gas temperature (F6.0) and heat-transfer coefficient (F6.1) lines.
std::vector<std::string> thermalLines(const std::array<const char*, 3>& numbers, const LabelFields& fields) {
  return {valueLine(" Wall initial temperature = ", numbers[0], fields.temperature),
          valueLine(" Combustion gas temperature = ", numbers[1], fields.temperature),
          valueLine(" Convective heat transfer coefficient = ", numbers[2], fields.heatTransfer)};
}

const std::string initialTimeLine = timeLine(" Initial time = ", "   .000");
const std::vector<std::string> siCasingLines = materialLines({"  7.850", "  .460", " 25.000", " 3.000"}, siFields);
const std::vector<std::string> siInsulationLines = materialLines({"  1.200", " 1.500", "   .250", " 2.000"}, siFields);
const std::vector<std::string> siThermalLines = thermalLines({"  21.0", " 2800.", "1500.0"}, siFields);
const std::vector<std::string> englishCasingLines =
    materialLines({"   .284", "  .110", " 26.000", "  .250"}, englishFields);
const std::vector<std::string> englishInsulationLines =
    materialLines({"   .050", "  .350", "   .150", "  .100"}, englishFields);
const std::vector<std::string> englishThermalLines = thermalLines({"  70.0", " 5000.", "******"}, englishFields);

/// The screen of a whole dialogue, line by line; no insulation lines for a run without insulation.
Screen terminalScreen(const std::string& durationLine, const std::vector<std::string>& casing,
                      const std::vector<std::string>& insulation, const std::vector<std::string>& thermal) {
  Screen screen = questionsScreen();
  addItem(screen, durationLine);
  addItem(screen, initialTimeLine);
  addLines(screen, {"", "", "", sectionRule, " INPUT CASING WALL MATERIAL DATA:"});
  for (const std::string& line : casing) addItem(screen, line);
  if (insulation.empty()) {
    addLines(screen, {"", "", "", sectionRule, " INPUT THERMAL DATA:"});
  } else {
    addLines(screen, {"", "", sectionRule, " INPUT INSULATION MATERIAL DATA:"});
    for (const std::string& line : insulation) addItem(screen, line);
    addLines(screen, {"", "", sectionRule, " INPUT THERMAL DATA:"});
  }
  for (const std::string& line : thermal) addItem(screen, line);
  return screen;
}

TEST(WholeDialogue, TerminalInsulatedSiRunShowsEveryScreenLine) {
  // Enter for SI, 7 lines, Enter for insulated, 2.5 for the duration, Enter for the twelve others.
  TestConsole test("\n7\n\n2.5\n" + std::string(12, '\n'), true);
  RunParameters parameters = siValues();
  const std::string output = runDialogue(test, parameters);

  const Screen screen = terminalScreen(timeLine(" Time duration = ", "  5.000"), siCasingLines,
                                       siInsulationLines, siThermalLines);
  ASSERT_EQ(screen.size(), 75u);
  EXPECT_EQ(output, terminalBytes(screen));

  EXPECT_EQ(parameters.unitSystem, UnitSystem::SI);
  EXPECT_EQ(parameters.outputLines, 7);
  EXPECT_EQ(parameters.insulated, 1);
  EXPECT_EQ(parameters.timeDuration, 2.5f);
  EXPECT_EQ(parameters.wallDensity, 7.85f);
}

TEST(WholeDialogue, TerminalEnglishRunWithoutInsulationSkipsTheInsulationSection) {
  // 1 for English, Enter for 12 lines, 1 for non-insulated; 4500 for the gas temperature (item 8 of 9).
  TestConsole test("1\n\n1\n" + std::string(7, '\n') + "4500\n\n", true);
  RunParameters parameters = englishValues();
  const std::string output = runDialogue(test, parameters);

  const Screen screen =
      terminalScreen(timeLine(" Time duration = ", "  3.000"), englishCasingLines, {}, englishThermalLines);
  ASSERT_EQ(screen.size(), 60u);
  EXPECT_EQ(output, terminalBytes(screen));

  EXPECT_EQ(parameters.unitSystem, UnitSystem::English);
  EXPECT_EQ(parameters.outputLines, 12);
  EXPECT_EQ(parameters.insulated, 0);
  EXPECT_EQ(parameters.gasTemperature, 4500.0f);
  EXPECT_EQ(parameters.heatTransferCoefficient, 10000.0f);
  EXPECT_EQ(parameters.insulationThickness, 0.1f);
}

// ---- Pipes: a read writes no line end and leaves a prompt's line open, so an empty record that follows
// a prompt adds one blank to the prompt's line. The run is not over, so the last prompt's line stays open.

std::string pipeBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) bytes += (i == 0 ? "" : "\r\n") + lines[i];
  return bytes;
}

/// Banner and questions: each question's prompt line ends in the blank of the empty record after it.
std::vector<std::string> pipeQuestionLines() {
  std::vector<std::string> lines = bannerLines();
  lines.insert(lines.end(), {unitPrompt + " ", linesPrompt + " ", insulationPrompt + " "});
  return lines;
}

/// A value line and its prompt, which the next item's empty record ends with a blank.
void addPipeItems(std::vector<std::string>& lines, const std::vector<std::string>& valueLines) {
  for (const std::string& line : valueLines) lines.insert(lines.end(), {line, reviewPrompt + " "});
}

/// The output of a whole dialogue over pipes, line by line; the last prompt's line is still open.
std::string pipeOutput(const std::string& durationLine, const std::vector<std::string>& casing,
                       const std::vector<std::string>& insulation, const std::vector<std::string>& thermal) {
  std::vector<std::string> lines = pipeQuestionLines();
  lines.push_back("");
  addPipeItems(lines, {durationLine, initialTimeLine});
  lines.insert(lines.end(), {"", "", sectionRule, " INPUT CASING WALL MATERIAL DATA:", ""});
  addPipeItems(lines, casing);
  if (insulation.empty()) {
    lines.insert(lines.end(), {"", "", sectionRule, " INPUT THERMAL DATA:", ""});
  } else {
    lines.insert(lines.end(), {"", sectionRule, " INPUT INSULATION MATERIAL DATA:", ""});
    addPipeItems(lines, insulation);
    lines.insert(lines.end(), {"", sectionRule, " INPUT THERMAL DATA:", ""});
  }
  addPipeItems(lines, thermal);
  lines.back() = reviewPrompt;  // nothing follows the last prompt
  return pipeBytes(lines);
}

TEST(WholeDialogue, PipedInsulatedEnglishRunAddsTheEmptyRecordsToThePromptLines) {
  // 1 for English, 20 lines, 0 for insulated; 0.2 for the insulation thickness (item 10 of 13).
  TestConsole test("1\n20\n0\n" + std::string(9, '\n') + "0.2\n\n\n\n", false);
  RunParameters parameters = englishValues();
  EXPECT_EQ(runDialogue(test, parameters), pipeOutput(timeLine(" Time duration = ", "  3.000"), englishCasingLines,
                                                      englishInsulationLines, englishThermalLines));
  EXPECT_EQ(parameters.outputLines, 20);
  EXPECT_EQ(parameters.insulated, 1);
  EXPECT_EQ(parameters.insulationThickness, 0.2f);
  EXPECT_EQ(parameters.insulationDensity, 0.05f);
}

TEST(WholeDialogue, PipedSiRunWithoutInsulation) {
  // Enter for SI, -5 for 12 lines, 1 for non-insulated; 0.5 for the initial time (item 2 of 9).
  TestConsole test("\n-5\n1\n\n0.5\n" + std::string(7, '\n'), false);
  RunParameters parameters = siValues();
  EXPECT_EQ(runDialogue(test, parameters),
            pipeOutput(timeLine(" Time duration = ", "  5.000"), siCasingLines, {}, siThermalLines));
  EXPECT_EQ(parameters.outputLines, 12);
  EXPECT_EQ(parameters.insulated, 0);
  EXPECT_EQ(parameters.initialTime, 0.5f);
  EXPECT_EQ(parameters.insulationThickness, 2.0f);
}

// ---- The answer rules.

TEST(DialogueAnswers, QuestionsReadTheirFieldsAndApplyTheirRules) {
  struct Case {
    const char* input;
    UnitSystem system;
  };
  for (const auto& [input, system] : {Case{"\n", UnitSystem::SI}, Case{"0\n", UnitSystem::SI},
                                      Case{" 1\n", UnitSystem::SI}, Case{"1\n", UnitSystem::English},
                                      Case{"9\n", UnitSystem::English}, Case{"12\n", UnitSystem::English}}) {
    TestConsole test(input);
    RunParameters parameters;
    parameters.unitSystem = system == UnitSystem::SI ? UnitSystem::English : UnitSystem::SI;
    askUnitSystem(test.console(), parameters);
    EXPECT_EQ(parameters.unitSystem, system) << "unit answer '" << input << "'";
  }

  struct LinesCase {
    const char* input;
    std::int32_t lines;
  };
  for (const auto& [input, lines] : {LinesCase{"\n", 12}, LinesCase{"0\n", 12}, LinesCase{"-5\n", 12},
                                     LinesCase{"7\n", 7}, LinesCase{"12345\n", 1234}}) {
    TestConsole test(input);
    RunParameters parameters;
    parameters.outputLines = 99;
    askOutputLines(test.console(), parameters);
    EXPECT_EQ(parameters.outputLines, lines) << "lines answer '" << input << "'";
  }

  struct InsulationCase {
    const char* input;
    std::int32_t insulated;
  };
  for (const auto& [input, insulated] : {InsulationCase{"\n", 1}, InsulationCase{"0\n", 1},
                                         InsulationCase{"1\n", 0}, InsulationCase{"9\n", 0}}) {
    TestConsole test(input);
    RunParameters parameters;
    parameters.insulated = 1 - insulated;
    askInsulation(test.console(), parameters);
    EXPECT_EQ(parameters.insulated, insulated) << "insulation answer '" << input << "'";
  }
}

TEST(DialogueAnswers, OnlyAReviewAnswerAboveZeroReplacesTheValue) {
  struct Case {
    const char* answer;
    float duration;
  };
  const Case cases[] = {
      {"\n", 5.0f},     {"0\n", 5.0f},     {"-5\n", 5.0f},  {"-0\n", 5.0f},
      {"0.001\n", 0.001f}, {"25\n", 25.0f}, {"2.5           text from column 15\n", 2.5f},
  };
  for (const auto& [answer, duration] : cases) {
    TestConsole test(answer + std::string(8, '\n'));  // the eight other items of a run without insulation
    RunParameters parameters = siValues();
    reviewValues(test.console(), parameters, unitLabelsFor(UnitSystem::SI));
    EXPECT_EQ(parameters.timeDuration, duration) << "answer '" << answer << "'";
    EXPECT_EQ(parameters.initialTime, 0.0f) << "answer '" << answer << "'";
  }
}

TEST(DialogueAnswers, ReviewAnswersReachTheirValuesInReviewOrder) {
  using Member = float RunParameters::*;
  const std::vector<Member> casingAndTimes{&RunParameters::timeDuration, &RunParameters::initialTime,
                                           &RunParameters::wallDensity, &RunParameters::wallSpecificHeat,
                                           &RunParameters::wallConductivity, &RunParameters::wallThickness};
  const std::vector<Member> insulation{&RunParameters::insulationDensity, &RunParameters::insulationSpecificHeat,
                                       &RunParameters::insulationConductivity,
                                       &RunParameters::insulationThickness};
  const std::vector<Member> thermal{&RunParameters::wallInitialTemperature, &RunParameters::gasTemperature,
                                    &RunParameters::heatTransferCoefficient};
  for (std::int32_t insulated : {1, 0}) {
    std::vector<Member> order = casingAndTimes;
    if (insulated == 1) order.insert(order.end(), insulation.begin(), insulation.end());
    order.insert(order.end(), thermal.begin(), thermal.end());

    std::string answers;
    for (std::size_t i = 1; i <= order.size(); ++i) answers += std::to_string(100 + i) + "\n";
    TestConsole test(answers);
    RunParameters parameters = englishValues();
    parameters.insulated = insulated;
    reviewValues(test.console(), parameters, unitLabelsFor(UnitSystem::English));

    for (std::size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(parameters.*order[i], static_cast<float>(101 + i)) << "insulated " << insulated << ", item " << i + 1;
    }
    if (insulated == 0) {
      const RunParameters asRead = englishValues();
      for (Member member : insulation) EXPECT_EQ(parameters.*member, asRead.*member) << "not insulated";
    }
  }
}

}  // namespace
}  // namespace analysis
