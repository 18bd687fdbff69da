// One game per program folder: the lock a game holds while it runs and a writing switch while it
// works, so neither undoes the other's writes to the Settings record.
#pragma once
#include <string>

namespace store {

// An advisory lock (flock) on "Quillmere.lock" beside the database, taken without waiting and
// given up when the object ends (or the process does, however it ends). flock is not touched by
// SQLite's own record locks (fcntl), so the two never meet. When the lock file cannot be made
// (a read-only folder) the database file itself is locked; with neither there is nothing to
// guard and the lock counts as taken. Switches that only read the record take no lock.
class ProgramLock {
 public:
  explicit ProgramLock(const std::string& dbFile);
  ~ProgramLock();
  ProgramLock(const ProgramLock&) = delete;
  ProgramLock& operator=(const ProgramLock&) = delete;

  // False when another game or writing switch holds the lock.
  bool Taken() const { return taken_; }
  // The file the lock lives on.
  const std::string& LockFile() const { return lockFile_; }

  // Takes the lock for `dbFile` or raises error 70 "Permission denied" with a description that
  // says another game or switch holds it. The lock lives as long as the returned object.
  static ProgramLock Require(const std::string& dbFile);
  ProgramLock(ProgramLock&& other) noexcept;

 private:
  int fd_ = -1;
  bool taken_ = false;
  std::string lockFile_;
};

}  // namespace store
