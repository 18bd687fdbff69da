// A settings database made from the schema, whole or not at all, and never over another one.
#pragma once
#include <string>

namespace store {

// Makes `dbFile` from the statements of `schemaSql` under a temporary name of this process's own
// (made exclusively beside it), then moves it into place only while nothing is there: two first
// starts at once each make their own and one of them wins; the other removes only its own
// temporary file. Nothing is followed through a link at `dbFile`. True when a database stands at
// `dbFile` afterwards (ours or the other start's); false with the reason in `why`, nothing of
// ours left behind. With `replace` an existing file is replaced instead (the caller keeps it).
bool CreateDatabase(const std::string& schemaSql, const std::string& dbFile, std::string& why,
                    bool replace = false);

}  // namespace store
