// Regular-file reads with limits: open without blocking, check the kind, read what was checked.
#include "platform/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Paths.h"
#include "platform/RuntimeError.h"

namespace platform {

std::string ShownPath(const std::string& gamePath) { return ResolvePath(gamePath); }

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

std::string ReadRegularFile(const std::string& realPath, uint64_t limit, const std::string& shown,
                            uint64_t headBytes) {
  uint64_t size = 0;
  int fd = OpenRegularFile(realPath, shown, size);
  uint64_t want = size;
  if (headBytes < want) {
    want = headBytes;
  } else if (size > limit) {
    ::close(fd);
    Raise(kErrPathAccess, "File too large: " + shown + " has " + std::to_string(size) +
                              " bytes, at most " + std::to_string(limit) + " are read");
  }
  std::string bytes(static_cast<size_t>(want), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      Raise(57, "Cannot read " + shown);
    }
    if (n == 0) break;  // the file shrank under us: what is there is the file
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

}  // namespace platform
