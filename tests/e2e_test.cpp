// Whole runs of the built program in a scratch folder: scripted answers over pipes and under a terminal,
// compared byte for byte with what the console rules, the messages and the formulas of the analysis give.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lineio/fatal_error.h"
#include "tests/program_runner.h"
#include "tests/reference_model.h"
#include "tests/test_support.h"

namespace testing_support {
/// Names the connection in test listings and failures.
inline void PrintTo(ConsoleKind kind, std::ostream* out) { *out << (kind == ConsoleKind::terminal ? "terminal" : "pipes"); }
}  // namespace testing_support

namespace {

namespace fs = std::filesystem;
using testing_support::ConsoleKind;
using reference::at;
using reference::closingRule;
using reference::fixed;
using reference::integer;
using reference::leftText;
using reference::Real;
using reference::stored;

// ---------------------------------------------------------------------------------------------
// The analysis from its formulas: node layout, stop checks and the history.

enum class System { SI, English };

/// The twelve stored values in file order.
struct Values {
  float wallDensity, wallSpecificHeat, wallConductivity, wallThickness, wallInitialTemperature, gasTemperature,
      heatTransferCoefficient, timeDuration, insulationDensity, insulationSpecificHeat, insulationConductivity,
      insulationThickness;
  std::array<float, 12> inFileOrder() const {
    return {wallDensity,       wallSpecificHeat,       wallConductivity,       wallThickness,
            wallInitialTemperature, gasTemperature,   heatTransferCoefficient, timeDuration,
            insulationDensity, insulationSpecificHeat, insulationConductivity, insulationThickness};
  }
};

enum class Outcome { tooThin, tooThick, biotAboveOne, unsatisfactory, incomplete, normal };

struct Analysis {
  Outcome outcome = Outcome::normal;
  std::int64_t insulationNodes = 0;
  float limitShown = 0.0f;      // largest allowed insulation, in mm or in.
  float idealizedShown = 0.0f;  // modelled insulation, in mm or in.
  float biotNumber = 0.0f;
  float timeStep = 0.0f;
  std::int64_t stepsForDuration = 0;
  std::vector<reference::SchemeRow> history;  // row 1 first
};

Analysis analyse(System system, bool insulated, Values v) {
  const bool si = system == System::SI;
  if (si) {
    v.wallDensity = stored(1000.0L * v.wallDensity);
    v.wallThickness = stored(Real(v.wallThickness) / 1000.0L);
    v.wallSpecificHeat = stored(1000.0L * v.wallSpecificHeat);
    v.insulationDensity = stored(1000.0L * v.insulationDensity);
    v.insulationThickness = stored(Real(v.insulationThickness) / 1000.0L);
    v.insulationSpecificHeat = stored(1000.0L * v.insulationSpecificHeat);
  }
  const float conductivity = si ? v.wallConductivity : stored(Real(v.wallConductivity) / 12.0L / 3600.0L);
  const Real allowance = 1.0E-8f;
  Analysis a;
  const float spacing = stored(Real(v.wallThickness) / 10.0L);
  if (insulated) {
    const float wallDiffusivity = stored(Real(v.wallConductivity) / v.wallDensity / v.wallSpecificHeat);
    const float insulationDiffusivity =
        stored(Real(v.insulationConductivity) / v.insulationDensity / v.insulationSpecificHeat);
    const float insulationSpacing = stored(std::sqrt(Real(insulationDiffusivity) / wallDiffusivity) * spacing);
    a.insulationNodes = static_cast<std::int64_t>((Real(v.insulationThickness) + allowance) / insulationSpacing);
    if (a.insulationNodes < 3) return a.outcome = Outcome::tooThin, a;
    if (a.insulationNodes > 500) {
      a.limitShown = si ? stored((Real(insulationSpacing) * 499.0L - allowance) * 1000.0L)
                        : stored(Real(insulationSpacing) * 499.0L - allowance);
      return a.outcome = Outcome::tooThick, a;
    }
    const float idealized = stored(Real(a.insulationNodes) * insulationSpacing);
    a.idealizedShown = si ? stored(Real(idealized) * 1000.0L) : idealized;
  }
  a.biotNumber = stored(Real(v.heatTransferCoefficient) * spacing / v.wallConductivity);
  if (!si) a.biotNumber = stored(Real(a.biotNumber) / 12.0L);
  a.timeStep = stored(Real(spacing) * spacing * v.wallDensity * v.wallSpecificHeat / 2.0L / conductivity);
  if (a.biotNumber > 1.0f) return a.outcome = Outcome::biotAboveOne, a;

  a.history = reference::schemeHistory({v.wallInitialTemperature, v.gasTemperature, a.biotNumber, a.timeStep,
                                         static_cast<int>(a.insulationNodes)},
                                        9990, v.timeDuration);
  const bool reached = a.history.back().time >= v.timeDuration;
  a.stepsForDuration = static_cast<std::int64_t>((Real(v.timeDuration) * conductivity * 2.0L) /
                                                 (Real(spacing) * spacing * v.wallDensity * v.wallSpecificHeat));
  a.outcome = a.stepsForDuration <= 10 ? Outcome::unsatisfactory : reached ? Outcome::normal : Outcome::incomplete;
  return a;
}

/// The history row shown on table line L: row 1 first, then L times the single-precision stride, truncated.
std::size_t shownRow(int line, int lines, std::size_t lastRow) {
  if (line == 0) return 1;
  const float stride = static_cast<float>(lastRow) / static_cast<float>(lines - 1);
  const auto row = static_cast<std::size_t>(std::trunc(Real(line) * stride));
  return row < 1 ? 1 : row;
}

// ---------------------------------------------------------------------------------------------
// What the engineer types and what the run must show and leave behind.

// The dialogue's own wording of its banner's title and author lines.
constexpr std::string_view bannerTitle = "Casing Wall Temperature Analysis";
constexpr std::string_view bannerAuthor = "Engineering Analysis Group";

enum class ParameterFixture { exampleFile, handWritten, elevenRecords, missing, readOnly };
enum class OldReport { none, longer, directory };
enum class Ending {
  normal, missingFile, unreadableFile, tooThin, tooThick, biotAboveOne, unsatisfactory, incomplete,
  unreadableAnswer, refusedRewrite, reportNotOpened, refused
};

/// A file that a pause reply's command leaves: empty, or a copy of the parameter file as saved by then.
struct ReplyFile {
  std::string_view name;
  bool copyOfParameterFile;
};

struct Case {
  const char* name;
  System system;
  bool insulated;
  ParameterFixture fixture;
  Values values;
  OldReport oldReport;
  Ending ending;
  int outputLines = 0;             // typed at the output-lines question; 0 types Enter
  float initialTime = 0.0f;        // typed at the initial-time review; 0 types Enter
  int badAnswerAt = -1;            // the question answered badly: 0 units, 1 lines, 2 insulation, 3... review
  std::string_view badAnswer = {};
  lineio::IoStatus badAnswerError = 0;
  std::string_view exitReply = "";       // the reply to " Hit ENTER to exit program."
  std::string_view exitReplyShows = "";  // what the command that the reply names writes
  std::string_view continueReply = "";   // the reply to " Hit ENTER to continue..."
  std::string_view keepingAnswer = "";   // typed at every review item whose value stays
  std::string_view refusal = {};         // the "**Error** " text the node layout must refuse the values with
  std::vector<ReplyFile> replyFiles = {};  // every file the replies' commands leave in the folder
};

constexpr Values siSteel{7.85f, 0.46f, 25.0f, 3.0f, 20.0f, 2800.0f, 3000.0f, 3.0f, 1.1f, 1.7f, 0.25f, 2.0f};
constexpr Values englishSteel{0.284f, 0.11f, 14.5f, 0.12f, 70.0f, 5000.0f, 500.0f, 3.0f, 0.04f, 0.4f, 0.145f, 0.08f};

constexpr Values withInsulationThickness(Values v, float thickness) {
  v.insulationThickness = thickness;
  return v;
}
constexpr Values withWall(Values v, float thickness, float heatTransferCoefficient, float duration) {
  v.wallThickness = thickness;
  v.heatTransferCoefficient = heatTransferCoefficient;
  v.timeDuration = duration;
  return v;
}

constexpr Values withWallDensity(Values v, float density) {
  v.wallDensity = density;
  return v;
}
constexpr Values withWallConductivity(Values v, float conductivity) {
  v.wallConductivity = conductivity;
  return v;
}

/// 127 letters and a semicolon, then a command: a reader that takes 128 bytes leaves the command behind.
const std::string longReplyWithCommandTail = std::string(127, 'x') + ";touch TAIL_OF_REPLY_RAN";

const Case cases[] = {
    {.name = "SiInsulated", .system = System::SI, .insulated = true, .fixture = ParameterFixture::exampleFile,
     .values = siSteel, .oldReport = OldReport::longer, .ending = Ending::normal},
    {.name = "SiBare", .system = System::SI, .insulated = false, .fixture = ParameterFixture::exampleFile,
     .values = siSteel, .oldReport = OldReport::none, .ending = Ending::normal, .outputLines = 5,
     .initialTime = 0.5f},
    {.name = "EnglishInsulated", .system = System::English, .insulated = true,
     .fixture = ParameterFixture::exampleFile, .values = englishSteel, .oldReport = OldReport::none,
     .ending = Ending::normal, .outputLines = 7},
    {.name = "EnglishBare", .system = System::English, .insulated = false, .fixture = ParameterFixture::handWritten,
     .values = englishSteel, .oldReport = OldReport::longer, .ending = Ending::normal, .initialTime = 1.25f},
    {.name = "MissingFile", .system = System::SI, .insulated = true, .fixture = ParameterFixture::missing,
     .values = siSteel, .oldReport = OldReport::none, .ending = Ending::missingFile, .exitReply = "echo listing",
     .exitReplyShows = "listing\n"},
    {.name = "MissingFileKeepsOldReport", .system = System::English, .insulated = true,
     .fixture = ParameterFixture::missing, .values = englishSteel, .oldReport = OldReport::longer,
     .ending = Ending::missingFile, .exitReply = "x  "},
    {.name = "ElevenRecords", .system = System::SI, .insulated = true, .fixture = ParameterFixture::elevenRecords,
     .values = siSteel, .oldReport = OldReport::longer, .ending = Ending::unreadableFile},
    {.name = "InsulationTooThin", .system = System::SI, .insulated = true, .fixture = ParameterFixture::handWritten,
     .values = withInsulationThickness(siSteel, 0.1f), .oldReport = OldReport::longer, .ending = Ending::tooThin},
    {.name = "TooThinIgnoredWhenBare", .system = System::SI, .insulated = false,
     .fixture = ParameterFixture::handWritten, .values = withInsulationThickness(siSteel, 0.1f),
     .oldReport = OldReport::none, .ending = Ending::normal},
    {.name = "InsulationTooThick", .system = System::SI, .insulated = true, .fixture = ParameterFixture::handWritten,
     .values = withInsulationThickness(siSteel, 30.0f), .oldReport = OldReport::none, .ending = Ending::tooThick},
    {.name = "EnglishInsulationTooThick", .system = System::English, .insulated = true,
     .fixture = ParameterFixture::handWritten, .values = withInsulationThickness(englishSteel, 1.0f),
     .oldReport = OldReport::none, .ending = Ending::tooThick},
    {.name = "BiotAboveOne", .system = System::English, .insulated = false, .fixture = ParameterFixture::handWritten,
     .values = withWall(englishSteel, 2.0f, 2000.0f, 3.0f), .oldReport = OldReport::longer,
     .ending = Ending::biotAboveOne},
    {.name = "UnsatisfactoryBoundaryConditions", .system = System::SI, .insulated = false,
     .fixture = ParameterFixture::handWritten, .values = withWall(siSteel, 3.0f, 3000.0f, 0.05f),
     .oldReport = OldReport::longer, .ending = Ending::unsatisfactory},
    {.name = "IncompleteTermination", .system = System::SI, .insulated = true,
     .fixture = ParameterFixture::handWritten, .values = withWall(siSteel, 1.0f, 3000.0f, 9.9f),
     .oldReport = OldReport::none, .ending = Ending::incomplete},
    {.name = "LetterAtUnitQuestion", .system = System::SI, .insulated = true, .fixture = ParameterFixture::handWritten,
     .values = siSteel, .oldReport = OldReport::longer, .ending = Ending::unreadableAnswer, .badAnswerAt = 0,
     .badAnswer = "x", .badAnswerError = lineio::errorNotAnInteger},
    {.name = "CtrlZAtLinesQuestion", .system = System::English, .insulated = true,
     .fixture = ParameterFixture::handWritten, .values = englishSteel, .oldReport = OldReport::none,
     .ending = Ending::unreadableAnswer, .badAnswerAt = 1, .badAnswer = "\x1a",
     .badAnswerError = lineio::errorEndOfInput},
    {.name = "LettersAtReview", .system = System::SI, .insulated = true, .fixture = ParameterFixture::handWritten,
     .values = siSteel, .oldReport = OldReport::longer, .ending = Ending::unreadableAnswer, .badAnswerAt = 7,
     .badAnswer = "abc", .badAnswerError = lineio::errorNotAReal},
    {.name = "ReadOnlyParameterFile", .system = System::SI, .insulated = false, .fixture = ParameterFixture::readOnly,
     .values = siSteel, .oldReport = OldReport::none, .ending = Ending::refusedRewrite},
    {.name = "ReportFileIsADirectory", .system = System::SI, .insulated = true, .fixture = ParameterFixture::missing,
     .values = siSteel, .oldReport = OldReport::directory, .ending = Ending::reportNotOpened},
    {.name = "CtrlZAtUnitQuestion", .system = System::SI, .insulated = true, .fixture = ParameterFixture::exampleFile,
     .values = siSteel, .oldReport = OldReport::longer, .ending = Ending::unreadableAnswer, .badAnswerAt = 0,
     .badAnswer = "\x1a", .badAnswerError = lineio::errorEndOfInput},
    // A reply too long to run is taken whole: the next pause waits for a reply of its own.
    {.name = "LongContinueReplyLeavesNothingForTheExitPause", .system = System::SI, .insulated = true,
     .fixture = ParameterFixture::handWritten, .values = withWall(siSteel, 3.0f, 100000.0f, 3.0f),
     .oldReport = OldReport::none, .ending = Ending::biotAboveOne, .exitReply = "touch EXIT_REPLY_RAN",
     .continueReply = longReplyWithCommandTail, .replyFiles = {{"EXIT_REPLY_RAN", false}}},
    {.name = "CommandsAtBothPausesSeeTheSavedValues", .system = System::SI, .insulated = true,
     .fixture = ParameterFixture::handWritten, .values = withWall(siSteel, 3.0f, 100000.0f, 3.0f),
     .oldReport = OldReport::longer, .ending = Ending::biotAboveOne, .exitReply = "cp KILVA_SI.DAT AT_EXIT.DAT",
     .continueReply = "cp KILVA_SI.DAT AT_CONTINUE.DAT",
     .replyFiles = {{"AT_CONTINUE.DAT", true}, {"AT_EXIT.DAT", true}}},
    {.name = "EnglishCommandAtTheExitPauseSeesTheSavedValues", .system = System::English, .insulated = true,
     .fixture = ParameterFixture::handWritten, .values = withInsulationThickness(englishSteel, 1.0f),
     .oldReport = OldReport::none, .ending = Ending::tooThick, .exitReply = "cp KILVA_EN.DAT AT_EXIT.DAT",
     .replyFiles = {{"AT_EXIT.DAT", true}}},
    // Below the smallest single-precision value an answer reads as 0, which keeps the value.
    {.name = "AnswersBelowTheSmallestRealKeepTheValues", .system = System::SI, .insulated = true,
     .fixture = ParameterFixture::exampleFile, .values = siSteel, .oldReport = OldReport::none,
     .ending = Ending::normal, .keepingAnswer = "1E-45"},
    {.name = "EnglishAnswersBelowTheSmallestRealKeepTheValues", .system = System::English, .insulated = false,
     .fixture = ParameterFixture::exampleFile, .values = englishSteel, .oldReport = OldReport::none,
     .ending = Ending::normal, .keepingAnswer = "1.4E-45"},
    // 1000 x 3.40282E+35 is within single precision; 1000 x 3.5E+35 is not.
    {.name = "DensityBeyondTheSiConversionNamesTheBound", .system = System::SI, .insulated = false,
     .fixture = ParameterFixture::handWritten, .values = withWallDensity(siSteel, 3.5E35f),
     .oldReport = OldReport::longer, .ending = Ending::refused,
     .refusal = "Casing mass density magnitude must be at most 3.40282E+35"},
    {.name = "DensityAtTheSiConversionBoundIsTaken", .system = System::SI, .insulated = false,
     .fixture = ParameterFixture::handWritten, .values = withWallDensity(siSteel, 3.40282E35f),
     .oldReport = OldReport::none, .ending = Ending::unsatisfactory},
    // 1E-41 / 12 / 3600 is below half the smallest single-precision value, so it rounds to zero.
    {.name = "ConductivityTooSmallForTheComputationUnits", .system = System::English, .insulated = false,
     .fixture = ParameterFixture::handWritten, .values = withWallConductivity(englishSteel, 1.0E-41f),
     .oldReport = OldReport::none, .ending = Ending::refused,
     .refusal = "Casing thermal conductivity is too small for computation units"},
};

constexpr std::string_view sectionRule = " ----------------------------------------------";
constexpr std::string_view oldReportText = "old report that is longer than any table of this run\r\n";

struct UnitTexts {
  std::string_view density, specificHeat, conductivity, length, temperature, heatTransfer, degrees;
};
constexpr UnitTexts siUnits{" g/cu.cm.", " J/g-K", " W/m-K", " mm.", " C.", " W/sq.m-K", "C"};
constexpr UnitTexts englishUnits{" lb/cu.in.", " BTU/lb-F", " BTU/hr-ft-F", " in.", " F.", " BTU/hr-sq.ft-F", "F"};

std::string parameterFileName(System system) { return system == System::SI ? "KILVA_SI.DAT" : "KILVA_EN.DAT"; }

/// A file as an engineer might type it: the shortest text of each value, LF only, and a remark after.
std::string handWrittenRecords(const std::array<float, 12>& values) {
  std::string bytes;
  for (const float value : values) {
    char text[32];
    bytes += std::string(text, std::to_chars(text, text + sizeof text, value).ptr) + "\n";
  }
  return bytes + "values of the last test run\n";
}

/// Everything the run is typed and must give back.
struct Expectation {
  std::string input;
  std::string output;
  std::string error;
  int exitStatus = 0;
  Ending ending = Ending::normal;
  std::optional<std::string> parameterFile;  // nullopt: no such file
  std::optional<std::string> reportFile;     // nullopt: no such file (or, for the directory case, a directory)
};

/// Plays one run through, step by step, writing down what the engineer types and what the run shows.
class Scenario {
 public:
  Scenario(const Case& c, bool terminal, std::optional<std::string> parameterFile, std::optional<std::string> report)
      : c_(c), screen_(terminal), units_(c.system == System::SI ? siUnits : englishUnits) {
    e_.parameterFile = std::move(parameterFile);
    e_.reportFile = std::move(report);
  }

