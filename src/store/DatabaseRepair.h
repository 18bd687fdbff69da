// A settings database with no usable record, found at the start, kept aside and made afresh.
#pragma once
#include <string>

#include "platform/system/Log.h"

namespace store {

// Run at every start, under the folder's lock (two starts must never both set a file aside).
class DatabaseRepair {
 public:
  // Raises 75 naming `dbFile` when it is a link: a second name for another folder's database
  // would get around that folder's lock, and its game's close would write over what was done
  // here. Every path of the program checks this before it touches the database.
  static void RefuseLink(const std::string& dbFile);

  // Why `dbFile` has no usable Settings record ("no such table: Settings", "file is not a
  // database", "there is no record with ID 1"), or empty when it has one or cannot be judged: a
  // missing file, no plain file, one that cannot be opened, or a database merely held by another
  // program (busy is never broken).
  static std::string WhyBroken(const std::string& dbFile);

  // When `dbFile` is broken: keeps it as "<dbFile>.broken-YYYY-MM-DD-HHMMSS" (never over another
  // file; "-2", "-3" ... when that name is taken), puts a new database in its
  // place (from the built-in schema) and says both names in `log`'s reports. Nothing of the
  // player's is ever deleted. True when it made a new database; false when there was nothing to do
  // or it could not (said too).
  static bool RepairIfBroken(const std::string& dbFile, const platform::Log& log,
                             const std::string& now);
};

}  // namespace store
