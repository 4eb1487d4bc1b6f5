#include "lineio/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lineio {

namespace {

constexpr char lineFeed = '\n';
constexpr char endOfDataMark = 26;  // Ctrl-Z padding after the last record is not data
constexpr std::string_view recordEnd = "\r\n";

/// One way of opening a file, tried in the order listed.
struct OpenWay {
  int flags;
  FileAccess access;
};
constexpr OpenWay openWays[] = {
    {O_RDWR, FileAccess::readWrite}, {O_RDONLY, FileAccess::readOnly}, {O_WRONLY, FileAccess::writeOnly}};

/// The error number of a refused open.
IoStatus openFailureStatus(int error) {
  switch (error) {
    case ENOENT: return errorNoSuchFile;
    case EEXIST: return errorFileExists;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return errorAccessDenied;
    case EMFILE:
    case ENFILE: return errorTooManyOpenFiles;
    default: return errorOpenInvalid;
  }
}

/// The error number of a failed write: a refusal, or else no room for the records.
IoStatus writeFailureStatus(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EBADF: return errorWriteRefused;
    default: return errorNoSpaceLeft;
  }
}

/// Whether the open descriptor is a directory, which is no text file.
bool isDirectory(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

/// Whether the descriptor is a plain file, whose old bytes a write-out overwrites in place.
bool isRegularFile(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

/// The file's length in bytes, or -1 when it cannot be had.
off_t fileLength(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}

/// open(2), retried when a signal interrupts it.
int openRetrying(const std::string& name, int flags) {
  for (;;) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

/// pread(2), retried when a signal interrupts it.
ssize_t preadRetrying(int fd, char* bytes, std::size_t count, off_t offset) {
  for (;;) {
    const ssize_t got = ::pread(fd, bytes, count, offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

/// Opens the file by the first way that works; a directory is refused like a denied access.
IoStatus openSomeWay(TextFile& file, int extraFlags) {
  IoStatus status = errorOpenInvalid;
  for (const auto& [flags, access] : openWays) {
    const int fd = openRetrying(file.name, flags | extraFlags);
    if (fd < 0) {
      status = openFailureStatus(errno);
      continue;
    }
    if (isDirectory(fd)) {
      ::close(fd);
      status = errorAccessDenied;
      continue;
    }
    file.fd_ = fd;
    file.access = access;
    return statusOk;
  }
  return status;
}

/// Sets the file up for an open: the reading phase at its first byte, nothing buffered.
void prepareOpen(Console& console, std::string_view name, TextFile& file) {
  console.lastOperation = LastOperation::open;
  file.name = name;
  file.writing = false;
  file.readPosition = 0;
  file.writtenUpTo_ = 0;
  file.buffer_.clear();
  file.console_ = &console;
}

/// Takes the file off the list of files the end of the run closes.
void unregisterFile(TextFile& file) {
  if (file.console_ == nullptr) return;
  std::vector<TextFile*>& open = file.console_->openFiles;
  open.erase(std::remove(open.begin(), open.end(), &file), open.end());
}

/// Closes the descriptor and forgets the file without writing anything out.
void dropFile(TextFile& file) {
  unregisterFile(file);
  ::close(file.fd_);
  file.fd_ = -1;
  file.writing = false;
  file.buffer_.clear();
}

/// A file that cannot take its records is let go before the report, so the end of the run leaves it as it is.
[[noreturn]] void failFile(TextFile& file, IoStatus status, FileOperation operation) {
  dropFile(file);
  reportFatalError(*file.console_, status, operation, file.name);
}

/// Writes every byte, at the offset on a regular file or at the stream's place otherwise.
IoStatus writeBytes(int fd, std::string_view bytes, off_t offset, bool positioned) {
  while (!bytes.empty()) {
    const ssize_t written =
        positioned ? ::pwrite(fd, bytes.data(), bytes.size(), offset) : ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return writeFailureStatus(errno);
    if (written == 0) return errorNoSpaceLeft;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return statusOk;
}

/// The room reserved past a file's end reads as zero bytes until the records are written over it, so a run
/// stopped in between must not leave them joined to an old last record that has no line feed: that record
/// gets its line feed first, at the end of the data (over the first Ctrl-Z of any padding).
IoStatus endLastRecordBeforeGrowing(int fd, off_t writeEnd) {
  const off_t length = fileLength(fd);
  if (length < 0 || writeEnd <= length) return statusOk;
  off_t dataEnd = length;
  char last = endOfDataMark;
  while (dataEnd > 0 && last == endOfDataMark) {
    if (preadRetrying(fd, &last, 1, dataEnd - 1) != 1) return statusOk;
    if (last == endOfDataMark) --dataEnd;
  }
  if (dataEnd == 0 || last == lineFeed) return statusOk;
  return writeBytes(fd, std::string_view(&lineFeed, 1), dataEnd, true);
}

/// Reserves the room for the records before any old byte is overwritten, so a full disk leaves the old content.
IoStatus reserveRoom(int fd, off_t offset, off_t length) {
  if (const IoStatus ended = endLastRecordBeforeGrowing(fd, offset + length); ended != statusOk) return ended;
  const off_t lengthBefore = fileLength(fd);
  int result = 0;
  do {
    result = ::posix_fallocate(fd, offset, length);
  } while (result == EINTR);
  switch (result) {
    case 0:
    case EOPNOTSUPP:
    case EINVAL:
    case ENODEV:
    case ESPIPE: return statusOk;
    default:
      if (lengthBefore >= 0 && fileLength(fd) > lengthBefore) (void)::ftruncate(fd, lengthBefore);
      return writeFailureStatus(result);
  }
}

/// Writes out what is buffered; finishing also cuts off the old bytes beyond the last record.
IoStatus writeOut(TextFile& file, bool finishing) {
  const bool regular = isRegularFile(file.fd_);
  if (!file.buffer_.empty()) {
    const auto length = static_cast<off_t>(file.buffer_.size());
    if (regular) {
      const IoStatus reserved = reserveRoom(file.fd_, file.writtenUpTo_, length);
      if (reserved != statusOk) return reserved;
    }
    const IoStatus written = writeBytes(file.fd_, file.buffer_, file.writtenUpTo_, regular);
    if (written != statusOk) return written;
    file.writtenUpTo_ += length;
    file.buffer_.clear();
  }
  if (finishing && regular) {
    while (::ftruncate(file.fd_, file.writtenUpTo_) != 0) {
      if (errno != EINTR) return writeFailureStatus(errno);
    }
  }
  return statusOk;
}

/// Writes out the buffered records and cuts the file after them; a failure ends the run, named by the operation.
void writeOutAndCut(TextFile& file, FileOperation operation) {
  const IoStatus status = writeOut(file, true);
  if (status != statusOk) failFile(file, status, operation);
}

/// Ends the writing phase: the records are written out and the reading phase goes on after them.
void finishWriting(TextFile& file, FileOperation operation) {
  if (!file.writing) return;
  writeOutAndCut(file, operation);
  file.writing = false;
  file.readPosition = file.writtenUpTo_;
}

/// The cut at the first write: the records replace everything from the start of the next unread record.
void beginWriting(TextFile& file) {
  if (file.access == FileAccess::readOnly) {
    reportFatalError(*file.console_, errorWriteRefused, FileOperation::write, file.name);
  }
  file.writing = true;
  file.writtenUpTo_ = file.readPosition;
  file.buffer_.clear();
}

/// Adds one record and its line end to the buffer, writing the buffer out each time it is full.
void appendRecord(TextFile& file, std::string_view record) {
  std::string bytes(record);
  bytes += recordEnd;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t room = fileBufferSize - file.buffer_.size();
    const std::size_t taken = std::min(room, rest.size());
    file.buffer_.append(rest.substr(0, taken));
    rest.remove_prefix(taken);
    if (file.buffer_.size() < fileBufferSize) continue;
    const IoStatus status = writeOut(file, false);
    if (status != statusOk) failFile(file, status, FileOperation::write);
  }
}

/// Where the file's data ends, not counting the Ctrl-Z padding at its very end.
IoStatus findDataEnd(const TextFile& file, off_t& dataEnd) {
  off_t end = fileLength(file.fd_);
  if (end < 0) return errorUnreadable;
  char chunk[fileBufferSize];
  while (end > file.readPosition) {
    const off_t start = std::max(file.readPosition, end - static_cast<off_t>(fileBufferSize));
    const ssize_t got = preadRetrying(file.fd_, chunk, static_cast<std::size_t>(end - start), start);
    if (got < 0) return errorUnreadable;
    ssize_t kept = got;
    while (kept > 0 && chunk[kept - 1] == endOfDataMark) --kept;
    if (kept > 0) {
      dataEnd = start + kept;
      return statusOk;
    }
    end = start;
  }
  dataEnd = end;
  return statusOk;
}

/// Takes the next record (its start is enough for the number field) and moves past its line feed.
IoStatus takeRecord(TextFile& file, std::string& record) {
  off_t dataEnd = 0;
  const IoStatus found = findDataEnd(file, dataEnd);
  if (found != statusOk) return found;
  off_t position = file.readPosition;
  if (position >= dataEnd) return statusEndOfFile;
  char chunk[fileBufferSize];
  while (position < dataEnd) {
    const auto wanted = static_cast<std::size_t>(std::min<off_t>(dataEnd - position, fileBufferSize));
    const ssize_t got = preadRetrying(file.fd_, chunk, wanted, position);
    if (got < 0) return errorUnreadable;
    if (got == 0) break;
    const auto* end = static_cast<const char*>(std::memchr(chunk, lineFeed, static_cast<std::size_t>(got)));
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - chunk) : static_cast<std::size_t>(got);
    const std::size_t room = record.size() < fileBufferSize ? fileBufferSize - record.size() : 0;
    record.append(chunk, std::min(length, room));
    position += static_cast<off_t>(length);
    if (end != nullptr) {
      ++position;
      break;
    }
  }
  file.readPosition = position;
  return statusOk;
}

/// Reads one record's number field with the reader of its kind; the value is only set on success.
template <typename Layout, typename Value>
IoStatus readField(TextFile& file, Layout layout, Value& value,
                   IoStatus (*readNumber)(std::string_view, Layout, Value&)) {
  if (!file.isOpen()) return errorUnreadable;
  file.console_->lastOperation = LastOperation::read;
  finishWriting(file, FileOperation::read);
  if (file.access == FileAccess::writeOnly) return errorUnreadable;
  std::string record;
  const IoStatus taken = takeRecord(file, record);
  if (taken != statusOk) return taken;
  Value fieldValue{};
  const IoStatus status = readNumber(record, layout, fieldValue);
  if (status == statusOk) value = fieldValue;
  return status;
}

}  // namespace

TextFile::~TextFile() {
  if (isOpen()) dropFile(*this);
}

IoStatus openExistingFile(Console& console, std::string_view name, TextFile& file) {
  prepareOpen(console, name, file);
  const IoStatus status = openSomeWay(file, 0);
  if (status == statusOk) console.openFiles.push_back(&file);
  return status;
}

void openOrCreateFile(Console& console, std::string_view name, TextFile& file) {
  prepareOpen(console, name, file);
  IoStatus status = openSomeWay(file, 0);
  if (status == errorNoSuchFile) {
    status = openSomeWay(file, O_CREAT | O_EXCL);
    file.writing = status == statusOk;  // a new file has nothing to lose: its records start at its first byte
  }
  if (status != statusOk) reportFatalError(console, status, FileOperation::open, file.name);
  console.openFiles.push_back(&file);
}

void writeLayout(TextFile& file, const LineLayout& layout, std::initializer_list<LayoutItem> items) {
  if (!file.isOpen()) return;
  file.console_->lastOperation = LastOperation::write;
  const std::vector<std::string> records = buildRecords(layout, std::span(items.begin(), items.size()));
  if (!file.writing) beginWriting(file);
  for (const std::string& record : records) appendRecord(file, record);
}

IoStatus readLayout(TextFile& file, RealFieldLayout layout, float& value) {
  return readField(file, layout, value, &readRealField);
}

IoStatus readLayout(TextFile& file, IntegerFieldLayout layout, std::int32_t& value) {
  return readField(file, layout, value, &readIntegerField);
}

void rewindFile(TextFile& file) {
  if (!file.isOpen()) return;
  file.console_->lastOperation = LastOperation::rewind;
  finishWriting(file, FileOperation::rewind);
  file.readPosition = 0;
}

void writeOutRecords(TextFile& file) {
  if (file.isOpen() && file.writing) writeOutAndCut(file, FileOperation::write);
}

void closeFile(TextFile& file) {
  if (!file.isOpen()) return;
  file.console_->lastOperation = LastOperation::close;
  releaseFile(file);
}

void releaseFile(TextFile& file) {
  if (!file.isOpen()) return;
  unregisterFile(file);
  const IoStatus status = file.writing ? writeOut(file, true) : statusOk;
  dropFile(file);
  if (status != statusOk) reportFatalError(*file.console_, status, FileOperation::close, file.name);
}

}  // namespace lineio
