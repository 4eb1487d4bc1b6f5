/*
 * Drives text files through the public operations and compares the bytes on disk, the returned
 * statuses and the fatal reports. Much of it turns on the switch between the two phases: the first
 * write after reading cuts the file at the read position, and a read or rewind after writing first
 * writes the buffer out. Since records wait in a 1024-byte buffer, the tests also pin down when
 * bytes reach the file and which operation is named when that fails. Fatal errors are caught as
 * exit statuses, and steps needing another user or a mount run in a child.
 */
#include "lineio/text_file.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/test_console.h"

namespace lineio {
namespace {

using testing_support::exitStatusOf;
using testing_support::expectedReport;
using testing_support::fileBytes;
using testing_support::ScratchDirectory;
using testing_support::TestConsole;
using testing_support::writeFileBytes;

const LineLayout textRecord("(A)");

void writeText(TextFile& file, std::string_view text) { writeLayout(file, textRecord, {text}); }

/// The record " value" for each of the values, with its line end.
std::string numberedRecords(int first, int last) {
  std::string records;
  // For 1 to 2 this gives " 1\r\n 2\r\n": 4 bytes for a one-digit record, 5 for two digits, 7 for
  // four.
  for (int value = first; value <= last; ++value) records += " " + std::to_string(value) + "\r\n";
  return records;
}

/// Reads this many real records and checks that each reads back as its own number.
void readNumbered(TextFile& file, int first, int last) {
  for (int expected = first; expected <= last; ++expected) {
    float value = 0.0f;
    // ASSERT_EQ leaves only this helper; the calling test goes on after a failure here.
    ASSERT_EQ(readLayout(file, layoutF14_0, value), statusOk) << expected;
    EXPECT_EQ(value, static_cast<float>(expected));
  }
}

class TextFileTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
  TestConsole test;
  // Refers into test, so it must be declared after it.
  Console& console = test.console();

