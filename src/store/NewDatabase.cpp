// A settings database made from the schema under a temporary name and renamed into place.
#include "store/NewDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace store {

bool CreateDatabase(const std::string& schemaSql, const std::string& dbFile, std::string& why) {
  const std::string temp = dbFile + ".new";
  std::remove(temp.c_str());  // a leftover of an interrupted start; a link there is removed, not followed
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  char* err = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, schemaSql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    why = err ? err : (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_free(err);
    sqlite3_close(db);
    std::remove(temp.c_str());
    return false;
  }
  sqlite3_close(db);
  if (std::rename(temp.c_str(), dbFile.c_str()) != 0) {
    why = std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace store
