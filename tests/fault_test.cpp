// Faults of the whole program: files that refuse their records, full filesystems, input that ends or
// goes wrong anywhere, a run killed while it saves its values, and seeded random files and answers.
// Each run is checked for its exit status, its error stream and the two files it leaves.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lineio/fatal_error.h"
#include "tests/program_runner.h"
#include "tests/reference_model.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ConsoleKind;
using testing_support::exampleFile;
using testing_support::expectedReport;
using testing_support::fileBytes;
using testing_support::ProgramRun;
using testing_support::RunOptions;
using testing_support::unprivilegedUser;
using testing_support::writeFileBytes;
using reference::closingRule;
using reference::parameterRecord;

constexpr std::string_view siFile = "KILVA_SI.DAT";
constexpr std::string_view englishFile = "KILVA_EN.DAT";
constexpr std::string_view reportFile = "KILVA.OUT";
constexpr std::string_view exitPause = " Hit ENTER to exit program.";
constexpr std::string_view missingFileLine = " Missing input file.";
constexpr std::string_view readErrorLine = " Error -- Input file contains missing or invalid data";
constexpr std::size_t rewrittenFileBytes = 204;
constexpr std::size_t recordBytes = 17;
constexpr char endOfTerminalInput = 4;  // Ctrl-D at the start of a line: the terminal's end of input
constexpr char ctrlZ = 26;

// ---------------------------------------------------------------------------------------------
// Folders, files and runs.

/// A scratch folder holding the two example parameter files.
struct RunFolder : testing_support::ScratchFolder {
  RunFolder() {
    for (std::string_view name : {siFile, englishFile}) put(name, exampleFile(name));
  }
};

/// Runs the program in the folder with the typed input; another user runs the reachable copy.
ProgramRun runIn(const RunFolder& folder, std::string_view input, RunOptions options = {}) {
  options.timeout = std::chrono::milliseconds(20000);
  const std::string& binary = options.asUser ? testing_support::reachableProgram().path() : std::string(KILVA_BINARY);
  return testing_support::runProgram(binary, folder.path().string(), input, options);
}

/// The input that types each answer as one line.
std::string typed(const std::vector<std::string>& answers) {
  std::string input;
  for (const std::string& answer : answers) input += answer + "\n";
  return input;
}

