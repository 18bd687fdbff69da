// One game per program folder: the lock a game holds while it runs and a writing switch while it
// works, so neither undoes the other's writes to the Settings record.
#pragma once
#include <string>

namespace store {

// Advisory locks (flock) on "Quillmere.lock" beside the database and on the database file itself,
// taken without waiting and given up when the object ends (or the process does, however it ends).
// The second one means a deleted lock file cannot let a second game in. flock is not touched by
// SQLite's own record locks (fcntl), so the two never meet; the database's descriptor stays open
// until the lock ends, which must be after the connection's last transaction. A file that cannot
// be opened guards nothing; with neither there is nothing to write to and the lock counts as
// taken. A lock file that is no plain file (a FIFO, a device, a folder) is never waited on: it is
// refused; a linked one is not followed. A linked database is refused too: a second name for
// another folder's database would get around that folder's lock.
// Switches that only read the record take the lock only to repair the database, without waiting.
class ProgramLock {
 public:
  explicit ProgramLock(const std::string& dbFile);
  ~ProgramLock();
  ProgramLock(const ProgramLock&) = delete;
  ProgramLock& operator=(const ProgramLock&) = delete;

  // False when another game or writing switch holds the lock.
  bool Taken() const { return taken_; }
  // The file the lock lives on (the one another holds, when it is not taken).
  const std::string& LockFile() const { return lockFile_; }
  // Locks the database file anew after it was replaced (a repair): the old descriptor held the
  // file that was set aside. False when another holds the new one.
  bool HoldDatabase(const std::string& dbFile);
  // What is wrong with a lock file or database that is no plain file ("<path> is a FIFO",
  // "<path> is a link"), or empty.
  const std::string& WrongKind() const { return wrongKind_; }

  // Takes the lock for `dbFile` or raises error 70 "Permission denied" with a description that
  // says another game or switch holds it, or error 75 naming a lock file or database of the wrong
  // kind. The lock lives as long as the returned object.
  static ProgramLock Require(const std::string& dbFile);
  ProgramLock(ProgramLock&& other) noexcept;

 private:
  int fd_ = -1;
  int dbFd_ = -1;
  bool taken_ = false;
  std::string lockFile_;
  std::string wrongKind_;
};

}  // namespace store
