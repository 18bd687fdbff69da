// Saying so when something the player expects to find stored could not be written.
#pragma once
#include <string>

namespace store {

class clsDBConnection;

// The connection absorbs database failures so the game goes on; what the game then could not
// store must still be said. Writes one line to standard error at once ("Quillmere: <what> could
// not be stored in <file>: <reason>") and keeps it in `db` for the box shown at close.
void ReportNotStored(clsDBConnection& db, const std::string& what, const std::string& reason);

// The lines reported against `db` so far, one per failure (empty when everything was stored).
const std::string& NotStoredText(const clsDBConnection& db);

}  // namespace store
