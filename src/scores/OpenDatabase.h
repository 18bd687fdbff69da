// The choice between the two databases, apart from their common interface so that the interface
// does not include its own implementations.
#pragma once
#include <memory>
#include <string>

#include "scores/Database.h"

namespace scores {

// "postgresql://..." or "postgres://..." is PostgreSQL; anything else is an SQLite file name.
std::unique_ptr<Database> OpenDatabase(const std::string& where);

}  // namespace scores