  Expectation play() {
    runUntilEnding();
    e_.output = screen_.bytes;
    return e_;
  }

 private:
  void runUntilEnding() {
    showBanner();
    screen_.prompt("  Hit ENTER for S.I.units,\"1\" for English units");
    screen_.record(" ");
    if (!answer(c_.system == System::SI ? "" : "1")) return;
    screen_.fileOther();  // the parameter file's open
    screen_.fileOther();  // the report file's open
    if (c_.oldReport == OldReport::directory) return fatal(6414, "OPEN", "KILVA.OUT", Ending::reportNotOpened);
    if (!e_.reportFile) e_.reportFile = "";
    if (c_.fixture == ParameterFixture::missing) {
      screen_.record("  Missing input file.");
      return exitAfterPause(Ending::missingFile);
    }
    screen_.fileOther();  // the records read
    if (c_.fixture == ParameterFixture::elevenRecords) {
      screen_.record("  Error -- Input file contains missing or invalid data");
      return finish(Ending::unreadableFile);
    }
    screen_.prompt("  Enter number of output lines [12]: ");
    const int lines = c_.outputLines > 0 ? c_.outputLines : 12;
    if (!answer(c_.outputLines > 0 ? std::to_string(c_.outputLines) : "")) return;
    screen_.record(" ");
    screen_.prompt("  Hit ENTER if insulated, \"1\" for non-insulated");
    screen_.record(" ");
    if (!answer(c_.insulated ? "" : "1")) return;
    if (!review()) return;

    screen_.record(" ");
    screen_.fileOther();  // the rewind
    screen_.fileWrite();
    if (c_.fixture == ParameterFixture::readOnly)
      return fatal(lineio::errorWriteRefused, "WRITE", parameterFileName(c_.system), Ending::refusedRewrite);
    e_.parameterFile = reference::rewrittenRecords(c_.values.inFileOrder());
    layOutAndStep(lines);
  }

