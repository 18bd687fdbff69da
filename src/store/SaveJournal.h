// Saves the database refused, kept on disk beside it until they are stored.
#pragma once
#include <string>
#include <vector>

#include "store/Variant.h"

namespace store {

// "<database>.pending": the saves that are waiting, each as the key of a statement from the
// store's fixed table and its values, typed. It holds no SQL: a file written by anyone else can
// at most name a statement the store would run anyway, with values it binds. Written whole under
// a temporary name, flushed, and renamed into place (then the folder flushed), so a crash leaves
// the old journal or the new one, never half of one.
class SaveJournal {
 public:
  struct Entry {
    std::string key;  // letters, digits and '-', at most kMaxKey
    std::vector<Variant> values;
  };
  enum class Found { Nothing, Entries, Malformed };

  explicit SaveJournal(const std::string& dbFile);
  const std::string& File() const { return file_; }

  // Replaces the journal by `entries`. False with the reason in `why`.
  bool Write(const std::vector<Entry>& entries, std::string& why) const;
  // Removes the journal (nothing when there is none).
  void Clear() const;
  // The journal's entries, all or none: Malformed (with the reason in `why`) for anything that is
  // not a whole journal in this form, a link or a file of another kind included.
  Found Read(std::vector<Entry>& entries, std::string& why) const;
  // Moves a malformed journal to "<journal>.bad-<now as YYYY-MM-DD-HHMMSS>" (never over another
  // file) and answers that name, or empty with the reason in `why`.
  std::string SetAside(const std::string& now, std::string& why) const;

  // What a journal may hold; more is malformed.
  static constexpr size_t kMaxBytes = 64 * 1024;
  static constexpr size_t kMaxKey = 32;
  static constexpr size_t kMaxValues = 64;
  static constexpr size_t kMaxText = 4096;

  // The text form, exposed for tests that make journals of their own.
  static std::string Format(const std::vector<Entry>& entries);

 private:
  std::string file_;
};

}  // namespace store
