// `quillmere-scores admin ...`: the moderator's commands against the database the servers use.
#pragma once
#include <iosfwd>

namespace scores {

// `argv[0]` is "admin". Exit status: 0 done, 1 refused or failed (said on `err`), 2 bad usage.
int RunAdmin(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace scores
