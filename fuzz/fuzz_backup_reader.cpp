// Feeds arbitrary bytes to setuprestore as backup.ini against a real settings database. Whatever a
// restore takes must come back out of a backup and restore again unchanged.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/system/Files.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/Settings.h"
#include "store/clsDBConnection.h"

namespace {

std::string gFolder;

// The database of a fresh install, made once in a folder of its own.
store::clsDBConnection& Database() {
  static store::clsDBConnection* db = [] {
    char tmpl[] = "/tmp/qm_fuzz_backup_XXXXXX";
    gFolder = std::string(mkdtemp(tmpl)) + "/";
    // The run ends by exit(): the scratch folder goes with it.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(gFolder, ignored);
    });
    std::ifstream in(QM_SCHEMA_FILE);
    std::ostringstream schema;
    schema << in.rdbuf();
    sqlite3* raw = nullptr;
    sqlite3_open((gFolder + "Quillmere.mdb").c_str(), &raw);
    if (sqlite3_exec(raw, schema.str().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      std::abort();
    sqlite3_close(raw);
    auto* c = new store::clsDBConnection(gFolder + "Quillmere.mdb");
    c->dbQuery("PRAGMA journal_mode=MEMORY;");
    c->dbQuery("PRAGMA synchronous=OFF;");
    std::cerr.rdbuf(nullptr);  // the refusals' messages would drown the fuzzer's own
    return c;
  }();
  return *db;
}

std::string Record(store::clsDBConnection& db) {
  std::shared_ptr<store::Recordset> rs;
  db.rsQuery(rs, "SELECT * FROM Settings WHERE ID=1;");
  std::string out = store::BackupStatement(*rs);
  store::clsDBConnection::rsClose(rs, true);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  store::clsDBConnection& db = Database();
  const std::string backup = gFolder + "backup.ini";
  try {
    platform::WriteWholeFile(backup, std::string(reinterpret_cast<const char*>(data), size));
    if (!store::RestoreSettings(db, gFolder)) return 0;
    // Taken: a backup of the record now must restore to the very same record.
    std::string after = Record(db);
    store::BackupSettings(db, gFolder);
    if (!store::RestoreSettings(db, gFolder) || Record(db) != after) std::abort();
  } catch (const platform::RuntimeError&) {
    // A record that can no longer be read back (a null where a backup cannot take one) is the
    // answer the game gives too.
  }
  unlink(backup.c_str());
  return 0;
}
