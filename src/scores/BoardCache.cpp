// Rendered boards, reused while the database's version of them stays, and renewed off the
// requests' path after posts.
#include "scores/BoardCache.h"

#include "scores/Log.h"
#include "scores/Pages.h"

namespace scores {

// Answers from the last rendering while its day and moderation version still hold, and otherwise
// renders within the call. An outdated but still valid rendering is returned at once while
// RenderInBackground prepares the next, which Keep stores under the mutex.
std::shared_ptr<const std::string> BoardCache::Current(bool json, int64_t now) {
  const auto at = Clock::now();
  const BoardsVersion version = store_.Version();
  const std::string day = DayOf(now);
  std::shared_ptr<const Rendered> last;
  bool renew = false;
  {
    std::lock_guard lock(mutex_);
    last = rendered_;
    if (last && last->day == day && last->version.moderation == version.moderation) {
      const auto age = at - last->made;
      // At 300 ms a rendering is renewed only if the version changed; at 1000 ms it is renewed
      // regardless.
      renew = !rendering_ && age >= std::chrono::milliseconds(250) &&
              (last->version != version || age >= std::chrono::seconds(1));
      // Set under the same lock as the test, so two requests cannot both schedule.
      rendering_ = rendering_ || renew;
    } else {
      last.reset();
    }
  }
  // Outside the lock, since the scheduled work takes mutex_ itself.
  if (renew) RenderInBackground(now);
  if (!last) {
    last = Render(version, now, at);
    Keep(last);
  }
  // Points at one string but shares ownership of the whole Rendered.
  return std::shared_ptr<const std::string>(last, json ? &last->json : &last->page);
}

std::shared_ptr<const BoardCache::Rendered> BoardCache::Render(BoardsVersion version, int64_t now,
                                                               Clock::time_point at) {
  std::vector<BoardView> boards = store_.Boards(std::nullopt, now);
  return std::make_shared<const Rendered>(
      Rendered{version, DayOf(now), at, BoardsPage(boards, std::nullopt), BoardsJson(boards)});
}

void BoardCache::Keep(const std::shared_ptr<const Rendered>& fresh) {
  std::lock_guard lock(mutex_);
  if (!rendered_ || rendered_->made <= fresh->made) rendered_ = fresh;
}

void BoardCache::RenderInBackground(int64_t now) {
  schedule_([this, now] {
    try {
      const auto at = Clock::now();
      Keep(Render(store_.Version(), now, at));
    } catch (const std::exception& e) {
      // The requests go on with the last rendering, and the next one schedules another try.
      LogLine(std::string("rendering the boards failed: ") + LogField(e.what()));
    }
    // Reached after a failure too; otherwise no further renewal would be scheduled.
    std::lock_guard lock(mutex_);
    rendering_ = false;
  });
}

}  // namespace scores
