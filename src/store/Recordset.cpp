// Cursor and field access over the rows of a query.
#include "store/Recordset.h"

#include <strings.h>

#include "platform/toolkit/RuntimeError.h"

namespace store {

namespace {
constexpr int kErrClosed = 3704;
constexpr int kErrNoCurrentRow = 3021;
constexpr int kErrNoSuchItem = 3265;

[[noreturn]] void RaiseAdo(int number, const char* description) {
  platform::Raise(number, "Recordset", description);
}
}  // namespace

void Recordset::RequireOpen() const {
  if (open_) return;
  std::string description = "Operation is not allowed when the object is closed.";
  // The reason kept from a failed query surfaces here, at the first use of the closed recordset.
  if (!failure_.empty()) description += " The query failed: " + failure_;
  platform::Raise(kErrClosed, "Recordset", description);
}

bool Recordset::Eof() const {
  RequireOpen();
  return rows_.empty() || pos_ >= static_cast<long>(rows_.size());
}

bool Recordset::Bof() const {
  RequireOpen();
  // With no rows pos_ can still be 0, so the empty test is what makes this true.
  return rows_.empty() || pos_ < 0;
}

void Recordset::MoveFirst() {
  RequireOpen();
  pos_ = 0;
}

long Recordset::RecordCount() const {
  RequireOpen();
  return static_cast<long>(rows_.size());
}

Variant Recordset::Fields(const std::string& column) const {
  RequireOpen();
  // The column is looked up before the row, so an unknown name raises 3265 even with no rows; of
  // two columns with the same name the first wins.
  size_t c = 0;
  while (c < columns_.size() && strcasecmp(columns_[c].c_str(), column.c_str()) != 0) ++c;
  if (c == columns_.size())
    RaiseAdo(kErrNoSuchItem,
             "Item cannot be found in the collection corresponding to the requested name or "
             "ordinal.");
  if (Eof() || Bof())
    RaiseAdo(kErrNoCurrentRow,
             "Either BOF or EOF is True, or the current record has been deleted. Requested "
             "operation requires a current record.");
  return rows_[static_cast<size_t>(pos_)][c];
}

void Recordset::Close() {
  RequireOpen();
  open_ = false;
  columns_.clear();
  rows_.clear();
  pos_ = 0;
}

// Each row needs a value for every column, as Fields indexes it without a check. A recordset
// already open is overwritten without a Close, and clearing failure_ keeps an old query's error
// out of a later 3704.
void Recordset::OpenWith(std::vector<std::string> columns, std::vector<std::vector<Variant>> rows) {
  columns_ = std::move(columns);
  rows_ = std::move(rows);
  pos_ = 0;
  open_ = true;
  failure_.clear();
}

}  // namespace store
