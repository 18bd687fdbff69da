// A settings database made from the schema under a name of its own and moved into place.
#include "store/NewDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace store {

namespace {

// "<db>.new-<pid>-<random>", created empty with O_EXCL so no other start (or a link planted there)
// shares it. -1 with the reason when none could be made.
int MakeOwnTemp(const std::string& dbFile, std::string& temp, std::string& why) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    unsigned int salt = 0;
    if (getrandom(&salt, sizeof salt, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof salt))
      salt = static_cast<unsigned int>(attempt) * 2654435761u ^ static_cast<unsigned int>(getpid());
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".new-%d-%08x", static_cast<int>(getpid()), salt);
    temp = dbFile + suffix;
    int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  why = temp + ": " + std::strerror(errno);
  return -1;
}

// Moves `temp` to `target` only while nothing is at `target`; EEXIST when something is.
int MoveIfAbsent(const std::string& temp, const std::string& target) {
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link fails just the same when the name is taken.
  if (link(temp.c_str(), target.c_str()) != 0) return errno;
  unlink(temp.c_str());
  return 0;
}

}  // namespace

bool CreateDatabase(const std::string& schemaSql, const std::string& dbFile, std::string& why,
                    bool replace) {
  std::string temp;
  int fd = MakeOwnTemp(dbFile, temp, why);
  if (fd < 0) return false;
  close(fd);
  sqlite3* db = nullptr;
  // Our own file, just made exclusively: the folders above it may be links.
  int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  char* err = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, schemaSql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    why = err ? err : (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_free(err);
    sqlite3_close(db);
    unlink(temp.c_str());
    return false;
  }
  sqlite3_close(db);
  // The whole file is on disk before its name says it is the database.
  if ((fd = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)) >= 0) {
    fsync(fd);
    close(fd);
  }
  int err2 = replace ? (std::rename(temp.c_str(), dbFile.c_str()) == 0 ? 0 : errno)
                     : MoveIfAbsent(temp, dbFile);
  if (err2 == EEXIST && !replace) {
    unlink(temp.c_str());  // another start made it first: theirs stays
    return true;
  }
  if (err2 != 0) {
    why = std::strerror(err2);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace store
