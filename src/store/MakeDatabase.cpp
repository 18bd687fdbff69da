// Build tool: creates a settings database from a schema file, unless the database already exists.
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "store/NewDatabase.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qm_makedb <schema.sql> <database>\n";
    return 2;
  }
  std::string schemaFile = argv[1], dbFile = argv[2];
  struct stat st;
  if (stat(dbFile.c_str(), &st) == 0) return 0;  // the player's settings are never overwritten

  std::ifstream in(schemaFile, std::ios::binary);
  if (!in) {
    std::cerr << "qm_makedb: cannot read " << schemaFile << "\n";
    return 1;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string why;
  if (!store::CreateDatabase(ss.str(), dbFile, why)) {
    std::cerr << "qm_makedb: " << dbFile << ": " << why << "\n";
    return 1;
  }
  return 0;
}
