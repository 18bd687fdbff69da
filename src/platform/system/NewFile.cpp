// Exclusive creation of scratch files, removed again when writing them fails.
#include "platform/system/NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/toolkit/RuntimeError.h"

namespace platform {

namespace {
constexpr int kErrDeviceIO = 57;
constexpr int kErrDiskFull = 61;
}  // namespace

void WriteNewFile(const std::string& path, const std::string& contents) {
  // unlink removes a link itself, not what it points to; a folder in the way stays and fails below.
  if (unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM)
    Raise(kErrPathAccess,
          StandardDescription(kErrPathAccess) + ": " + path + ": " + std::strerror(errno));
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0)
    Raise(kErrPathAccess,
          StandardDescription(kErrPathAccess) + ": " + path + ": " + std::strerror(errno));
  int failure = 0;
  for (size_t done = 0; done < contents.size() && !failure;) {
    ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      failure = errno;
    else if (n == 0)
      failure = ENOSPC;
  }
  if (!failure && fsync(fd) != 0 && errno != EINVAL) failure = errno;
  if (close(fd) != 0 && !failure && errno != EINTR) failure = errno;
  if (failure) {
    unlink(path.c_str());
    int number =
        failure == ENOSPC || failure == EDQUOT || failure == EFBIG ? kErrDiskFull : kErrDeviceIO;
    Raise(number, StandardDescription(number) + ": " + path + ": " + std::strerror(failure));
  }
}

}  // namespace platform