  void showBanner() {
    for (int i = 0; i < 2; ++i) screen_.record(" ");
    screen_.record(at(20, bannerTitle));
    screen_.record(at(31, bannerAuthor));
    screen_.record(at(34, "Version 1.0"));
    screen_.record(at(34, "***********"));
    for (int i = 0; i < 3; ++i) screen_.record(" ");
    for (const char* line : {"This program computes the time and geometry dependant",
                             "temperature in a motor casing wall, given at 10 locations ",
                             "through the thickness, where T0 is the temperature at the",
                             "inside surface, through to temperature T10 at the outer",
                             "casing surface. The casing inside surface may be considered",
                             "to be either insulated or non-insulated."})
      screen_.record(at(9, line));
    screen_.record(at(9, "-------------"));
    screen_.record(" ");
  }

  /// The value lines in their order; the initial time is the only value these runs replace.
  bool review() {
    const Values& v = c_.values;
    const auto label = [](std::string_view unit, std::size_t width) { return leftText(unit, width); };
    if (!item(" Time duration = " + fixed(v.timeDuration, 7, 3) + " sec.  ok ?")) return false;
    if (!item(" Initial time = " + fixed(0.0f, 7, 3) + " sec.  ok ?", c_.initialTime)) return false;
    heading(3, " INPUT CASING WALL MATERIAL DATA:");
    const auto material = [&](float density, float specificHeat, float conductivity, float thickness) {
      return item(" Mass density = " + fixed(density, 7, 3) + label(units_.density, 14) + " ok ?", 0, false) &&
             item(" Specific heat = " + fixed(specificHeat, 6, 3) + label(units_.specificHeat, 14) + " ok ?") &&
             item(" Thermal conductivity = " + fixed(conductivity, 7, 3) + label(units_.conductivity, 14) + " ok ?") &&
             item(" Material thickness = " + fixed(thickness, 6, 3) + label(units_.length, 14) + " ok ?");
    };
    if (!material(v.wallDensity, v.wallSpecificHeat, v.wallConductivity, v.wallThickness)) return false;
    screen_.record(" ");
    if (c_.insulated) {
      heading(1, " INPUT INSULATION MATERIAL DATA:");
      if (!material(v.insulationDensity, v.insulationSpecificHeat, v.insulationConductivity, v.insulationThickness))
        return false;
    }
    heading(2, " INPUT THERMAL DATA:");
    return item(" Wall initial temperature = " + fixed(v.wallInitialTemperature, 6, 1) +
                    label(units_.temperature, 4) + " ok ?", 0, false) &&
           item(" Combustion gas temperature = " + fixed(v.gasTemperature, 6, 0) + label(units_.temperature, 4) +
                " ok ?") &&
           item(" Convective heat transfer coefficient = " + fixed(v.heatTransferCoefficient, 6, 1) +
                label(units_.heatTransfer, 15) + " ok ?");
  }

