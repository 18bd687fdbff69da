// Build tool: creates a settings database from a schema file, unless the database already exists.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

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

  // Built under another name and renamed, so an interrupted build leaves no half database.
  std::string temp = dbFile + ".tmp";
  std::remove(temp.c_str());
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* err = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, ss.str().c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::cerr << "qm_makedb: " << (err ? err : sqlite3_errstr(rc)) << "\n";
    sqlite3_free(err);
    sqlite3_close(db);
    std::remove(temp.c_str());
    return 1;
  }
  sqlite3_close(db);
  if (std::rename(temp.c_str(), dbFile.c_str()) != 0) {
    std::perror("qm_makedb");
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
