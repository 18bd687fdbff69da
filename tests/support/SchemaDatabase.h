// A temporary folder holding Quillmere.mdb made from the shipped schema, and plain SQL on it from
// outside the code under test.
#pragma once
#include <string>

#include "TempDir.h"

struct sqlite3;

namespace support {

class SchemaDatabase {
 public:
  SchemaDatabase();

  // The folder, with a trailing separator (the form the game joins file names to).
  const std::string& Folder() const { return folder_; }
  const std::string& File() const { return file_; }

  // Runs SQL straight on the file; a failure fails the test.
  void Exec(const std::string& sql) const;
  // The whole record with ID 1, one "column=type:value" per column, for before/after comparisons.
  std::string Dump() const;
  // The number of Settings rows matching `where`.
  long Count(const std::string& where = "1") const;
  // The record's `column` as text ("<null>" for NULL, "<no row>" without the record).
  std::string Column(const std::string& column) const;

 private:
  TempDir dir_{"qm_store"};
  std::string folder_, file_;
};

// Another connection's exclusive transaction on `file` (as another program would hold it) until
// Release or the end of this.
class HeldDatabase {
 public:
  explicit HeldDatabase(const std::string& file);
  ~HeldDatabase();
  HeldDatabase(const HeldDatabase&) = delete;
  HeldDatabase& operator=(const HeldDatabase&) = delete;
  void Release();

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace support