  void heading(int emptyLines, std::string_view caption) {
    for (int i = 0; i < emptyLines; ++i) screen_.record(" ");
    screen_.record(sectionRule);
    screen_.record(" " + std::string(caption));
    screen_.record(" ");
  }

  /// One review item: its empty line (unless a heading gave it one), value line, prompt and answer.
  bool item(const std::string& valueLine, float typed = 0.0f, bool ownEmptyLine = true) {
    if (ownEmptyLine) screen_.record(" ");
    screen_.record(" " + valueLine);
    screen_.prompt("  Hit ENTER if ok, or new value: ");
    char text[32] = "";
    if (typed > 0.0f) *std::to_chars(text, text + sizeof text - 1, typed).ptr = '\0';
    return answer(typed > 0.0f ? std::string_view(text) : c_.keepingAnswer);
  }

  void layOutAndStep(int lines) {
    if (!c_.refusal.empty()) return refuse();
    const Analysis a = analyse(c_.system, c_.insulated, c_.values);
    if (c_.insulated && a.outcome == Outcome::tooThin) {
      for (const char* r : {" ", " ", "  *** Failed -- Increase insulation thickness ***"}) screen_.record(r);
      return stop(Ending::tooThin);
    }
    if (c_.insulated && a.outcome == Outcome::tooThick) {
      screen_.record(" ");
      screen_.record(" ");
      screen_.record("  *** Insulation thickness must be less than " + fixed(a.limitShown, 5, 2) +
                     std::string(units_.length) + " ***");
      return exitAfterPause(Ending::tooThick);
    }
    screen_.record(" ");
    if (c_.insulated) {
      screen_.record(sectionRule);
      screen_.record("  Idealized insulation thickness=" + fixed(a.idealizedShown, 6, 2) + leftText(units_.length, 14));
      screen_.pauseText(" Hit ENTER to continue...");
      e_.input += std::string(c_.continueReply) + "\n";
    }
    screen_.record(" ");
    screen_.record("  Processing...");
    if (a.outcome == Outcome::biotAboveOne) {
      screen_.record(" ");
      screen_.record(at(9, "**Error** Reduce the value of material thickness"));
      return exitAfterPause(Ending::biotAboveOne);
    }
    if (a.outcome == Outcome::unsatisfactory) {
      screen_.record(at(10, "** Unsatisfactory boundary conditions **"));
      screen_.record(at(10, "Specify longer time duration or reduced casing thickness"));
      return stop(Ending::unsatisfactory);
    }
    if (a.outcome == Outcome::incomplete) {
      screen_.record(at(10, "** Incomplete termination **"));
      screen_.record(at(10, "Specify shorter time duration or greater casing thickness"));
      screen_.record(at(10, "See KILVARNO.TXT file: \"Longer Duration Analysis\""));
      return stop(Ending::incomplete);
    }
    report(a, lines);
  }

