// The program folder's advisory lock.
#include "store/ProgramLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/toolkit/RuntimeError.h"

namespace store {

namespace {
constexpr int kErrPermissionDenied = 70;

std::string FolderOf(const std::string& file) {
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// Opens `path` without waiting (a FIFO or a device never holds the start up); -1 when it cannot
// be opened at all. `kind` names what it is when it is no plain file (then the result is -1).
int OpenPlain(const std::string& path, int flags, std::string& kind) {
  int fd = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0 && errno != ELOOP && (flags & O_ACCMODE) != O_RDONLY)
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A link would let two names share one file and one of them get around this lock.
    if (errno == ELOOP) kind = "a link";
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    kind = "unreadable";
  } else if (!S_ISREG(st.st_mode)) {
    kind = KindOf(st.st_mode);
  }
  if (!kind.empty()) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when the lock is ours or nobody can hold one on `fd`; false when another holds it.
bool LockExclusive(int fd) {
  int rc;
  do rc = flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  return rc == 0 || errno != EWOULDBLOCK;
}
}  // namespace

ProgramLock::ProgramLock(const std::string& dbFile) {
  lockFile_ = FolderOf(dbFile) + "Quillmere.lock";
  std::string kind;
  fd_ = OpenPlain(lockFile_, O_RDWR | O_CREAT, kind);
  // A linked lock file is not followed: the database's own lock guards alone then.
  if (!kind.empty() && kind != "a link") wrongKind_ = lockFile_ + " is " + kind;
  // The database file is locked too: deleting the lock file cannot let a second game in.
  std::string dbKind;
  dbFd_ = OpenPlain(dbFile, O_RDONLY, dbKind);
  // Any other kind of database is the connection's to report; a link would get around the lock.
  if (dbKind == "a link" && wrongKind_.empty()) wrongKind_ = dbFile + " is " + dbKind;
  bool lockFileFree = fd_ < 0 || LockExclusive(fd_);
  bool dbFree = dbFd_ < 0 || LockExclusive(dbFd_);
  if (lockFileFree && !dbFree) lockFile_ = dbFile;
  // With neither file there is nothing to write to, so nothing to guard.
  taken_ = lockFileFree && dbFree;
}

bool ProgramLock::HoldDatabase(const std::string& dbFile) {
  if (!taken_) return false;
  std::string kind;
  int fd = OpenPlain(dbFile, O_RDONLY, kind);
  if (fd >= 0 && !LockExclusive(fd)) {
    close(fd);
    return false;
  }
  if (dbFd_ >= 0) close(dbFd_);
  dbFd_ = fd;
  return true;
}

ProgramLock::ProgramLock(ProgramLock&& other) noexcept
    : fd_(other.fd_),
      dbFd_(other.dbFd_),
      taken_(other.taken_),
      lockFile_(std::move(other.lockFile_)),
      wrongKind_(std::move(other.wrongKind_)) {
  other.fd_ = -1;
  other.dbFd_ = -1;
}

ProgramLock::~ProgramLock() {
  // Closing the last descriptor gives the lock up.
  if (fd_ >= 0) close(fd_);
  if (dbFd_ >= 0) close(dbFd_);
}

ProgramLock ProgramLock::Require(const std::string& dbFile) {
  ProgramLock lock(dbFile);
  if (!lock.WrongKind().empty())
    platform::Raise(platform::kErrPathAccess,
                    lock.WrongKind() +
                        ": the one-game lock of this folder and the settings database must be "
                        "plain files of their own, not links. Remove it and try again.");
  if (!lock.Taken())
    platform::Raise(
        kErrPermissionDenied,
        "Quillmere is already running from this folder: another game or a setupreset or "
        "setuprestore holds " +
            lock.LockFile() + ". Close it and try again.");
  return lock;
}

}  // namespace store
