// Rendered boards, reused while the database's version of them stays.
#include "scores/BoardCache.h"

#include "scores/Pages.h"

namespace scores {

std::shared_ptr<const std::string> BoardCache::Current(bool json, int64_t now) {
  const BoardsVersion version = store_.Version();
  const std::string day = DayOf(now);
  const auto at = std::chrono::steady_clock::now();
  std::shared_ptr<const Rendered> last;
  {
    std::lock_guard lock(mutex_);
    last = rendered_[json];
  }
  if (last && last->day == day && last->version.moderation == version.moderation &&
      (at - last->made < std::chrono::milliseconds(250) ||
       (last->version == version && at - last->made < std::chrono::seconds(1))))
    return last->text;
  std::vector<BoardView> boards = store_.Boards(std::nullopt, now);
  auto fresh = std::make_shared<const Rendered>(
      Rendered{version, day, at,
               std::make_shared<const std::string>(json ? BoardsJson(boards)
                                                        : BoardsPage(boards, std::nullopt))});
  std::lock_guard lock(mutex_);
  rendered_[json] = fresh;
  return fresh->text;
}

}  // namespace scores