  /// The values the layout cannot compute with: a bare run refuses them after "Processing...".
  void refuse() {
    if (!c_.insulated) {
      screen_.record(" ");
      screen_.record(" ");
      screen_.record("  Processing...");
    }
    screen_.record(" ");
    screen_.record(at(9, "**Error** " + std::string(c_.refusal)));
    exitAfterPause(Ending::refused);
  }

  void report(const Analysis& a, int lines) {
    const std::size_t lastRow = a.history.size();
    screen_.record(at(20, "-- Normal Termination --"));
    screen_.record(at(20, "Number of iterations performed = " + integer(static_cast<std::int64_t>(lastRow), 5)));
    std::string file;
    const auto tableRecord = [&](const std::string& record) {
      screen_.record(record);
      screen_.fileWrite();
      file += record + "\r\n";
    };
    // Each label ends just before its value's decimal point: T0 in column 10, ..., T9 in 64, T10 from 68 on.
    std::string header = "  TIME";
    for (int node = 0; node <= 10; ++node) {
      const int column = node < 10 ? 10 + 6 * node : 69;
      header = leftText(header, static_cast<std::size_t>(column - 1)) + "T" + std::to_string(node);
    }
    tableRecord(header);
    for (int line = 0; line < lines; ++line) {
      const reference::SchemeRow& row = a.history[shownRow(line, lines, lastRow) - 1];
      std::string record = " " + fixed(stored(Real(c_.initialTime) + row.time), 5, 3);
      for (const float t : row.t) record += " " + fixed(t, 5, 0);
      tableRecord(record);
    }
    screen_.record("  Units are seconds & degrees " + std::string(units_.degrees) + ".");
    screen_.record("  Output written to KILVA.OUT");
    e_.reportFile = file;
    screen_.fileOther();  // the report file's close
    screen_.fileOther();  // the parameter file's close
    stop(Ending::normal);
  }

