// The Settings record's one owner: every read and write of it, each save all or nothing.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "store/Recordset.h"
#include "store/SaveJournal.h"
#include "store/SettingsRecord.h"
#include "store/Variant.h"
#include "store/WaitClock.h"

namespace store {

class clsDBConnection;

// The three numbers the score page takes from the texts, cut as the page has always had them:
// the first text without "1st " and "(s)"; the second's text before its first "(" without
// "2nd "; its text after the last ") " (from the second character when there is none) without
// "(s)". A second text without "(" cannot be cut and raises error 5.
struct ScoreTextValues {
  std::string first;
  std::string penalty;
  std::string pitchBlack;
};
ScoreTextValues CutScoreTexts(const std::string& score1st, const std::string& score2nd);

// The flat game's three latest times.
struct FlatTimes {
  int32_t Score1 = 0;
  int32_t Score2 = 0;
  int32_t Score3 = 0;
};

// The round as the menu stores it and reads it back: the state, its clocks and the place.
struct SavedRound {
  rules::Round Round;
  std::optional<std::array<double, 3>> Place;  // none: the stored place stays
};

// Owns the connection and the record. Until Open (or when the file cannot be opened) every read
// fails as the connection says and nothing is written.
//
// A save never holds the game up beyond one short try: when the database is held by another
// program (or cannot be written), the save is kept, said in the log's reports (each save that
// starts waiting, by name and value), written to the journal beside the database (SaveJournal)
// before the game goes on, and tried again by Retry while the game runs. A newer save of the same
// columns replaces a kept one; everything kept is written in one transaction, in the order the
// saves were made. Close writes what is still kept with the bounded wait and returns the report of
// what could still not be stored; the journal then stays for the next start (StoreWaiting), which
// a kill cannot take away either. A stored save clears the journal.
class SettingsStore {
 public:
  // What it has to say goes to `log`'s reports.
  explicit SettingsStore(platform::Log log = {});
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Opens `dbFile` (never created). Opening again drops the old connection and what it kept.
  void Open(const std::string& dbFile);
  // Stores what an earlier run left in the journal, in one transaction, and says so; only the
  // holder of the folder's lock calls it, after the database was checked and before the record is
  // read. A journal that is not whole, names a statement the store does not make or holds a value
  // its column cannot take is set aside whole ("<journal>.bad-<date>"), said, and nothing of it is
  // stored. While the database is held the saves stay kept (and in the journal) as any other.
  void StoreWaiting(const platform::Clock& clock);
  // Where the waits for a busy database read their time and sleep (the steady clock unless set).
  void SetWaitClock(const WaitClock& clock);
  bool Opened() const { return db_ != nullptr; }
  // The database file, empty before Open.
  std::string File() const;

  // The record as the 3D game holds it while it runs.
  SettingsRecord Record;

  // Fills Record from the record with ID 1 (the round clocks moved on by the time the game was
  // closed, as ResumeRound says). A round that cannot be trusted (see ResumeRound) or a place that
  // is no place is not resumed: it is stored as idle, said once on standard error naming the value
  // refused; the scores stay. A missing record or a null column raises, as LoadSettings does.
  // `clock` also stamps every later save of the round (it must outlive the store's use).
  void Load(const platform::Clock& clock);
  // Load, except that a database held by another program past the close's bounded wait is no
  // failure: the game starts with the schema's defaults (what a new record holds), says on
  // standard error which values could not be read, and stores no round, place or end over the
  // stored one unless the player changes the round (plays one). Any other failure raises as Load.
  void LoadOrDefaults(const platform::Clock& clock);

  // Every save of the round stores, in the same transaction, the time it was made (DownTime), so
  // the next start measures the time the game was closed from the last save that landed.
  // The menu's save: the round from Record, with Record's place when `withPlace`.
  void SaveRound(bool withPlace);
  // The 3D game's end: the round (and place) and the time of the end, together.
  void SaveEnd(bool withPlace, const std::string& downTime);
  // Only the time of the end (a game that ended before its session was made).
  void SaveEndTime(const std::string& downTime);
  // A finished round: its score text from Record and the round's new state, in one transaction.
  void SaveFirstScore();
  void SaveSecondScore();
  // The warp field from Record.
  void SaveBoxSize();
  // The flat game's close: the times it knows, in the record with ID 1.
  void SaveFlatTimes(const FlatTimes& times, bool first, bool second);

