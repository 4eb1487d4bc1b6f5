#include "lineio/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lineio/console_device.h"
#include "lineio/line_bytes.h"
#include "lineio/system_call.h"

namespace lineio {

namespace {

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

/// pread(2), retried when a signal interrupts it.
ssize_t preadRetrying(int fd, char* bytes, std::size_t count, off_t offset) {
  return retryInterrupted([&] { return ::pread(fd, bytes, count, offset); });
}

/// Writes every byte, at the offset on a regular file or at the stream's place otherwise.
IoStatus writeBytes(int fd, std::string_view bytes, off_t offset, bool positioned) {
  while (!bytes.empty()) {
    const ssize_t written = retryInterrupted([&] {
      return positioned ? ::pwrite(fd, bytes.data(), bytes.size(), offset) : ::write(fd, bytes.data(), bytes.size());
    });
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
  char last = ctrlZ;
  while (dataEnd > 0 && last == ctrlZ) {
    if (preadRetrying(fd, &last, 1, dataEnd - 1) != 1) return statusOk;
    if (last == ctrlZ) --dataEnd;
  }
  if (dataEnd == 0 || last == lineFeed) return statusOk;
  return writeBytes(fd, std::string_view(&lineFeed, 1), dataEnd, true);
}

/// posix_fallocate(3) with its failure told the way the other calls tell theirs: -1 and errno.
int allocate(int fd, off_t offset, off_t length) {
  const int error = ::posix_fallocate(fd, offset, length);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

/// Reserves the room for the records before any old byte is overwritten, so a full disk leaves the old content.
IoStatus reserveRoom(int fd, off_t offset, off_t length) {
  if (const IoStatus ended = endLastRecordBeforeGrowing(fd, offset + length); ended != statusOk) return ended;
  const off_t lengthBefore = fileLength(fd);
  const int result = retryInterrupted([&] { return allocate(fd, offset, length); }) == 0 ? 0 : errno;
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

/// Cuts the file at the length; statusOk, or the error number of the failed cut.
IoStatus cutAt(int fd, off_t length) {
  if (retryInterrupted([&] { return ::ftruncate(fd, length); }) == 0) return statusOk;
  return writeFailureStatus(errno);
}

}  // namespace

TextFile::~TextFile() {
  if (isOpen()) drop();
}

/// A file that is not open has no records to take or give: reaching here is a fault of the program.
void TextFile::requireOpen(std::string_view operation) const {
  if (isOpen()) return;
  std::fprintf(stderr, "%.*s of the text file \"%s\", which is not open\n", static_cast<int>(operation.size()),
               operation.data(), name_.c_str());
  std::abort();
}

/// Sets the file up for an open: the reading phase at its first byte, nothing buffered.
void TextFile::prepareOpen(Console& console, std::string_view name) {
  console.noteFileOperation(false);
  name_ = name;
  writing_ = false;
  readPosition_ = 0;
  writtenUpTo_ = 0;
  buffer_.clear();
  console_ = &console;
}

/// Opens the file by the first way that works; a directory is refused like a denied access.
IoStatus TextFile::openSomeWay(int extraFlags) {
  IoStatus status = errorOpenInvalid;
  for (const OpenWay& way : openWays) {
    const int flags = way.flags | extraFlags | O_CLOEXEC;
    const int fd = retryInterrupted([&] { return ::open(name_.c_str(), flags, 0666); });
    if (fd < 0) {
      status = openFailureStatus(errno);
      continue;
    }
    if (isDirectory(fd)) {
      ::close(fd);
      status = errorAccessDenied;
      continue;
    }
    fd_ = fd;
    access_ = way.access;
    return statusOk;
  }
  return status;
}

/// Closes the descriptor and forgets the file without writing anything out.
void TextFile::drop() {
  if (console_ != nullptr) console_->run.withdraw(*this);
  ::close(fd_);
  fd_ = -1;
  writing_ = false;
  buffer_.clear();
}

/// A file that cannot take its records is let go before the report, so the end of the run leaves it as it is.
void TextFile::fail(IoStatus status, FileOperation operation) {
  drop();
  reportFatalError(*console_, status, operation, name_);
}

/// Writes out what is buffered; finishing also cuts off the old bytes beyond the last record.
IoStatus TextFile::writeOut(bool finishing) {
  const bool regular = isRegularFile(fd_);
  if (!buffer_.empty()) {
    const auto length = static_cast<off_t>(buffer_.size());
    if (regular) {
      const IoStatus reserved = reserveRoom(fd_, writtenUpTo_, length);
      if (reserved != statusOk) return reserved;
    }
    const IoStatus written = writeBytes(fd_, buffer_, writtenUpTo_, regular);
    if (written != statusOk) return written;
    writtenUpTo_ += length;
    buffer_.clear();
  }
  return finishing && regular ? cutAt(fd_, writtenUpTo_) : statusOk;
}

/// Writes out the buffered records and cuts the file after them; a failure ends the run, named by the operation.
void TextFile::writeOutAndCut(FileOperation operation) {
  const IoStatus status = writeOut(true);
  if (status != statusOk) fail(status, operation);
}

/// Ends the writing phase: the records are written out and the reading phase goes on after them.
void TextFile::finishWriting(FileOperation operation) {
  if (!writing_) return;
  writeOutAndCut(operation);
  writing_ = false;
  readPosition_ = writtenUpTo_;
}

/// The cut at the first write: the records replace everything from the start of the next unread record.
void TextFile::beginWriting() {
  if (access_ == FileAccess::readOnly) reportFatalError(*console_, errorWriteRefused, FileOperation::write, name_);
  writing_ = true;
  writtenUpTo_ = readPosition_;
  buffer_.clear();
}

/// Adds one record and its line end to the buffer, writing the buffer out each time it is full.
void TextFile::appendRecord(std::string_view record) {
  std::string bytes(record);
  bytes += lineEnd;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t taken = std::min(fileBufferSize - buffer_.size(), rest.size());
    buffer_.append(rest.substr(0, taken));
    rest.remove_prefix(taken);
    if (buffer_.size() < fileBufferSize) continue;
    const IoStatus status = writeOut(false);
    if (status != statusOk) fail(status, FileOperation::write);
  }
}

/// Where the file's data ends, not counting the Ctrl-Z padding at its very end.
IoStatus TextFile::findDataEnd(off_t& dataEnd) const {
  off_t end = fileLength(fd_);
  if (end < 0) return errorUnreadable;
  char chunk[fileBufferSize];
  while (end > readPosition_) {
    const off_t start = std::max(readPosition_, end - static_cast<off_t>(fileBufferSize));
    const ssize_t got = preadRetrying(fd_, chunk, static_cast<std::size_t>(end - start), start);
    if (got < 0) return errorUnreadable;
    ssize_t kept = got;
    while (kept > 0 && chunk[kept - 1] == ctrlZ) --kept;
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
IoStatus TextFile::takeRecord(std::string& record) {
  off_t dataEnd = 0;
  const IoStatus found = findDataEnd(dataEnd);
  if (found != statusOk) return found;
  off_t position = readPosition_;
  if (position >= dataEnd) return statusEndOfFile;
  char chunk[fileBufferSize];
  while (position < dataEnd) {
    const auto wanted = static_cast<std::size_t>(std::min<off_t>(dataEnd - position, fileBufferSize));
    const ssize_t got = preadRetrying(fd_, chunk, wanted, position);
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
  readPosition_ = position;
  return statusOk;
}

/// Reads one record's number field with the reader of its kind; the value is only set on success.
template <typename Layout, typename Value>
IoStatus TextFile::readField(Layout layout, Value& value, IoStatus (*readNumber)(std::string_view, Layout, Value&)) {
  requireOpen("READ");
  console_->noteFileOperation(false);
  finishWriting(FileOperation::read);
  if (access_ == FileAccess::writeOnly) return errorUnreadable;
  std::string record;
  const IoStatus taken = takeRecord(record);
  if (taken != statusOk) return taken;
  Value fieldValue{};
  const IoStatus status = readNumber(record, layout, fieldValue);
  if (status == statusOk) value = fieldValue;
  return status;
}

void TextFile::release() {
  if (!isOpen()) return;
  const IoStatus status = writing_ ? writeOut(true) : statusOk;
  drop();  // off the run's list before a failure is reported, so the end of the run does not close it twice
  if (status != statusOk) reportFatalError(*console_, status, FileOperation::close, name_);
}

IoStatus openExistingFile(Console& console, std::string_view name, TextFile& file) {
  file.prepareOpen(console, name);
  const IoStatus status = file.openSomeWay(0);
  if (status == statusOk) console.run.enrol(file);
  return status;
}

void openOrCreateFile(Console& console, std::string_view name, TextFile& file) {
  file.prepareOpen(console, name);
  IoStatus status = file.openSomeWay(0);
  if (status == errorNoSuchFile) {
    status = file.openSomeWay(O_CREAT | O_EXCL);
    file.writing_ = status == statusOk;  // a new file has nothing to lose: its records start at its first byte
  }
  if (status != statusOk) reportFatalError(console, status, FileOperation::open, file.name_);
  console.run.enrol(file);
}

void writeLayout(TextFile& file, const LineLayout& layout, std::initializer_list<LayoutItem> items) {
  file.requireOpen("WRITE");
  file.console_->noteFileOperation(true);
  const std::vector<std::string> records = buildRecords(layout, std::span(items.begin(), items.size()));
  if (!file.writing_) file.beginWriting();
  for (const std::string& record : records) file.appendRecord(record);
}

IoStatus readLayout(TextFile& file, RealFieldLayout layout, float& value) {
  return file.readField(layout, value, &readRealField);
}

IoStatus readLayout(TextFile& file, IntegerFieldLayout layout, std::int32_t& value) {
  return file.readField(layout, value, &readIntegerField);
}

void rewindFile(TextFile& file) {
  file.requireOpen("REWIND");
  file.console_->noteFileOperation(false);
  file.finishWriting(FileOperation::rewind);
  file.readPosition_ = 0;
}

void writeOutRecords(TextFile& file) {
  file.requireOpen("WRITE");
  if (file.writing_) file.writeOutAndCut(FileOperation::write);
}

void closeFile(TextFile& file) {
  if (!file.isOpen()) return;
  file.console_->noteFileOperation(false);
  file.release();
}

}  // namespace lineio