  /// Reads one answer; false when it is the one answered badly, which ends the run.
  bool answer(std::string_view typed) {
    const bool bad = question_++ == c_.badAnswerAt;
    e_.input += std::string(bad ? c_.badAnswer : typed) + "\n";
    screen_.readStart();
    if (bad) {
      fatal(c_.badAnswerError, "READ", "CON", Ending::unreadableAnswer);
      return false;
    }
    screen_.readEnd();
    return true;
  }

  void exitAfterPause(Ending ending) {
    screen_.pauseText(" Hit ENTER to exit program.");
    e_.input += std::string(c_.exitReply) + "\n";
    screen_.commandOutput(c_.exitReplyShows);
    finish(ending);
  }
  void stop(Ending ending) {
    screen_.pauseText(closingRule);
    finish(ending);
  }
  void fatal(lineio::IoStatus number, std::string_view operation, std::string_view name, Ending ending) {
    e_.error = testing_support::expectedReport(number, operation, name);
    e_.exitStatus = 1;
    finish(ending);
  }
  void finish(Ending ending) {
    screen_.end();
    e_.ending = ending;
  }

  const Case& c_;
  reference::ScreenModel screen_;
  UnitTexts units_;
  Expectation e_;
  int question_ = 0;
};

// ---------------------------------------------------------------------------------------------

/// A scratch folder for one run; the program runs in its "run" subfolder, beside what starts it.
struct RunFolders {
  RunFolders() { fs::create_directory(run); }
  testing_support::ScratchFolder scratch;
  const fs::path root = scratch.path();
  const fs::path run = root / "run";
};

/// Names a case in test listings and failures.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

/// A standard stream the program is started without: "<&-", ">&-" or "2>&-" in the shell that starts it.
enum class ClosedStream { none, input, output, error };

/// Runs the case in a fresh folder and checks the screen, the error stream, the exit status and every file
/// left; with a stream closed at the start, the run must behave as with that stream on /dev/null.
void runAndCheck(const Case& c, ConsoleKind kind, ClosedStream closed = ClosedStream::none) {
  const bool readOnlyFile = c.fixture == ParameterFixture::readOnly;

  const RunFolders folders;
  const fs::path& folder = folders.run;
  const fs::path parameterPath = folder / parameterFileName(c.system);
  const fs::path reportPath = folder / "KILVA.OUT";
  const auto values = c.values.inFileOrder();

  std::optional<std::string> parameterBefore;
  switch (c.fixture) {
    case ParameterFixture::exampleFile:
      parameterBefore = testing_support::exampleFile(parameterFileName(c.system));
      // The shipped file is in the program's own layout, so accepting every default rewrites it unchanged.
      ASSERT_EQ(*parameterBefore, reference::rewrittenRecords(values));
      break;
    case ParameterFixture::handWritten:
    case ParameterFixture::readOnly: parameterBefore = handWrittenRecords(values); break;
    case ParameterFixture::elevenRecords: parameterBefore = reference::rewrittenRecords(values, 11); break;
    case ParameterFixture::missing: break;
  }
  if (parameterBefore) testing_support::writeFileBytes(parameterPath.string(), *parameterBefore);
  std::optional<std::string> reportBefore;
  if (c.oldReport == OldReport::longer) {
    std::string old;
    for (int i = 0; i < 40; ++i) old += oldReportText;
    reportBefore = old;
    testing_support::writeFileBytes(reportPath.string(), old);
  } else if (c.oldReport == OldReport::directory) {
    fs::create_directory(reportPath);
  }

  testing_support::RunOptions options;
  options.console = kind;
  std::string binary = KILVA_BINARY;
  if (readOnlyFile) {
    fs::permissions(parameterPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  if (readOnlyFile && geteuid() == 0) {
    // Root writes through any mode: the run is made by a user whom the mode binds.
    binary = testing_support::reachableProgram().path();
    ASSERT_TRUE(testing_support::handOverToUnprivilegedUser(folder));
    options.asUser = testing_support::unprivilegedUser;
  }
  if (closed != ClosedStream::none) {
    // Started by a shell that closes the stream first, as a cron job or a service may.
    const char* redirection = closed == ClosedStream::input ? "<&-" : closed == ClosedStream::output ? ">&-" : "2>&-";
    const std::string starter = (folders.root / "start-closed").string();
    testing_support::writeFileBytes(starter, "#!/bin/sh\nexec '" + binary + "' " + redirection + "\n");
    fs::permissions(starter, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    binary = starter;
  }

  const Expectation expected = Scenario(c, kind == ConsoleKind::terminal, parameterBefore, reportBefore).play();
  ASSERT_EQ(expected.ending, c.ending) << "the fixture does not lead to the ending the case names";

  const testing_support::ProgramRun run = testing_support::runProgram(binary, folder.string(), expected.input, options);
  ASSERT_FALSE(run.timedOut) << "output so far:\n" << run.output;
  EXPECT_EQ(run.output, closed == ClosedStream::output ? "" : expected.output);
  EXPECT_EQ(run.error, closed == ClosedStream::error ? "" : expected.error);
  EXPECT_EQ(run.exitStatus, expected.exitStatus);

  std::set<std::string> leftBehind;  // the files beside the two the run keeps
  for (const auto& entry : fs::directory_iterator(folder)) leftBehind.insert(entry.path().filename().string());
  leftBehind.erase(parameterPath.filename().string());
  leftBehind.erase("KILVA.OUT");
  std::set<std::string> madeByReplies;
  for (const auto& [name, copyOfParameterFile] : c.replyFiles) {
    madeByReplies.insert(std::string(name));
    const std::string bytes = testing_support::fileBytes((folder / name).string());
    EXPECT_EQ(bytes, copyOfParameterFile ? expected.parameterFile.value_or("") : "") << name;
  }
  EXPECT_EQ(leftBehind, madeByReplies) << "the pause replies ran other commands than the ones they name";

  if (expected.parameterFile) {
    EXPECT_EQ(testing_support::fileBytes(parameterPath.string()), *expected.parameterFile);
  } else {
    EXPECT_FALSE(fs::exists(parameterPath)) << "a parameter file was created";
  }
  if (c.oldReport == OldReport::directory) {
    EXPECT_TRUE(fs::is_directory(reportPath));
  } else if (expected.reportFile) {
    ASSERT_TRUE(fs::is_regular_file(reportPath));
    EXPECT_EQ(testing_support::fileBytes(reportPath.string()), *expected.reportFile);
  } else {
    EXPECT_FALSE(fs::exists(reportPath)) << "KILVA.OUT was created";
  }
}

class WholeRun : public ::testing::TestWithParam<std::tuple<Case, ConsoleKind>> {};

TEST_P(WholeRun, ShowsLeavesAndExitsAsTheRulesGive) {
  const auto& [c, kind] = GetParam();
  runAndCheck(c, kind);
}

std::string caseName(const ::testing::TestParamInfo<WholeRun::ParamType>& info) {
  const auto& [c, kind] = info.param;
  return std::string(c.name) + (kind == ConsoleKind::terminal ? "UnderTerminal" : "OverPipes");
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeRun,
                         ::testing::Combine(::testing::ValuesIn(cases),
                                            ::testing::Values(ConsoleKind::pipes, ConsoleKind::terminal)),
                         caseName);

const Case& caseNamed(std::string_view name) {
  for (const Case& c : cases) {
    if (c.name == name) return c;
  }
  throw std::invalid_argument("no case " + std::string(name));
}

/// A run started with a standard stream closed opens no file on that stream's number: everything goes as with the
/// stream on /dev/null, so no console text lands in a file and a closed input is the end of input.
TEST(ClosedStandardStream, RunsAsIfTheStreamWereOnDevNull) {
  const std::pair<const char*, ClosedStream> runs[] = {
      {"LettersAtReview", ClosedStream::error},      {"ReadOnlyParameterFile", ClosedStream::error},
      {"SiInsulated", ClosedStream::error},          {"CtrlZAtLinesQuestion", ClosedStream::output},
      {"ElevenRecords", ClosedStream::output},       {"BiotAboveOne", ClosedStream::output},
      {"SiBare", ClosedStream::output},              {"CtrlZAtUnitQuestion", ClosedStream::input},
  };
  for (const auto& [name, closed] : runs) {
    SCOPED_TRACE(name);
    runAndCheck(caseNamed(name), ConsoleKind::pipes, closed);
  }
}

/// The last pause takes its whole reply line, so the shell that started the program finds none of it to run.
TEST(LastPause, LeavesNothingOfALongReplyToTheShellAfterTheRun) {
  for (const ConsoleKind kind : {ConsoleKind::pipes, ConsoleKind::terminal}) {
    SCOPED_TRACE(kind == ConsoleKind::terminal ? "terminal" : "pipes");
    const RunFolders folders;
    const std::string shell = (folders.root / "shell").string();
    // What the shell reads after the program has ended is kept in a file instead of being run.
    testing_support::writeFileBytes(shell, "#!/bin/sh\n'" + std::string(KILVA_BINARY) + "'\ncat > ../AFTER_THE_RUN\n");
    fs::permissions(shell, fs::perms::owner_all);
    testing_support::RunOptions options;
    options.console = kind;
    // No parameter file: the unit answer, then the exit pause's reply; a terminal then gets Ctrl-D.
    const std::string input = "\n" + longReplyWithCommandTail + "\n" + (kind == ConsoleKind::terminal ? "\x04" : "");
    const testing_support::ProgramRun run =
        testing_support::runProgram(shell, folders.run.string(), input, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(run.output.ends_with(" Missing input file.\r\n Hit ENTER to exit program.\r\n\r\n")) << run.output;
    EXPECT_EQ(testing_support::fileBytes((folders.root / "AFTER_THE_RUN").string()), "");
    EXPECT_FALSE(fs::exists(folders.run / "TAIL_OF_REPLY_RAN"));
  }
}

/// The shipped examples: plausible values that end normally both insulated and not.
TEST(Examples, DefaultsGiveANormalTerminationWithEveryValueInItsField) {
  for (const auto& [system, values] : {std::pair{System::SI, siSteel}, std::pair{System::English, englishSteel}}) {
    for (const bool insulated : {true, false}) {
      const Analysis a = analyse(system, insulated, values);
      const std::string which = (system == System::SI ? "SI" : "English") + std::string(insulated ? " insulated" : "");
      EXPECT_EQ(a.outcome, Outcome::normal) << which;
      EXPECT_TRUE(a.stepsForDuration > 10 && a.history.size() < 9990) << which;
      EXPECT_LE(a.biotNumber, 1.0f) << which;
      if (insulated) {
        EXPECT_TRUE(a.insulationNodes >= 3 && a.insulationNodes <= 500) << which;
      }
      EXPECT_LT(values.timeDuration, 10.0f) << which;  // so every printed time fits F5.3
    }
  }
}

}  // namespace