  /// Makes the parameter file hold the content and opens it for reading and writing.
  void openRecords(std::string_view content, TextFile& file) {
    writeFileBytes("KILVA_SI.DAT", content);
    ASSERT_EQ(openExistingFile(console, "KILVA_SI.DAT", file), statusOk);
    EXPECT_EQ(file.access(), FileAccess::readWrite);
  }
};

TEST_F(TextFileTest, AMissingFileIsReportedAndNotCreated) {
  TextFile file;
  EXPECT_EQ(openExistingFile(console, "KILVA_SI.DAT", file), errorNoSuchFile);
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(std::filesystem::exists("KILVA_SI.DAT"));
  // Only an open that succeeds puts the file on the run's list.
  EXPECT_FALSE(console.run.holdsOpenFiles());
}

TEST_F(TextFileTest, ADirectoryIsRefusedLikeADeniedAccess) {
  std::filesystem::create_directory("KILVA.OUT");
  TextFile file;
  // The read-only open of a directory succeeds, so the refusal depends on the directory check made
  // after it; the two ways that ask for writing are refused by the system.
  EXPECT_EQ(openExistingFile(console, "KILVA.OUT", file), errorAccessDenied);
  // Creation is tried only after errorNoSuchFile, so the directory's refusal goes straight to the
  // fatal report.
  EXPECT_EQ(exitStatusOf([&] { openOrCreateFile(console, "KILVA.OUT", file); }), 1);
  EXPECT_EQ(test.error(), expectedReport(errorAccessDenied, "OPEN", "KILVA.OUT"));
}

/// File content, with the reads expected from it one after another (a value, or the status alone).
struct ReadCase {
  std::string_view content;
  std::vector<std::pair<IoStatus, float>> reads;
};

TEST_F(TextFileTest, RecordsAreReadUpToTheirLineFeedAndCtrlZPaddingIsNotData) {
  // A last record without a line feed still counts, a bare line feed ends a record, and a blank
  // record reads as 0. Ctrl-Z bytes are dropped only from the very end of the file, and reading
  // there again gives the end of file again. The record "abc" is used up by its failed read, so
  // the next read gets 4.
  const ReadCase cases[] = {
      {"1.5\r\n2.5", {{statusOk, 1.5f}, {statusOk, 2.5f}, {statusEndOfFile, 0}}},
      {"1.5\r\n\x1a", {{statusOk, 1.5f}, {statusEndOfFile, 0}, {statusEndOfFile, 0}}},
      {"1.5\r\n2.5\x1a\x1a", {{statusOk, 1.5f}, {statusOk, 2.5f}, {statusEndOfFile, 0}}},
      {"7\n\r\n", {{statusOk, 7.0f}, {statusOk, 0.0f}, {statusEndOfFile, 0}}},
      {"", {{statusEndOfFile, 0}}},
      {"abc\r\n4\r\n", {{errorNotAReal, 0}, {statusOk, 4.0f}, {statusEndOfFile, 0}}},
  };
  for (const auto& [content, reads] : cases) {
    TextFile file;
    openRecords(content, file);
    for (std::size_t i = 0; i < reads.size(); ++i) {
      // A value no case expects: finding it again after a failed read shows that the read left the
      // caller's variable alone.
      float value = -99.0f;
      const auto [status, expected] = reads[i];
      EXPECT_EQ(readLayout(file, layoutF14_0, value), status) << content << " read " << i;
      EXPECT_EQ(value, status == statusOk ? expected : -99.0f) << content << " read " << i;
    }
    closeFile(file);
  }
}

/// A file of numbered records, how many are read, whether it is then rewound, and the records written.
struct CutCase {
  int recordsInFile;
  int recordsRead;
  bool rewound;
  int firstWritten;
  int lastWritten;
};

TEST_F(TextFileTest, TheFirstWriteCutsTheFileAtTheNextUnreadRecord) {
  // With {3, 1, false, 8, 9} one record of 4 bytes has been read, so writing starts at byte 4 and
  // leaves records 1, 8 and 9. In the last case the old file has 66 bytes and the new records only
  // 60, starting at byte 0: without the cut at the close, 6 old bytes would remain behind them.
  const CutCase cases[] = {
      {3, 0, false, 9, 9}, {3, 1, false, 8, 9}, {3, 3, false, 8, 9}, {3, 2, true, 9, 9}, {15, 12, true, 21, 32},
  };
  for (const auto& [recordsInFile, recordsRead, rewound, firstWritten, lastWritten] : cases) {
    const std::string content = numberedRecords(1, recordsInFile);
    TextFile file;
    openRecords(content, file);
    readNumbered(file, 1, recordsRead);
    if (rewound) rewindFile(file);
    for (int value = firstWritten; value <= lastWritten; ++value) writeText(file, " " + std::to_string(value));
    EXPECT_EQ(fileBytes("KILVA_SI.DAT"), content) << recordsRead;  // the records wait in the buffer
    closeFile(file);
    // A rewind puts the read position back to 0, so the first write keeps none of the records read
    // before.
    const std::string kept = rewound ? "" : numberedRecords(1, recordsRead);
    EXPECT_EQ(fileBytes("KILVA_SI.DAT"), kept + numberedRecords(firstWritten, lastWritten))
        << recordsInFile << " records, " << recordsRead << " read" << (rewound ? ", rewound" : "");
    EXPECT_FALSE(console.run.holdsOpenFiles());
  }
}

TEST_F(TextFileTest, AReadAfterWritesGoesOnAfterTheWrittenRecords) {
  TextFile file;
  openRecords(numberedRecords(1, 5), file);
  readNumbered(file, 1, 2);
  // Two records of 4 bytes were read, so this one goes to byte 8 and records 3 to 5 are given up.
  writeText(file, " 7");
  float value = 0.0f;
  // The read first writes out the 7 and cuts the file at 12 bytes, then goes on from there and
  // finds no more data.
  EXPECT_EQ(readLayout(file, layoutF14_0, value), statusEndOfFile);
  EXPECT_EQ(fileBytes("KILVA_SI.DAT"), numberedRecords(1, 2) + " 7\r\n");
  rewindFile(file);
  readNumbered(file, 1, 2);
  readNumbered(file, 7, 7);
  closeFile(file);
}

TEST_F(TextFileTest, AnExistingFileKeepsItsContentUntilTheFirstWrite) {
  writeFileBytes("KILVA.OUT", "old table\r\n");
  TextFile file;
  openOrCreateFile(console, "KILVA.OUT", file);
  // Opening leaves an existing file in the reading phase, and a close in that phase neither writes
  // nor cuts.
  EXPECT_FALSE(file.isWriting());
  closeFile(file);
  EXPECT_EQ(fileBytes("KILVA.OUT"), "old table\r\n");
  openOrCreateFile(console, "KILVA.OUT", file);
  // Nothing was read since the open, so the cut falls at byte 0 and the old table goes.
  writeText(file, " new");
  closeFile(file);
  EXPECT_EQ(fileBytes("KILVA.OUT"), " new\r\n");
}

TEST_F(TextFileTest, AMissingFileIsCreatedEmptyAndWrittenThroughTheBuffer) {
  TextFile file;
  openOrCreateFile(console, "KILVA.OUT", file);
  // A file just created starts in the writing phase, so the first write has no cut to make.
  EXPECT_TRUE(file.isWriting());
  EXPECT_EQ(fileBytes("KILVA.OUT"), "");
  const std::string record(100, 'r');  // 102 bytes with its line end
  // Ten records make 1020 bytes; the first 4 bytes of the eleventh fill the buffer, which is then
  // written out. The other 98 bytes wait for the close, which brings the file to 1122.
  for (int i = 0; i < 11; ++i) writeText(file, record);
  EXPECT_EQ(std::filesystem::file_size("KILVA.OUT"), fileBufferSize);
  closeFile(file);
  EXPECT_EQ(std::filesystem::file_size("KILVA.OUT"), 11u * 102u);
}

TEST_F(TextFileTest, AFullDeviceFailsAtTheWriteOutThatReachesIt) {
  std::filesystem::create_symlink("/dev/full", "KILVA.OUT");
  const std::string record(100, 'r');  // eleven of these fill the buffer
  const std::function<void(TextFile&)> close = [](TextFile& f) { closeFile(f); };
  const std::function<void(TextFile&)> rewind = [](TextFile& f) { rewindFile(f); };
  const std::function<void(TextFile&)> read = [](TextFile& f) {
    float value = 0.0f;
    readLayout(f, layoutF14_0, value);
  };
  // One record stays in the buffer, so the failure surfaces in the operation that empties it and
  // carries that operation's name. With eleven records the buffer fills during the last write,
  // which fails before the close is reached.
  const std::tuple<int, std::function<void(TextFile&)>, std::string_view> cases[] = {
      {1, close, "CLOSE"}, {1, rewind, "REWIND"}, {1, read, "READ"}, {11, close, "WRITE"}};
  for (const auto& [records, finish, operation] : cases) {
    // A fresh console for each case, so its error output holds one report only.
    TestConsole run;
    TextFile file;
    // Structured bindings are captured by name: clang before 16 refuses them in a default capture.
    const int status = exitStatusOf([&, records = records, &finish = finish] {
      openOrCreateFile(run.console(), "KILVA.OUT", file);
      for (int i = 0; i < records; ++i) writeText(file, record);
      finish(file);
    });
    EXPECT_EQ(status, 1) << operation;
    EXPECT_EQ(run.error(), expectedReport(errorNoSpaceLeft, operation, "KILVA.OUT"));
    // The file is dropped from the list before the failure is reported, so the end of the run does
    // not try to write it out again.
    EXPECT_FALSE(run.console().run.holdsOpenFiles());
  }
}

TEST_F(TextFileTest, WritingOutLeavesTheCutFileCompleteBeforeTheClose) {
  TextFile file;
  openRecords(numberedRecords(1, 15), file);
  readNumbered(file, 1, 12);
  rewindFile(file);
  for (int value = 21; value <= 32; ++value) writeText(file, " " + std::to_string(value));
  // Twelve records of 5 bytes replace a file of 66 bytes, so this call must also cut it to 60, not
  // just write.
  writeOutRecords(file);
  EXPECT_EQ(fileBytes("KILVA_SI.DAT"), numberedRecords(21, 32));
  EXPECT_TRUE(file.isWriting());
  // The buffer is empty by now, so the close only cuts at the length the file already has.
  closeFile(file);
  EXPECT_EQ(fileBytes("KILVA_SI.DAT"), numberedRecords(21, 32));
}

TEST_F(TextFileTest, AWriteOutThatFindsNoRoomIsAFailedWrite) {
  std::filesystem::create_symlink("/dev/full", "KILVA.OUT");
  TestConsole run;
  TextFile file;
  const int status = exitStatusOf([&] {
    openOrCreateFile(run.console(), "KILVA.OUT", file);
    writeText(file, " 1");
    // The record was still in the buffer until here, so this call meets the full device, and its
    // failure is reported as a WRITE.
    writeOutRecords(file);
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run.error(), expectedReport(errorNoSpaceLeft, "WRITE", "KILVA.OUT"));
  EXPECT_FALSE(run.console().run.holdsOpenFiles());
}

TEST_F(TextFileTest, AWriteReadRewindOrWriteOutOfAFileNotOpenStopsTheProgram) {
  const std::tuple<std::string_view, std::function<void(TextFile&)>> operations[] = {
      {"WRITE", [](TextFile& f) { writeText(f, " 1"); }},
      {"READ", [](TextFile& f) {
         float value = 0.0f;
         readLayout(f, layoutF14_0, value);
       }},
      {"REWIND", [](TextFile& f) { rewindFile(f); }},
      {"WRITE", [](TextFile& f) { writeOutRecords(f); }},
  };
  for (const auto& [word, operation] : operations) {
    // Its console pointer is still null, so an operation must check that the file is open before
    // it uses the console.
    TextFile neverOpened;
    EXPECT_DEATH(operation(neverOpened), std::string(word) + " of the text file \"\", which is not open");
    TextFile closed;
    openOrCreateFile(console, "KILVA.OUT", closed);
    closeFile(closed);
    // Closing keeps the name, so the message can still tell which file was meant. EXPECT_DEATH
    // runs the operation in a child process, which lets the loop go on after the abort.
    EXPECT_DEATH(operation(closed), std::string(word) + " of the text file \"KILVA.OUT\", which is not open");
  }
  EXPECT_EQ(fileBytes("KILVA.OUT"), "");
}

TEST_F(TextFileTest, AReadOnlyFileIsReadAndItsFirstWriteIsRefusedLeavingItUnchanged) {
  const std::string content = numberedRecords(1, 3);
  writeFileBytes("KILVA_SI.DAT", content);
  writeFileBytes("KILVA_EN.DAT", content);
  chmod("KILVA_SI.DAT", 0444);
  // With these modes the first file can be opened only by the second way, reading, and the other
  // only by the third, writing; the ways before them are refused with EACCES.
  chmod("KILVA_EN.DAT", 0222);
  // Root writes through any mode: the steps run as a user whom the modes bind, in a folder that user owns.
  ASSERT_TRUE(testing_support::handOverToUnprivilegedUser(scratch.path()));
  // The steps gather what went wrong in a string, which is handed back and compared here; an empty
  // one means that they all held.
  const std::string problems = testing_support::checkInChild([&]() -> std::string {
    std::string found;
    TestConsole run;
    TextFile readOnly;
    TextFile writeOnly;
    if (openExistingFile(run.console(), "KILVA_EN.DAT", writeOnly) != statusOk) found += "write-only open; ";
    float value = 0.0f;
    if (writeOnly.access() != FileAccess::writeOnly) found += "write-only access; ";
    // Refused by the access recorded at the open, before a record is looked for.
    if (readLayout(writeOnly, layoutF14_0, value) != errorUnreadable) found += "write-only read; ";
    if (openExistingFile(run.console(), "KILVA_SI.DAT", readOnly) != statusOk) found += "read-only open; ";
    if (readOnly.access() != FileAccess::readOnly) found += "read-only access; ";
    if (readLayout(readOnly, layoutF14_0, value) != statusOk || value != 1.0f) found += "read-only read; ";
    // The refusal comes before the writing phase begins and before a record is buffered, so ending
    // the run has nothing to write to this file.
    if (exitStatusOf([&] { writeText(readOnly, " 5"); }) != 1) found += "write did not end the run; ";
    if (run.error() != expectedReport(errorWriteRefused, "WRITE", "KILVA_SI.DAT")) found += "report: " + run.error();
    return found;
  }, testing_support::ChildUser::unprivileged);
  EXPECT_EQ(problems, "");
  EXPECT_EQ(fileBytes("KILVA_SI.DAT"), content);
}

/// Fills the file system of the current directory, so that no more room can be had.
void fillFileSystem() {
  const int fd = open("FILLER", O_WRONLY | O_CREAT, 0600);
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  // Single bytes use up what is left when a whole block no longer fits.
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

TEST_F(TextFileTest, AFullDiskLeavesTheOldRecordsWhereTheCutNeedsMoreRoom) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private small tmpfs";
  const std::string content = numberedRecords(1000, 1584);  // 585 records of 7 bytes: 4095 bytes, one page
  const std::string found = testing_support::checkInChild([&] {
    std::string found;
    if (!testing_support::enterPrivateMountNamespace() ||
        mount("tmpfs", scratch.path().c_str(), "tmpfs", 0, "size=64k") != 0 || chdir(scratch.path().c_str()) != 0) {
      // A word for the caller, which does the skipping itself once the child's result is back.
      return std::string("skip");
    }
    // Must come before the filler, while there is still room for the old records.
    writeFileBytes("KILVA.OUT", content);
    fillFileSystem();
    TestConsole run;
    TextFile file;
    openOrCreateFile(run.console(), "KILVA.OUT", file);
    readNumbered(file, 1000, 1579);  // the cut at byte 4060: ten records reach the next page
    // Ten records of 7 bytes run from byte 4060 to 4130, past the page that ends at 4096. The old
    // file ends at 4095, so writing without first reserving the room could overwrite its last five
    // records before the lack of space showed.
    for (int value = 2000; value < 2010; ++value) writeText(file, " " + std::to_string(value));
    if (exitStatusOf([&] { closeFile(file); }) != 1) found += "the close did not fail; ";
    if (run.error() != expectedReport(errorNoSpaceLeft, "CLOSE", "KILVA.OUT")) found += "report: " + run.error();
    // The reservation fails before an old byte is touched, and a failed write-out makes no cut, so
    // the content must match to the last byte.
    if (fileBytes("KILVA.OUT") != content) found += "the old records were lost; ";
    return found;
  });
  if (found == "skip") GTEST_SKIP() << "no private tmpfs here";
  EXPECT_EQ(found, "");
}

}  // namespace
}  // namespace lineio
