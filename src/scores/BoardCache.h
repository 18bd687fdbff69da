// The boards' page and JSON as rendered last, shared by the requests of one server; a new post is
// rendered in the background while the last rendering goes on being served.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "scores/ScoreStore.h"

namespace scores {

class BoardCache {
 public:
  // Runs a piece of work off the requests' path (the server's database pool).
  using Schedule = std::function<void(std::function<void()>)>;

  BoardCache(ScoreStore& store, Schedule schedule)
      : store_(store), schedule_(std::move(schedule)) {}

  // The page (or with `json` the JSON) of the boards without an entry's standing, at Unix time
  // `now`. Each call asks the database for its BoardsVersion (one small query). A request never
  // waits for a rendering that posts caused: it is served the last one, and one rendering at a
  // time is scheduled when there are new posts, or when the last is a second old (a PostgreSQL
  // post may commit after a newer one), at most four a second. A moderator's action is shown at
  // once on every server of a database: a rendering older than the newest action is never
  // served, and neither is one of another day; those, and the first, are rendered in the request.
  // Throws as the store does.
  std::shared_ptr<const std::string> Current(bool json, int64_t now);

 private:
  struct Rendered {
    BoardsVersion version;
    std::string day;
    std::chrono::steady_clock::time_point made;  // before its version was read
    std::string page, json;
  };
  using Clock = std::chrono::steady_clock;

  std::shared_ptr<const Rendered> Render(BoardsVersion version, int64_t now, Clock::time_point at);
  // Keeps `fresh` unless a rendering begun later is kept already.
  void Keep(const std::shared_ptr<const Rendered>& fresh);
  void RenderInBackground(int64_t now);

  ScoreStore& store_;
  Schedule schedule_;
  std::mutex mutex_;
  std::shared_ptr<const Rendered> rendered_;
  bool rendering_ = false;  // a background rendering is scheduled or at work
};

}  // namespace scores
