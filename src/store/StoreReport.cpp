// The failures to store, on standard error at once and gathered for the box at close.
#include "store/StoreReport.h"

#include <iostream>

#include "store/clsDBConnection.h"

namespace store {

void ReportNotStored(clsDBConnection& db, const std::string& what, const std::string& reason) {
  // The connection's reasons name the file already; it is said once, up front.
  std::string why = reason;
  std::string file = " (" + db.File() + ")";
  if (why.size() >= file.size() && why.compare(why.size() - file.size(), file.size(), file) == 0)
    why.resize(why.size() - file.size());
  std::string line = what + " could not be stored in " + db.File() + ": " + why;
  std::cerr << "Quillmere: " << line << std::endl;
  db.NotStored += line + "\n";
}

const std::string& NotStoredText(const clsDBConnection& db) { return db.NotStored; }

}  // namespace store