  // The round as it was last stored (or is waiting to be), for the menu's return to play; a round
  // that cannot be trusted comes back idle (said on standard error). False when it could not be
  // read; `out` is then untouched.
  bool ReadSavedRound(SavedRound& out);
  // The flat times of the record with ID 1, or false with the reason in `why`. Zeros when there
  // is no such record.
  bool ReadFlatTimes(FlatTimes& out, std::string& why);
  // The whole record with ID 1 (for the score page's URL); closed when it could not be read.
  std::shared_ptr<Recordset> ReadRecord();

  // Tries kept saves again, at most every kRetryEvery; a frame or tick calls it freely.
  void Retry();
  // Whether a save is waiting to be written.
  bool Pending() const;
  // Writes what is kept with the bounded wait, then closes the connection. What could still not be
  // stored is reported on standard error, one line each naming the write and the database's
  // reason; the lines are returned (and kept in NotStored) for the box at the close.
  std::string Close();
  // Everything reported as not stored so far.
  const std::string& NotStored() const { return notStored_; }
  // Where the store's reports go (the flat game says through it what it could not read).
  const platform::Log& GetLog() const { return log_; }

  // The maintenance switches, as Settings.h describes them.
  void Backup(const std::string& folder);
  bool Restore(const std::string& folder);
  void Reset();

  // One short try and the bounded wait of the close, in milliseconds.
  static constexpr int kShortTryMs = 20;
  static constexpr int kCloseWaitMs = 2000;
  static constexpr std::chrono::milliseconds kRetryEvery{250};

 private:
  platform::Log log_;
  // The groups of columns a save writes; a later save of a group replaces a kept one.
  enum Part { kRoundPart, kPlacePart, kEndPart, kFirstPart, kSecondPart, kBoxPart, kFlatPart };
  static constexpr size_t kParts = 7;
  struct Write {
    std::string key;  // its statement in the table of saves (SettingsStore.cpp)
    std::vector<Variant> params;
    std::string what;    // for the report: what it is and its values
    uint64_t order = 0;  // when it was saved
  };
  // Keeps `write` in place of a kept save of the same part (the table says which).
  void Keep(Write write);
  // The journal's entries for what is kept.
  std::vector<SaveJournal::Entry> JournalEntries() const;
  void WriteJournal();
  void SetJournalAside(const std::string& why, const platform::Clock& clock);
  // Whether the round was not read at the start (a held database) and the player has not changed
  // it since: nothing of the round is stored then.
  bool RoundUnknown() const;
  void KeepRound(bool withPlace);
  // Writes every kept save in one transaction, waiting `waitMs` for a lock. True when nothing is
  // kept afterwards.
  bool Flush(int waitMs);
  std::vector<const Write*> KeptInOrder() const;
  void ForgetKept();
  void Report(const std::string& what, const std::string& why, const std::string& tail = {});

  std::unique_ptr<clsDBConnection> db_;
  const WaitClock* waitClock_ = nullptr;
  platform::SystemClock systemClock_;
  const platform::Clock* clock_ = &systemClock_;  // stamps the round's saves
  std::array<std::optional<Write>, kParts> kept_;
  std::optional<SavedRound> keptRound_;
  uint64_t saves_ = 0;
  bool saidKept_ = false;
  std::string lastFailure_;
  std::chrono::steady_clock::time_point lastTry_{};
  std::string notStored_;
  std::unique_ptr<SaveJournal> journal_;
  bool journalOnDisk_ = false;  // the journal holds what is kept
  uint64_t journaled_ = 0;      // the newest save the journal holds
  uint64_t saidUpTo_ = 0;       // the newest save said to be waiting
  std::string journalFailure_;  // why the journal could not be written, or empty
  std::optional<rules::Round>
      defaultRound_;  // the round of the defaults, when it could not be read
};

}  // namespace store
