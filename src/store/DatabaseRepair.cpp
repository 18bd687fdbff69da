// Setting aside a settings database without a usable record and making a new one.
#include "store/DatabaseRepair.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/toolkit/RuntimeError.h"
#include "store/KeepAside.h"
#include "store/NewDatabase.h"
#include "store/SchemaText.h"

namespace store {

void DatabaseRepair::RefuseLink(const std::string& dbFile) {
  struct stat st {};
  if (lstat(dbFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    platform::Raise(platform::kErrPathAccess, "DatabaseRepair",
                    dbFile +
                        " is a link: the settings database must be a plain file of its own. "
                        "Nothing was done; move the file it links to into its place, or remove "
                        "the link to start with default settings.");
}

std::string DatabaseRepair::WhyBroken(const std::string& dbFile) {
  struct stat st {};
  if (lstat(dbFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  sqlite3* db = nullptr;
  // Read-write so a transaction a crash left behind is rolled back before the record is judged.
  // Checked above to be no link; the folders above it may be.
  int rc = sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    return {};
  }
  sqlite3_extended_result_codes(db, 0);
  sqlite3_stmt* st2 = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Settings WHERE ID=1;", -1, &st2, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st2);
  std::string why;
  switch (rc) {
    case SQLITE_ROW:
      if (sqlite3_column_int64(st2, 0) == 0) why = "there is no record with ID 1";
      break;
    case SQLITE_ERROR:  // no Settings table
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      why = sqlite3_errmsg(db);
      break;
    default:  // held by another program, or unreadable: not for this check to judge
      break;
  }
  sqlite3_finalize(st2);
  sqlite3_close(db);
  return why;
}

bool DatabaseRepair::RepairIfBroken(const std::string& dbFile, const platform::Log& log,
                                    const std::string& now) {
  const std::string why = WhyBroken(dbFile);
  if (why.empty()) return false;
  // Kept under its own name too until the new database takes that name.
  std::string aside;
  const int err = KeepAside(dbFile, "broken", now, true, aside);
  std::string failure;
  if (err != 0) {
    failure = "it could not be kept as " + aside + ": " + std::strerror(err);
  } else if (!CreateDatabase(BuiltInSchema(), dbFile, failure, true)) {
    failure = "a new one could not be made (" + failure + "); it is kept as " + aside;
  }
  if (!failure.empty()) {
    log.Report("Quillmere: the settings database " + dbFile + " has no usable settings (" + why +
               "), and " + failure + ".");
    return false;
  }
  log.Report("Quillmere: the settings database " + dbFile + " had no usable settings (" + why +
             "): it is kept as " + aside +
             " and a new one with the default settings was made in its place.");
  return true;
}

}  // namespace store
