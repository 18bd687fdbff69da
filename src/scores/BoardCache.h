// The boards' page and JSON as rendered last, shared by the requests of one server and good only
// while the database says nothing changed that they show.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "scores/ScoreStore.h"

namespace scores {

class BoardCache {
 public:
  explicit BoardCache(ScoreStore& store) : store_(store) {}

  // The page (or with `json` the JSON) of the boards without an entry's standing, at Unix time
  // `now`. Each call asks the database for its BoardsVersion (one small query), so that a post or
  // a moderator's action shows at once on every server of a database. A rendering is used again
  // for a second while the version stays (the second covers a PostgreSQL post that committed
  // after a newer one), and for a quarter of a second after posts, so that a stream of posts costs
  // at most four renderings a second; never after a moderator's action. Throws as the store does.
  std::shared_ptr<const std::string> Current(bool json, int64_t now);

 private:
  struct Rendered {
    BoardsVersion version;
    std::string day;
    std::chrono::steady_clock::time_point made;
    std::shared_ptr<const std::string> text;
  };

  ScoreStore& store_;
  std::mutex mutex_;
  std::shared_ptr<const Rendered> rendered_[2];  // the page, the JSON
};

}  // namespace scores
