// The rows of one query, read in full when it opens, with a current-row cursor.
#pragma once
#include <string>
#include <vector>

#include "store/Variant.h"

namespace store {

class Recordset {
 public:
  // 0 closed, 1 open.
  int State() const { return open_ ? 1 : 0; }
  // Past the last row / before the first row. Both are true on an open, empty recordset.
  // A closed recordset raises 3704 "Operation is not allowed when the object is closed."
  bool Eof() const;
  bool Bof() const;
  void MoveFirst();
  // The number of rows (open recordsets only).
  long RecordCount() const;
  // The value of `column` (names match ignoring case) in the current row. A closed recordset
  // raises 3704; no current row raises 3021; an unknown column raises 3265.
  Variant Fields(const std::string& column) const;
  // Closing a closed recordset raises 3704, as it does for the callers that close twice.
  void Close();

  // Used by the connection: opens on the given result, at the first row.
  void OpenWith(std::vector<std::string> columns, std::vector<std::vector<Variant>> rows);
  // Used by the connection: why the last query left this recordset closed (the database's own
  // message and file); 3704 then says it. Empty when no query failed.
  void SetFailure(std::string why) { failure_ = std::move(why); }

 private:
  void RequireOpen() const;
  bool open_ = false;
  std::string failure_;
  std::vector<std::string> columns_;
  std::vector<std::vector<Variant>> rows_;
  long pos_ = 0;  // 0-based; -1 before the first row, rows_.size() past the last
};

}  // namespace store
