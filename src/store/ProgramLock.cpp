// The program folder's advisory lock.
#include "store/ProgramLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/RuntimeError.h"

namespace store {

namespace {
constexpr int kErrPermissionDenied = 70;

std::string FolderOf(const std::string& file) {
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}
}  // namespace

ProgramLock::ProgramLock(const std::string& dbFile) {
  lockFile_ = FolderOf(dbFile) + "Quillmere.lock";
  fd_ = open(lockFile_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) fd_ = open(lockFile_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) {
    lockFile_ = dbFile;
    fd_ = open(dbFile.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) {
    taken_ = true;  // nothing there to write to, so nothing to guard
    return;
  }
  int rc;
  do rc = flock(fd_, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  taken_ = rc == 0 || errno != EWOULDBLOCK;
}

ProgramLock::ProgramLock(ProgramLock&& other) noexcept
    : fd_(other.fd_), taken_(other.taken_), lockFile_(std::move(other.lockFile_)) {
  other.fd_ = -1;
}

ProgramLock::~ProgramLock() {
  // Closing the last descriptor gives the lock up.
  if (fd_ >= 0) close(fd_);
}

ProgramLock ProgramLock::Require(const std::string& dbFile) {
  ProgramLock lock(dbFile);
  if (!lock.Taken())
    platform::Raise(
        kErrPermissionDenied,
        "Quillmere is already running from this folder: another game or a setupreset or "
        "setuprestore holds " +
            lock.LockFile() + ". Close it and try again.");
  return lock;
}

}  // namespace store
