// A settings database made from the schema, whole or not at all.
#pragma once
#include <string>

namespace store {

// Makes `dbFile` from the statements of `schemaSql`, under a temporary name beside it that is
// renamed into place, so an interruption never leaves half a database. Nothing is followed
// through a link. False with the reason in `why`; nothing is left behind then.
bool CreateDatabase(const std::string& schemaSql, const std::string& dbFile, std::string& why);

}  // namespace store
