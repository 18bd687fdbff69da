// Which database a place names.
#include "scores/OpenDatabase.h"

#include "scores/PostgresDatabase.h"
#include "scores/SqliteDatabase.h"

namespace scores {

std::unique_ptr<Database> OpenDatabase(const std::string& where,
                                       std::chrono::milliseconds deadline) {
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
    return std::make_unique<PostgresDatabase>(where, deadline);
  return std::make_unique<SqliteDatabase>(where, deadline);
}

}  // namespace scores