/// Bytes with the control characters shown, for failure messages.
std::string visible(std::string_view bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

// ---------------------------------------------------------------------------------------------
// The dialogue of a run, question by question.

/// The review items in the order an insulated run offers them.
enum ReviewItem {
  timeDuration, initialTime, wallDensity, wallSpecificHeat, wallConductivity, wallThickness,
  insulationDensity, insulationSpecificHeat, insulationConductivity, insulationThickness,
  wallInitialTemperature, gasTemperature, heatTransferCoefficient, reviewItemCount
};

/// The parameter-file record (1 to 12) that holds a reviewed value; 0 for the initial time, never stored.
constexpr int recordOf[reviewItemCount] = {8, 0, 1, 2, 3, 4, 9, 10, 11, 12, 5, 6, 7};

bool offered(ReviewItem item, bool insulated) {
  return insulated || item < insulationDensity || item > insulationThickness;
}

/// What a run is asked and answers up to the rewrite of its parameter file.
struct Dialogue {
  std::string unitAnswer;   // "" for SI, "1" for English
  std::string linesAnswer;  // "" for 12 lines
  bool insulated = true;
  std::vector<std::pair<ReviewItem, std::string>> changes;  // review answers other than Enter

  /// One answer per question, in the order the questions come.
  std::vector<std::string> answers() const {
    std::vector<std::string> all{unitAnswer, linesAnswer, insulated ? "" : "1"};
    for (int item = 0; item < reviewItemCount; ++item) {
      if (!offered(static_cast<ReviewItem>(item), insulated)) continue;
      std::string answer;
      for (const auto& [changed, text] : changes) {
        if (changed == item) answer = text;
      }
      all.push_back(answer);
    }
    return all;
  }
  std::string_view parameterFile() const { return unitAnswer.empty() ? siFile : englishFile; }
};

/// A file of program-written records with the records of some reviewed values replaced by new fields.
std::string withRecords(std::string file, const std::vector<std::pair<ReviewItem, std::string>>& fields) {
  for (const auto& [item, field] : fields) {
    file.replace(static_cast<std::size_t>(recordOf[item] - 1) * recordBytes, recordBytes, parameterRecord(field));
  }
  return file;
}

// ---------------------------------------------------------------------------------------------
// Running as an unprivileged user and on a full filesystem.

/// Hands the folder to the unprivileged user (the caller is root); the reason when that user cannot run
/// the program there.
std::optional<std::string> handOverToUnprivilegedUser(const RunFolder& folder) {
  if (!testing_support::handOverToUnprivilegedUser(folder.path())) return "chown refused";
  const std::string& program = testing_support::reachableProgram().path();  // copied while still root
  const std::string refused = testing_support::checkInChild(
      [&]() -> std::string {
        return access(program.c_str(), X_OK) == 0 && access(folder.path().c_str(), W_OK) == 0 ? "" : "refused";
      },
      testing_support::ChildUser::unprivileged);
  if (!refused.empty()) return "user 65534 cannot reach the program or the folder";
  return std::nullopt;
}

/// Fills the filesystem that holds the folder until not one more byte fits.
void fillFilesystem(const fs::path& folder) {
  const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string chunk(65536, 'x');
  for (std::size_t size : {65536u, 4096u, 1024u, 1u}) {
    while (write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  fsync(fd);
  close(fd);
  sync();
}

/// A small filesystem mounted on a folder inside the run folder, unmounted at the end.
class SmallFilesystem {
 public:
  enum class Kind {
    tmpfs,        // keeps a whole page for every file that holds a byte
    inlineExt4,   // keeps small files inside their inode, so a growing one needs a new block
  };

  SmallFilesystem(const RunFolder& folder, Kind kind)
      : mountPoint_(folder.path() / "mnt"), image_(folder.path() / "image") {
    fs::create_directory(mountPoint_);
    if (geteuid() != 0) {
      refusal_ = "not root, so nothing can be mounted";
      return;
    }
    // Mounted in this test process's own namespace, so no mount outlives it.
    if (!testing_support::enterPrivateMountNamespace()) {
      refusal_ = "no private mount namespace here";
      return;
    }
    if (kind == Kind::tmpfs) {
      mounted_ = mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=64k") == 0;
    } else {
      const std::string commands = "truncate -s 1M '" + image_.string() +
                                   "' && mkfs.ext4 -q -F -b 1024 -I 256 -m 0 -N 32 -O inline_data,^has_journal '" +
                                   image_.string() + "' && mount -o loop '" + image_.string() + "' '" +
                                   mountPoint_.string() + "'";
      mounted_ = std::system((commands + " >/dev/null 2>&1").c_str()) == 0;
    }
    if (!mounted_) refusal_ = "the small filesystem could not be mounted here";
  }
  ~SmallFilesystem() {
    if (mounted_) umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;

  const std::optional<std::string>& refusal() const { return refusal_; }
  const fs::path& mountPoint() const { return mountPoint_; }

 private:
  fs::path mountPoint_;
  fs::path image_;
  bool mounted_ = false;
  std::optional<std::string> refusal_;
};

// ---------------------------------------------------------------------------------------------
// The files a run may leave.

/// Reads the first twelve records the way the parameter file's reader does for plain decimal fields.
std::optional<std::vector<float>> twelveValues(std::string_view file) {
  std::vector<float> values;
  while (values.size() < 12 && !file.empty()) {
    const std::size_t end = file.find('\n');
    std::string_view line = file.substr(0, end);
    file = end == std::string_view::npos ? std::string_view() : file.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string field;
    for (char c : line.substr(0, 14)) {
      if (c != ' ') field += c;
    }
    char* parsed = nullptr;
    const float value = std::strtof(field.c_str(), &parsed);
    if (field.empty() || parsed != field.data() + field.size()) return std::nullopt;
    values.push_back(value);
  }
  if (values.size() < 12) return std::nullopt;
  return values;
}

/// Exactly twelve records of 17 bytes: a blank, a number in 14 columns, CR LF.
bool isRewrittenFile(std::string_view file) {
  if (file.size() != rewrittenFileBytes) return false;
  for (std::size_t start = 0; start < file.size(); start += recordBytes) {
    const std::string_view one = file.substr(start, recordBytes);
    if (one[0] != ' ' || one.substr(15) != "\r\n") return false;
    std::string field(one.substr(1, 14));
    field.erase(0, field.find_first_not_of(' '));
    field.erase(field.find_last_not_of(' ') + 1);
    char* parsed = nullptr;
    std::strtof(field.c_str(), &parsed);
    if (field.empty() || parsed != field.data() + field.size()) return false;
  }
  return twelveValues(file).has_value();
}

/// A report file as the report leaves it: a header and the rows, 73 + 74 x lines bytes, that the screen
/// also showed, each record without its control column.
bool isReportOf(std::string_view file, std::string_view screen, std::optional<int> lines) {
  if (file.size() < 73 + 74 || (file.size() - 73) % 74 != 0) return false;
  if (lines && file.size() != 73 + 74 * static_cast<std::size_t>(*lines)) return false;
  std::string shown;
  for (std::size_t start = 0; start < file.size();) {
    const std::size_t end = file.find("\r\n", start);
    if (end == std::string_view::npos || file[start] != ' ') return false;
    shown += "\r\n" + std::string(file.substr(start + 1, end - start - 1));
    start = end + 2;
  }
  return screen.find(shown) != std::string_view::npos;
}

// ---------------------------------------------------------------------------------------------
// Files that refuse the records written to them.

struct RefusedFileCase {
  const char* name;
  Dialogue dialogue;
  std::function<void(const RunFolder&)> prepare;  // turns one file into the fault
  std::string report;                             // the expected error stream
  bool reportFileKept;                            // "KILVA.OUT" is left byte for byte as it was
  bool parameterFileRewritten;                    // false: the parameter file is left as it was
  bool unprivileged;                              // the refusal only holds for a user other than root
};

const std::string oldReport = " an older, longer report file\r\n" + std::string(1200, 'o') + "\r\n";

TEST(RefusedFiles, EndTheRunWithTheReportAndLoseNoSavedValue) {
  const Dialogue changedDuration{"", "", true, {{timeDuration, "2.5"}}};
  const Dialogue twentyLines{"", "20", true, {{timeDuration, "2.5"}}};
  const auto linkReportToDevFull = [](const RunFolder& f) { fs::create_symlink("/dev/full", f.file(reportFile)); };
  const auto readOnly = [](std::string_view name) {
    return [name](const RunFolder& f) {
      f.put(reportFile, oldReport);
      fs::permissions(f.file(name), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    };
  };
  const RefusedFileCase cases[] = {
      {"KILVA.OUT a link to /dev/full, the report written out at its close", changedDuration, linkReportToDevFull,
       expectedReport(lineio::errorNoSpaceLeft, "CLOSE", reportFile), false, true, false},
      {"KILVA.OUT a link to /dev/full, a report longer than the buffer", twentyLines, linkReportToDevFull,
       expectedReport(lineio::errorNoSpaceLeft, "WRITE", reportFile), false, true, false},
      {"read-only KILVA.OUT", changedDuration, readOnly(reportFile),
       expectedReport(lineio::errorWriteRefused, "WRITE", reportFile), true, true, true},
      {"read-only parameter file", changedDuration, readOnly(siFile),
       expectedReport(lineio::errorWriteRefused, "WRITE", siFile), true, false, true},
  };
  std::string skipped;
  for (const auto& [name, dialogue, prepare, report, reportFileKept, parameterFileRewritten, unprivileged] : cases) {
    SCOPED_TRACE(name);
    RunFolder folder;
    prepare(folder);
    RunOptions options;
    // A user other than root already owns the folder, and the file's mode binds that user.
    if (unprivileged && geteuid() == 0) {
      if (const auto refusal = handOverToUnprivilegedUser(folder)) {
        skipped += std::string(name) + ": " + *refusal + "; ";
        continue;
      }
      options.asUser = unprivilegedUser;
    }
    const std::string parameterBefore = folder.bytes(siFile);
    const std::string reportBefore = folder.has(reportFile) && !fs::is_symlink(folder.file(reportFile))
                                         ? folder.bytes(reportFile) : "";
    const ProgramRun run = runIn(folder, typed(dialogue.answers()) + "\n", options);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(visible(run.error), visible(report));
    const std::string parameterAfter = folder.bytes(siFile);
    EXPECT_EQ(parameterAfter,
              parameterFileRewritten ? withRecords(parameterBefore, {{timeDuration, "2.50000"}}) : parameterBefore);
    if (reportFileKept) {
      EXPECT_EQ(folder.bytes(reportFile), reportBefore);
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "not run here: " << skipped;
}

// ---------------------------------------------------------------------------------------------
// A full filesystem.

struct FullFilesystemCase {
  const char* name;
  SmallFilesystem::Kind kind;
  std::string parameterFile;          // the old parameter file on the filesystem
  std::optional<std::string> report;  // an old "KILVA.OUT", or none
  std::string expectedError;
  bool parameterFileRewritten;        // false: the old values are left intact
  std::size_t reportBytesAfter;       // what "KILVA.OUT" holds when the run has ended
};

TEST(FullFilesystem, RefusesTheGrowingFileWithF6422AndKeepsTheOldValues) {
  // Twelve short records: the rewrite's 204 bytes need more room than the file holds.
  const std::string shortRecords = "7.85\n.46\n25\n3\n20\n2800\n3000\n3\n1.1\n1.7\n.25\n2\n";
  const std::string programWritten = exampleFile(siFile);
  const FullFilesystemCase cases[] = {
      {"full tmpfs: the new report file cannot grow; the parameter file still gets the values",
       SmallFilesystem::Kind::tmpfs, programWritten, std::nullopt,
       expectedReport(lineio::errorNoSpaceLeft, "CLOSE", reportFile), true, 0},
      // The rewrite is written out before the node layout, so the run ends there and the old report stays.
      {"full small filesystem: the short parameter file cannot grow to twelve full records",
       SmallFilesystem::Kind::inlineExt4, shortRecords, std::string(961, 'o'),
       expectedReport(lineio::errorNoSpaceLeft, "WRITE", siFile), false, 961},
  };
  const Dialogue dialogue{"", "", true, {{timeDuration, "2.5"}}};
  std::string skipped;
  for (const auto& [name, kind, parameterFile, report, expectedError, parameterFileRewritten, reportBytesAfter] :
       cases) {
    SCOPED_TRACE(name);
    RunFolder folder;
    SmallFilesystem filesystem(folder, kind);
    if (filesystem.refusal()) {
      skipped += std::string(name) + ": " + *filesystem.refusal() + "; ";
      continue;
    }
    writeFileBytes((filesystem.mountPoint() / siFile).string(), parameterFile);
    if (report) writeFileBytes((filesystem.mountPoint() / reportFile).string(), *report);
    fillFilesystem(filesystem.mountPoint());

    const ProgramRun run = testing_support::runProgram(KILVA_BINARY, filesystem.mountPoint().string(),
                                                       typed(dialogue.answers()) + "\n");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(visible(run.error), visible(expectedError));
    const std::string after = fileBytes((filesystem.mountPoint() / siFile).string());
    EXPECT_EQ(visible(after),
              visible(parameterFileRewritten ? withRecords(programWritten, {{timeDuration, "2.50000"}})
                                             : parameterFile));
    EXPECT_EQ(fileBytes((filesystem.mountPoint() / reportFile).string()).size(), reportBytesAfter);
  }
  if (!skipped.empty()) GTEST_SKIP() << "not run here: " << skipped;
}

// ---------------------------------------------------------------------------------------------
// The end of input at every question and at every pause.

/// How the end of the input is typed after the answers.
struct InputEnd {
  const char* name;
  ConsoleKind console;
  std::string bytes;
};

const InputEnd inputEnds[] = {
    {"end of the pipe", ConsoleKind::pipes, ""},
    {"a last line without a line end", ConsoleKind::pipes, "2"},
    {"a line ending in Ctrl-Z", ConsoleKind::pipes, std::string("3") + ctrlZ + "\n"},
    {"Ctrl-Z alone, CR LF", ConsoleKind::pipes, std::string(1, ctrlZ) + "\r\n"},
    {"Ctrl-D at a terminal", ConsoleKind::terminal, std::string(1, endOfTerminalInput)},
    {"Ctrl-Z at a terminal", ConsoleKind::terminal, std::string(1, ctrlZ) + "\n"},
};

TEST(EndOfInput, AtEveryQuestionEndsTheRunWithF6501AndTouchesNoFile) {
  const Dialogue dialogues[] = {{"", "", true, {}}, {"1", "", false, {}}};
  int runs = 0;
  for (const Dialogue& dialogue : dialogues) {
    const std::vector<std::string> answers = dialogue.answers();
    for (std::size_t question = 0; question < answers.size(); ++question) {
      const InputEnd& end = inputEnds[question % std::size(inputEnds)];
      for (const bool reportFileExists : {false, true}) {
        SCOPED_TRACE(std::string(dialogue.parameterFile()) + ", question " + std::to_string(question + 1) + ", " +
                     end.name + (reportFileExists ? ", KILVA.OUT present" : ", no KILVA.OUT"));
        RunFolder folder;
        if (reportFileExists) folder.put(reportFile, oldReport);
        const std::vector<std::string> before(answers.begin(), answers.begin() + static_cast<long>(question));
        RunOptions options;
        options.console = end.console;
        const ProgramRun run = runIn(folder, typed(before) + end.bytes, options);
        ++runs;
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(visible(run.error), visible(expectedReport(lineio::errorEndOfInput, "READ", "CON")));
        EXPECT_EQ(folder.bytes(siFile), exampleFile(siFile));
        EXPECT_EQ(folder.bytes(englishFile), exampleFile(englishFile));
        if (reportFileExists) {
          EXPECT_EQ(folder.bytes(reportFile), oldReport);
        } else if (question == 0) {
          EXPECT_FALSE(folder.has(reportFile)) << "the unit-system answer comes before any file is opened";
        } else {
          EXPECT_EQ(folder.bytes(reportFile), "");
        }
      }
    }
  }
  EXPECT_EQ(runs, 2 * (16 + 12));
}

struct PauseCase {
  const char* name;
  Dialogue dialogue;
  bool parameterFileMissing;
  std::string lastOutput;     // how the screen ends over pipes
  std::string terminalEnd;    // what a terminal shows after that: the line end owed to an open line
  bool reportWritten;         // "KILVA.OUT" holds the table of 12 lines
  std::vector<std::pair<ReviewItem, std::string>> savedRecords;  // the changed records; none when not rewritten
};

TEST(EndOfInput, AtEveryPauseIsAnEmptyReply) {
  const std::string exitPauseEnd = std::string(exitPause) + "\r\n\r\n";
  const PauseCase cases[] = {
      {"missing parameter file", {"", "", true, {}}, true,
       std::string(missingFileLine) + "\r\n" + exitPauseEnd, "", false, {}},
      {"insulated run, the pause after the idealized thickness", {"", "", true, {{timeDuration, "2.5"}}}, false,
       closingRule + "\r\n", "\r\n", true, {{timeDuration, "2.50000"}}},
      {"insulation too thick", {"", "", true, {{insulationThickness, "50"}}}, false,
       " mm. ***\r\n" + exitPauseEnd, "", false, {{insulationThickness, "50.00000"}}},
      {"Biot number above 1", {"", "", false, {{heatTransferCoefficient, "100000"}}}, false,
       "**Error** Reduce the value of material thickness\r\n" + exitPauseEnd, "", false,
       {{heatTransferCoefficient, "100000.00000"}}},
  };
  for (const auto& [name, dialogue, parameterFileMissing, lastOutput, terminalEnd, reportWritten, savedRecords] :
       cases) {
    for (const ConsoleKind console : {ConsoleKind::pipes, ConsoleKind::terminal}) {
      SCOPED_TRACE(std::string(name) + (console == ConsoleKind::terminal ? ", terminal" : ", pipes"));
      RunFolder folder;
      if (parameterFileMissing) folder.remove(siFile);
      std::vector<std::string> answers = dialogue.answers();
      if (parameterFileMissing) answers.resize(1);
      RunOptions options;
      options.console = console;
      const std::string end = console == ConsoleKind::terminal ? std::string(1, endOfTerminalInput) : "";
      const ProgramRun run = runIn(folder, typed(answers) + end, options);
      EXPECT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.error, "");
      const std::string last = lastOutput + (console == ConsoleKind::terminal ? terminalEnd : "");
      EXPECT_TRUE(run.output.ends_with(last)) << visible(run.output.substr(run.output.size() - 200));
      if (parameterFileMissing) {
        EXPECT_FALSE(folder.has(siFile)) << "a parameter file is never created";
      } else {
        const std::string example = exampleFile(siFile);
        EXPECT_EQ(folder.bytes(siFile), withRecords(example, savedRecords));
      }
      EXPECT_EQ(folder.bytes(reportFile).size(), reportWritten ? 73u + 74u * 12u : 0u);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Lines the console refuses.

struct ConsoleLineCase {
  const char* name;
  ConsoleKind console;
  std::string line;  // typed as the time-duration answer
  lineio::IoStatus number;
};

TEST(ConsoleLines, TooLongAtATerminalIsF6407AndCtrlZAtTheEndIsTheEndOfInput) {
  const std::string field = "2.5           ";  // the 14 columns of the answer
  const auto lineOf = [&](std::size_t length) { return field + std::string(length - field.size(), 'x'); };
  const ConsoleLineCase cases[] = {
      {"130 characters at a terminal are read", ConsoleKind::terminal, lineOf(130), lineio::errorEndOfInput},
      {"131 characters at a terminal", ConsoleKind::terminal, lineOf(131), lineio::errorInputLineTooLong},
      {"300 characters at a terminal", ConsoleKind::terminal, lineOf(300), lineio::errorInputLineTooLong},
      {"300 characters over a pipe are read", ConsoleKind::pipes, lineOf(300), lineio::errorEndOfInput},
      {"a number ending in Ctrl-Z", ConsoleKind::pipes, std::string("2.5") + ctrlZ, lineio::errorEndOfInput},
      {"a number ending in Ctrl-Z at a terminal", ConsoleKind::terminal, std::string("2.5") + ctrlZ,
       lineio::errorEndOfInput},
      {"Ctrl-Z before the number is no number", ConsoleKind::pipes, std::string(1, ctrlZ) + "2.5",
       lineio::errorNotAReal},
  };
  for (const auto& [name, console, line, number] : cases) {
    SCOPED_TRACE(name);
    RunFolder folder;
    folder.put(reportFile, oldReport);
    RunOptions options;
    options.console = console;
    const std::string end = console == ConsoleKind::terminal ? std::string(1, endOfTerminalInput) : "";
    // The line answers the time duration; when it is read, the initial-time question meets the end of input.
    const ProgramRun run = runIn(folder, typed({"", "", "", line}) + end, options);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(visible(run.error), visible(expectedReport(number, "READ", "CON")));
    EXPECT_EQ(folder.bytes(siFile), exampleFile(siFile));
    EXPECT_EQ(folder.bytes(reportFile), oldReport);
  }
}

// ---------------------------------------------------------------------------------------------
// A run killed while it saves its values.

/// Starts the program in the folder with the whole input waiting in its pipe; output is thrown away.
/// On a given processor the program runs only when nothing else there wants to, so a test that waits on
/// that processor for one of its file changes stops it right after the change.
pid_t startDetached(const RunFolder& folder, std::string_view input, std::optional<int> processor = std::nullopt) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child == 0) {
    if (processor) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(*processor, &one);
      const sched_param idle{0};
      if (sched_setaffinity(0, sizeof one, &one) != 0 || sched_setscheduler(0, SCHED_IDLE, &idle) != 0) _exit(126);
    }
    const int nowhere = open("/dev/null", O_WRONLY);
    if (dup2(pipeFds[0], 0) < 0 || dup2(nowhere, 1) < 0 || dup2(nowhere, 2) < 0) _exit(126);
    close(pipeFds[1]);
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    execl(KILVA_BINARY, KILVA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[0]);
  if (write(pipeFds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("the answers do not fit the pipe");
  }
  close(pipeFds[1]);
  return child;
}

/// Waits for the child and tells whether it was killed.
bool reapWasKilled(pid_t child) { return testing_support::waitForChild(child).killed; }

/// Pins this thread to one processor for its lifetime, then lets it run anywhere again.
class PinnedToOneProcessor {
 public:
  PinnedToOneProcessor() {
    sched_getaffinity(0, sizeof before_, &before_);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) processor_ = cpu;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor_, &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  ~PinnedToOneProcessor() { sched_setaffinity(0, sizeof before_, &before_); }
  PinnedToOneProcessor(const PinnedToOneProcessor&) = delete;
  PinnedToOneProcessor& operator=(const PinnedToOneProcessor&) = delete;
  int processor() const { return processor_; }

 private:
  cpu_set_t before_{};
  int processor_ = 0;
};

/// Kills the run right after its n-th change of the parameter file (room reserved, records written,
/// old tail cut off: each is one change); a run that makes fewer changes is let finish.
bool killAfterChange(const RunFolder& folder, std::string_view input, int change) {
  const PinnedToOneProcessor pinned;
  const int watch = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(watch, folder.file(siFile).c_str(), IN_MODIFY);
  const pid_t child = startDetached(folder, input, pinned.processor());
  int seen = 0;
  while (seen < change) {
    pollfd changed{watch, POLLIN, 0};
    if (poll(&changed, 1, 10000) <= 0) break;
    char events[4096];
    const ssize_t got = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(sizeof(inotify_event)) +
                                         reinterpret_cast<const inotify_event*>(events + at)->len) {
      ++seen;
    }
  }
  if (seen >= change) kill(child, SIGKILL);
  close(watch);
  return reapWasKilled(child);
}

/// Kills the run at a random moment of its run time.
bool killAtRandom(const RunFolder& folder, std::string_view input, std::mt19937& random,
                  std::chrono::microseconds runTime) {
  const pid_t child = startDetached(folder, input);
  const auto delay = std::uniform_int_distribution<long>(0, static_cast<long>(runTime.count()))(random);
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay);
  while (std::chrono::steady_clock::now() < until) {
  }
  kill(child, SIGKILL);
  return reapWasKilled(child);
}

TEST(KilledRun, LeavesEitherTheOldOrTheNewTwelveValues) {
  const std::vector<float> oldValues{7.85f, 0.46f, 25.0f, 3.0f, 20.0f, 2800.0f, 3000.0f, 3.0f, 1.1f, 1.7f, 0.25f, 2.0f};
  const std::string shortRecords = "7.85\n.46\n25\n3\n20\n2800\n3000\n3\n1.1\n1.7\n.25\n2";
  const std::string programWritten = exampleFile(siFile);
  const std::string oldFiles[] = {
      shortRecords + "\n",                                   // the rewrite makes the file grow
      shortRecords,                                          // the same, its last record without a line end
      programWritten + parameterRecord("99.00000") + parameterRecord("1.00000") + " three records more than twelve\r\n",  // shrink
  };
  const Dialogue dialogue{"", "", true,
                          {{timeDuration, "2.9"}, {wallDensity, "7.9"}, {wallSpecificHeat, ".47"},
                           {wallConductivity, "26"}, {wallThickness, "3.1"}, {insulationDensity, "1.2"},
                           {insulationSpecificHeat, "1.8"}, {insulationConductivity, ".26"},
                           {insulationThickness, "2.1"}, {wallInitialTemperature, "21"}, {gasTemperature, "2900"},
                           {heatTransferCoefficient, "3100"}}};
  const std::vector<float> newValues{7.9f, 0.47f, 26.0f, 3.1f, 21.0f, 2900.0f, 3100.0f, 2.9f, 1.2f, 1.8f, 0.26f, 2.1f};
  const std::string input = typed(dialogue.answers()) + "\n";
  ASSERT_EQ(twelveValues(programWritten), oldValues);

  std::mt19937 random(20240601);
  int killed = 0;
  int runs = 0;
  for (const std::string& oldFile : oldFiles) {
    RunFolder timing;
    timing.put(siFile, oldFile);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(reapWasKilled(startDetached(timing, input)));
    const auto runTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(twelveValues(timing.bytes(siFile)), newValues) << "a whole run saves the new values";

    constexpr int stopsAtChanges = 3;
    constexpr int randomStops = 16;
    for (int attempt = 0; attempt < stopsAtChanges + randomStops; ++attempt) {
      RunFolder folder;
      folder.put(siFile, oldFile);
      const bool atChange = attempt < stopsAtChanges;
      killed += (atChange ? killAfterChange(folder, input, attempt + 1) : killAtRandom(folder, input, random, runTime))
                    ? 1 : 0;
      ++runs;
      const std::string after = folder.bytes(siFile);
      const auto values = twelveValues(after);
      EXPECT_TRUE(values == oldValues || values == newValues)
          << (atChange ? "killed after file change " + std::to_string(attempt + 1) : "killed at random")
          << ", the file afterwards: " << visible(after);
    }
  }
  std::printf("%d of %d runs were killed before they ended\n", killed, runs);
}

TEST(KilledRun, AtAPauseAfterTheRewriteFindsTheReviewedValuesSaved) {
  // The reply's command stops the program that runs it, as Ctrl-C, a hang-up or a kill at the pause would.
  const std::vector<std::pair<ReviewItem, std::string>> changes{{timeDuration, "2.5"},
                                                                {heatTransferCoefficient, "100000"}};
  const auto saved = withRecords(exampleFile(siFile), {{timeDuration, "2.50000"},
                                                                   {heatTransferCoefficient, "100000.00000"}});
  const std::pair<const char*, Dialogue> pauses[] = {
      {"the pause after the idealized thickness", Dialogue{"", "", true, changes}},
      {"the exit pause after a Biot number above 1", Dialogue{"", "", false, changes}},
  };
  for (const auto& [pause, dialogue] : pauses) {
    for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGKILL}) {
      SCOPED_TRACE(std::string(pause) + ", signal " + std::to_string(signal));
      RunFolder folder;
      const ProgramRun run = runIn(folder, typed(dialogue.answers()) + "kill -" + std::to_string(signal) + " $PPID\n");
      EXPECT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitStatus, -1) << "the run was not stopped at the pause";
      EXPECT_EQ(visible(folder.bytes(siFile)), visible(saved));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Random files and random answers, seeded so that every failure can be run again.

/// The four ways a run may end.
enum class Ending { errorReport, closingRule, exitPause, readError };

/// Names an ending in failures.
void PrintTo(Ending ending, std::ostream* out) {
  constexpr const char* names[] = {"error report", "closing rule", "exit pause", "read error"};
  *out << names[static_cast<int>(ending)];
}

/// Every way a run may end, checked on what it leaves.
struct RunEndingCheck {
  /// The ending of a run that problems() finds well ended.
  static Ending ending(const ProgramRun& run) {
    if (run.exitStatus == 1) return Ending::errorReport;
    if (run.output.ends_with(closingRule + "\r\n") || run.output.ends_with(closingRule + "\r\n\r\n")) {
      return Ending::closingRule;
    }
    if (run.output.ends_with(std::string(readErrorLine) + "\r\n")) return Ending::readError;
    return Ending::exitPause;
  }

  /// The run ended in one of the four endings; an empty result, or what is wrong.
  static std::string problems(const ProgramRun& run) {
    if (run.timedOut) return "the run did not end";
    if (run.exitStatus == 1) {
      return wellFormedReport(run.error) ? "" : "a malformed error report: " + visible(run.error);
    }
    if (run.exitStatus != 0) return "exit status " + std::to_string(run.exitStatus);
    if (!run.error.empty()) return "an orderly end wrote to the error stream: " + visible(run.error);
    for (const std::string& tail : {closingRule + "\r\n", closingRule + "\r\n\r\n", std::string(exitPause) + "\r\n",
                                    std::string(exitPause) + "\r\n\r\n", std::string(readErrorLine) + "\r\n"}) {
      if (run.output.ends_with(tail)) return "";
    }
    return "an orderly end without its closing text: " +
           visible(run.output.substr(run.output.size() > 120 ? run.output.size() - 120 : 0));
  }

  /// One report: an empty line, "run-time error F6nnn: OP(NAME)" and "- " with the explanation of the number.
  static bool wellFormedReport(const std::string& error) {
    static const std::set<lineio::IoStatus> numbers{
        lineio::errorIntegerTooLarge, lineio::errorNotAnInteger, lineio::errorSecondDecimalPoint,
        lineio::errorNotAReal, lineio::errorRealOutOfRange, lineio::errorInputLineTooLong, lineio::errorOpenInvalid,
        lineio::errorAccessDenied, lineio::errorFileExists, lineio::errorNoSuchFile, lineio::errorTooManyOpenFiles,
        lineio::errorWriteRefused, lineio::errorNoSpaceLeft, lineio::errorUnreadable, lineio::errorEndOfInput};
    static const std::set<std::string> operations{"READ", "WRITE", "OPEN", "CLOSE", "REWIND"};
    static const std::set<std::string> names{"CON", std::string(reportFile), std::string(siFile),
                                             std::string(englishFile)};
    const std::string start = "\r\nrun-time error F";
    const std::size_t open = error.find('('), close = error.find(')');
    if (error.rfind(start, 0) != 0 || open == std::string::npos || close < open) return false;
    const std::string digits = error.substr(start.size(), 4);
    if (digits.size() != 4 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const int number = std::stoi(digits);
    const std::string operation = error.substr(start.size() + 6, open - start.size() - 6);
    const std::string name = error.substr(open + 1, close - open - 1);
    return numbers.count(number) == 1 && operations.count(operation) == 1 && names.count(name) == 1 &&
           error == expectedReport(number, operation, name);
  }
};

/// One random run: the folder's files, the console and the typed bytes.
struct RandomRun {
  std::string parameterFile;             // the chosen system's file, or empty for a missing one
  bool parameterFileMissing = false;
  std::optional<std::string> reportFile;  // an old "KILVA.OUT", or none
  ConsoleKind console = ConsoleKind::pipes;
  std::string input;
  std::optional<int> outputLines;        // known when the line-count answer is a plain one
};

/// Random bytes biased towards what a record holds.
std::string randomFileBytes(std::mt19937& random) {
  static constexpr std::string_view alphabet = "0123456789      .+-eEdD,\t\r\n\n\n\x1a\x00xyz#l";
  std::uniform_int_distribution<std::size_t> length(0, 400), pick(0, alphabet.size() - 1), byte(0, 255);
  std::bernoulli_distribution anyByte(0.1);
  std::string bytes(length(random), ' ');
  for (char& c : bytes) c = anyByte(random) ? static_cast<char>(byte(random)) : alphabet[pick(random)];
  return bytes;
}

/// Twelve records of random numbers: zero, negative, tiny and huge values, and some that do not read.
std::string randomRecords(std::mt19937& random) {
  static const char* const values[] = {"0", "-1", "1E-30", "3.4E38", "-3.4E38", "1E20", "7.85", ".46", "25", "3",
                                       "20", "2800", "3000", "1.1", "1.7", ".25", "2", "1E-6", "999999", "1.5-2",
                                       "-0", "12345678901234", "", "5", "0.001"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(values) - 1);
  std::bernoulli_distribution broken(0.03);
  std::string file;
  for (int i = 0; i < 12; ++i) file += std::string(broken(random) ? "1x" : values[pick(random)]) + "\r\n";
  return file;
}

/// One random answer line (without its line end): mostly one that reads, sometimes one that may not.
std::string randomAnswer(std::mt19937& random) {
  std::uniform_int_distribution<int> kind(0, 49), digit(0, 9), count(1, 6), letter(0, 25);
  const auto digits = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('0' + digit(random));
    return text;
  };
  switch (kind(random)) {
    case 0: return digits(count(random));
    case 1: return (digit(random) < 5 ? "-" : "+") + digits(count(random)) + "." + digits(count(random));
    case 2: return digits(1) + "." + digits(2) + (digit(random) < 5 ? "E" : "-") + digits(1);
    case 3: return "  " + digits(2) + " " + digits(1);
    case 4: return digits(1) + "," + digits(2);
    case 5: return std::string(1, "+-.#l"[digit(random) % 5]);
    case 6: return digits(1) + "\r";  // typed with CR LF
    case 7: {
      std::string text;
      for (int i = count(random); i > 0; --i) text += static_cast<char>('a' + letter(random));
      return text;
    }
    case 8: return digits(count(random)) + std::string(1, ctrlZ);
    case 9: return std::string(static_cast<std::size_t>(120 + 10 * digit(random)), digit(random) < 5 ? ' ' : '7');
    default: return "";
  }
}

RandomRun randomRun(std::mt19937& random) {
  RandomRun run;
  std::uniform_int_distribution<int> percent(0, 99);
  const int fileKind = percent(random);
  run.parameterFileMissing = fileKind < 8;
  if (fileKind < 15) {
    run.parameterFile = randomFileBytes(random);
  } else if (fileKind < 35) {
    run.parameterFile = randomRecords(random);
  } else {
    run.parameterFile = exampleFile(siFile);
  }
  if (percent(random) < 40) run.reportFile = oldReport;
  run.console = percent(random) < 25 ? ConsoleKind::terminal : ConsoleKind::pipes;

  // The first two answers are mostly plain ones, so that the run goes deep and its table length is known.
  static const std::pair<const char*, int> lineAnswers[] = {{"", 12}, {"0", 12}, {"-5", 12}, {"7", 7}, {"1 2", 12},
                                                            {"3", 3}, {"1", 1}, {"15", 15}, {"2,5", 2}, {"+", 12}};
  std::vector<std::string> answers;
  if (percent(random) < 80) {
    answers.push_back("");  // SI, the file prepared above
    const auto& [text, lines] = lineAnswers[static_cast<std::size_t>(percent(random)) % std::size(lineAnswers)];
    answers.push_back(text);
    run.outputLines = lines;
  }
  // Half the scripts hold enough lines for every question and pause of the longest dialogue.
  const int more = percent(random) < 50 ? 18 : std::uniform_int_distribution<int>(0, 18)(random);
  for (int i = 0; i < more; ++i) answers.push_back(randomAnswer(random));
  for (const std::string& answer : answers) run.input += answer + "\n";
  if (percent(random) < 15) run.input += randomAnswer(random);  // a last line without its line end
  if (run.console == ConsoleKind::terminal) {
    // Long lines must fit the terminal's line buffer, and the input always ends: a partial line is sent
    // by the first Ctrl-D, and the second ends the input.
    run.input.resize(std::min<std::size_t>(run.input.size(), 2000));
    run.input += std::string(2, endOfTerminalInput);
  }
  return run;
}

/// Whether a parameter file is as it was, or holds twelve rewritten records.
bool parameterFileAllowed(const RunFolder& folder, std::string_view name, const std::optional<std::string>& before) {
  if (!before) return !folder.has(name);
  const std::string after = folder.bytes(name);
  return after == *before || isRewrittenFile(after);
}

/// What the run left in the folder that no ending allows; empty when all is well.
std::string fileProblems(const RunFolder& folder, const RandomRun& random, const ProgramRun& run,
                         const std::set<std::string>& namesBefore) {
  std::string problems;
  std::set<std::string> namesAfter = folder.names();
  namesAfter.insert(std::string(reportFile));
  std::set<std::string> expectedNames = namesBefore;
  expectedNames.insert(std::string(reportFile));
  if (namesAfter != expectedNames) problems += "files were created or removed; ";

  const std::optional<std::string> siBefore =
      random.parameterFileMissing ? std::nullopt : std::optional<std::string>(random.parameterFile);
  const std::optional<std::string> englishBefore = exampleFile(englishFile);
  if (!parameterFileAllowed(folder, siFile, siBefore)) {
    problems += "KILVA_SI.DAT is neither unchanged nor twelve rewritten records: " + visible(folder.bytes(siFile));
  }
  if (!parameterFileAllowed(folder, englishFile, englishBefore)) {
    problems += "KILVA_EN.DAT is neither unchanged nor twelve rewritten records; ";
  }
  const bool siChanged = siBefore && folder.bytes(siFile) != *siBefore;
  if (siChanged && folder.bytes(englishFile) != *englishBefore) problems += "both parameter files changed; ";

  if (!folder.has(reportFile)) {
    if (random.reportFile) problems += "KILVA.OUT was removed; ";
    return problems;
  }
  const std::string report = folder.bytes(reportFile);
  const bool untouched = report == random.reportFile.value_or("") || report.empty();
  if (!untouched && !isReportOf(report, run.output, random.outputLines)) {
    problems += "KILVA.OUT is neither unchanged, empty nor the whole table the screen shows; ";
  }
  return problems;
}

/// Runs the script in a fresh folder and checks its ending and files; the ending, or none on a failure.
std::optional<Ending> runAndCheck(const RandomRun& script, unsigned seed) {
  RunFolder folder;
  if (script.parameterFileMissing) {
    folder.remove(siFile);
  } else {
    folder.put(siFile, script.parameterFile);
  }
  if (script.reportFile) folder.put(reportFile, *script.reportFile);
  // A pause reply is run as a command: here it runs a program that does nothing.
  folder.put("kilva", "#!/bin/sh\nCOMSPEC=/bin/true exec '" KILVA_BINARY "'\n");
  fs::permissions(folder.file("kilva"), fs::perms::owner_all);
  const std::set<std::string> namesBefore = folder.names();

  RunOptions options;
  options.console = script.console;
  options.timeout = std::chrono::milliseconds(20000);
  const ProgramRun run =
      testing_support::runProgram(folder.file("kilva"), folder.path().string(), script.input, options);
  const std::string problems = RunEndingCheck::problems(run) + fileProblems(folder, script, run, namesBefore);
  EXPECT_EQ(problems, "") << "seed " << seed << (script.console == ConsoleKind::terminal ? ", terminal" : ", pipes")
                          << ", input: " << visible(script.input) << "\nparameter file: "
                          << visible(script.parameterFileMissing ? "(missing)" : script.parameterFile)
                          << "\nscreen tail: "
                          << visible(run.output.substr(run.output.size() > 300 ? run.output.size() - 300 : 0))
                          << "\nerror: " << visible(run.error);
  if (!problems.empty()) return std::nullopt;
  return RunEndingCheck::ending(run);
}

/// Each of the endings came in the batch, so a battery that stops reaching deep fails.
void expectEveryEnding(const std::set<Ending>& reached, std::initializer_list<Ending> endings) {
  for (const Ending ending : endings) EXPECT_EQ(reached.count(ending), 1u) << testing::PrintToString(ending);
}

class RandomRuns : public testing::TestWithParam<int> {};

TEST_P(RandomRuns, EachEndsInOneOfTheFourEndingsWithItsFilesAllowed) {
  constexpr int runsPerBatch = 60;
  std::set<Ending> reached;
  for (int index = 0; index < runsPerBatch; ++index) {
    const unsigned seed = 1000u * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(index);
    std::mt19937 random(seed);
    if (const auto ending = runAndCheck(randomRun(random), seed)) reached.insert(*ending);
  }
  expectEveryEnding(reached, {Ending::errorReport, Ending::closingRule, Ending::exitPause, Ending::readError});
}

INSTANTIATE_TEST_SUITE_P(Seeded, RandomRuns, testing::Range(0, 6));

TEST(RandomParameterFiles, WithEveryDefaultAcceptedEndInOneOfTheFourEndings) {
  std::set<Ending> reached;
  for (unsigned seed = 0; seed < 60; ++seed) {
    std::mt19937 random(90000 + seed);
    RandomRun script;
    script.parameterFile = seed % 3 == 0 ? randomFileBytes(random) : randomRecords(random);
    // Insulated and not, each default accepted and every pause answered.
    script.input = typed(Dialogue{"", "", seed % 2 == 0, {}}.answers()) + "\n";
    script.outputLines = 12;
    if (const auto ending = runAndCheck(script, 90000 + seed)) reached.insert(*ending);
  }
  // Every answer reads and the folder takes every write, so no run ends in an error report.
  expectEveryEnding(reached, {Ending::closingRule, Ending::exitPause, Ending::readError});
}

}  // namespace
