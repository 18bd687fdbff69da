// Regular-file reads with limits: open without blocking, check the kind, read what was checked.
#include "platform/system/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/LargeMemory.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/RuntimeError.h"

namespace platform {

std::string ShownPath(const std::string& gamePath) { return ResolvePath(gamePath); }

PathKind KindOf(const std::string& realPath) {
  struct stat st {};
  if (realPath.empty() || ::stat(realPath.c_str(), &st) != 0) return PathKind::None;
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

int OpenRegularFile(const std::string& realPath, const std::string& shown, uint64_t& size) {
  if (realPath.empty()) Raise(kErrFileNotFound, "File not found: " + shown);
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
  int fd = ::open(realPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) Raise(kErrFileNotFound, "File not found: " + shown);
    Raise(kErrPathAccess, "Cannot open " + shown);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Raise(kErrPathAccess, "Not a regular file: " + shown);
  }
  // Back to ordinary blocking reads for the file itself.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  size = static_cast<uint64_t>(st.st_size);
  return fd;
}

namespace {
// Opens the file and checks its length against `limit` (unless only the first `headBytes` are
// wanted); `want` gets the number of bytes to read.
int OpenWithin(const std::string& realPath, uint64_t limit, const std::string& shown,
               uint64_t headBytes, uint64_t& want) {
  uint64_t size = 0;
  int fd = OpenRegularFile(realPath, shown, size);
  want = size;
  if (headBytes < want) {
    want = headBytes;
  } else if (size > limit) {
    ::close(fd);
    Raise(kErrPathAccess, "File too large: " + shown + " has " + std::to_string(size) +
                              " bytes, at most " + std::to_string(limit) + " are read");
  }
  return fd;
}

// Reads up to `want` bytes into `into` and closes the file; returns how many there were.
size_t ReadAndClose(int fd, char* into, size_t want, const std::string& shown) {
  size_t got = 0;
  while (got < want) {
    ssize_t n = ::read(fd, into + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      Raise(57, "Cannot read " + shown);
    }
    if (n == 0) break;  // the file shrank under us: what is there is the file
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got;
}
}  // namespace

std::string ReadRegularFile(const std::string& realPath, uint64_t limit, const std::string& shown,
                            uint64_t headBytes) {
  uint64_t want = 0;
  const int fd = OpenWithin(realPath, limit, shown, headBytes, want);
  std::string bytes(static_cast<size_t>(want), '\0');
  bytes.resize(ReadAndClose(fd, bytes.data(), bytes.size(), shown));
  return bytes;
}

std::string_view FileBuffer::Read(const std::string& realPath, uint64_t limit,
                                  const std::string& shown) {
  uint64_t want = 0;
  const int fd = OpenWithin(realPath, limit, shown, UINT64_MAX, want);
  if (want > capacity_) {
    data_.reset();
    // Not value-initialised: every byte used is read from the file first.
    data_.reset(new char[static_cast<size_t>(want)]);
    capacity_ = static_cast<size_t>(want);
    PreferLargePages(data_.get(), capacity_);
  }
  return {data_.get(), ReadAndClose(fd, data_.get(), static_cast<size_t>(want), shown)};
}

}  // namespace platform
