#pragma once
// Text files of records ending in CR LF, read and written through a 1024-byte buffer,
// with the cut at the first write after an open, a read or a rewind.

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "lineio/console.h"
#include "lineio/fatal_error.h"
#include "lineio/line_layout.h"
#include "lineio/number_field.h"

namespace lineio {

enum class FileAccess { readWrite, readOnly, writeOnly };

inline constexpr std::size_t fileBufferSize = 1024;

/// An open text file in the current directory. Not copyable; it stays where it was opened.
class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  std::string name;                         // the name the open received; also the name in error reports
  FileAccess access = FileAccess::readWrite;  // how the open succeeded
  bool writing = false;                     // true in the writing phase, false in the reading phase
  off_t readPosition = 0;                   // where the next record is read, or written in the writing phase

  bool isOpen() const { return fd_ >= 0; }

  // The line layer's own bookkeeping; only text_file.cpp and the end of the run touch it.
  int fd_ = -1;
  Console* console_ = nullptr;
  std::string buffer_;      // records waiting to be written out (writing phase)
  off_t writtenUpTo_ = 0;   // file offset where the buffered records start
};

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
/// Writes out what is buffered and closes the file; a failure is fatal (CLOSE).
void closeFile(TextFile& file);
/// Closes the file as closeFile does, without counting as a line-layer operation (the end of the run).
void releaseFile(TextFile& file);

}  // namespace lineio
