// The choice between the two databases, apart from their common interface so that the interface
// does not include its own implementations.
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "scores/Database.h"

namespace scores {

// "postgresql://..." or "postgres://..." is PostgreSQL; anything else is an SQLite file name.
// `deadline` bounds each wait of a statement: PostgreSQL's statement_timeout (its connect timeout
// and TCP keepalives follow from it), SQLite's busy wait for another writer.
std::unique_ptr<Database> OpenDatabase(
    const std::string& where, std::chrono::milliseconds deadline = std::chrono::milliseconds(1500));

}  // namespace scores
