#pragma once
// Text files of records ending in CR LF, read and written through a 1024-byte buffer,
// with the cut at the first write after an open, a read or a rewind.

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "lineio/fatal_error.h"
#include "lineio/io_status.h"
#include "lineio/line_layout.h"
#include "lineio/number_field.h"
#include "lineio/run_bookkeeping.h"

namespace lineio {

class Console;

enum class FileAccess { readWrite, readOnly, writeOnly };

inline constexpr std::size_t fileBufferSize = 1024;

class TextFile;

/// Opens an existing file for reading and writing, else reading only, else writing only; never creates it.
/// Returns statusOk (file in the reading phase at its first byte) or the error number of the last failure.
IoStatus openExistingFile(Console& console, std::string_view name, TextFile& file);
/// Opens an existing file with its content kept, or creates a missing one empty; a failure is fatal (OPEN).
void openOrCreateFile(Console& console, std::string_view name, TextFile& file);
/// Writes the layout's records, each followed by CR LF; the first in the reading phase cuts the file there.
void writeLayout(TextFile& file, const LineLayout& layout, std::initializer_list<LayoutItem> items = {});
/// Reads the next record's number field: statusOk, statusEndOfFile, or an error number.
IoStatus readLayout(TextFile& file, RealFieldLayout layout, float& value);
IoStatus readLayout(TextFile& file, IntegerFieldLayout layout, std::int32_t& value);
/// Writes out what is buffered and starts reading again at the first byte; nothing is cut yet.
void rewindFile(TextFile& file);
/// Writes out what is buffered and cuts the file after the last record, as the close would, so the records
/// are complete in the file from here on; the writing phase goes on. A failure is fatal (WRITE).
void writeOutRecords(TextFile& file);
/// Writes out what is buffered and closes the file; a failure is fatal (CLOSE). A file not open is left alone.
void closeFile(TextFile& file);

/// An open text file in the current directory. Not copyable; it stays where it was opened. Its buffer,
/// positions and phase change only through the operations above; a write, read, rewind or write-out of a
/// file that is not open is a fault of the program and stops it in every build.
class TextFile final : public FileToRelease {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  bool isOpen() const { return fd_ >= 0; }
  /// The name the open received; also the name in error reports.
  const std::string& name() const { return name_; }
  /// How the open succeeded.
  FileAccess access() const { return access_; }
  /// Whether the file is in the writing phase (else in the reading phase).
  bool isWriting() const { return writing_; }

 private:
  friend IoStatus openExistingFile(Console&, std::string_view, TextFile&);
  friend void openOrCreateFile(Console&, std::string_view, TextFile&);
  friend void writeLayout(TextFile&, const LineLayout&, std::initializer_list<LayoutItem>);
  friend IoStatus readLayout(TextFile&, RealFieldLayout, float&);
  friend IoStatus readLayout(TextFile&, IntegerFieldLayout, std::int32_t&);
  friend void rewindFile(TextFile&);
  friend void writeOutRecords(TextFile&);
  friend void closeFile(TextFile&);

  void release() override;

  void requireOpen(std::string_view operation) const;
  void prepareOpen(Console& console, std::string_view name);
  IoStatus openSomeWay(int extraFlags);
  void drop();
  [[noreturn]] void fail(IoStatus status, FileOperation operation);
  IoStatus writeOut(bool finishing);
  void writeOutAndCut(FileOperation operation);
  void finishWriting(FileOperation operation);
  void beginWriting();
  void appendRecord(std::string_view record);
  IoStatus findDataEnd(off_t& dataEnd) const;
  IoStatus takeRecord(std::string& record);
  template <typename Layout, typename Value>
  IoStatus readField(Layout layout, Value& value, IoStatus (*readNumber)(std::string_view, Layout, Value&));

  std::string name_;
  FileAccess access_ = FileAccess::readWrite;
  bool writing_ = false;    // true in the writing phase, false in the reading phase
  off_t readPosition_ = 0;  // where the next record is read, or written in the writing phase
  int fd_ = -1;
  Console* console_ = nullptr;  // the run's console: its state, its bookkeeping and the fatal report
  std::string buffer_;          // records waiting to be written out (writing phase)
  off_t writtenUpTo_ = 0;       // file offset where the buffered records start
};

}  // namespace lineio
