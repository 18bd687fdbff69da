// The shipped schema, built into the program: what a new database and a new record are made from.
#pragma once
#include <string>

namespace store {

// schema.sql as it was when the program was built; a portable folder has no copy of its own.
std::string BuiltInSchema();

}  // namespace store
