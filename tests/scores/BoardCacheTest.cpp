// The boards' rendering against a real SQLite file: posts are rendered in the background while the
// last rendering is served, and a moderator's action is never served late.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "scores/BoardCache.h"
#include "scores/Moderation.h"
#include "scores/OpenDatabase.h"
#include "scores/ScoreStore.h"
#include "scores/Token.h"
#include "support/TempDir.h"

namespace scores {
namespace {

class BoardCacheTest : public ::testing::Test {
 protected:
  BoardCacheTest() { store_.Migrate(now_); }

  int64_t Post(const std::string& name, Times times = {40, 55, 61, 56, 12, 34}) {
    const std::string token = MintToken(store_.Secret(), {times, now_ + 3600, NewNonce()});
    PostOutcome outcome = store_.Post(name, token, "127.0.0.1", now_, 0);
    EXPECT_EQ(outcome.result, PostResult::Stored) << name;
    return outcome.id;
  }

  bool Shows(bool json, const std::string& name) {
    return cache_.Current(json, now_)->find(name) != std::string::npos;
  }

  // Asks for the boards until a rendering is scheduled: renderings are at most four a second.
  // The work is held here, as a rendering that takes its time, until the test runs it.
  void AskUntilScheduled() {
    const auto failsafe = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (scheduled_.empty() && std::chrono::steady_clock::now() < failsafe) {
      cache_.Current(false, now_);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(scheduled_.size(), 1u);
  }

  void RunScheduled() {
    std::vector<std::function<void()>> work;
    work.swap(scheduled_);
    for (auto& w : work) w();
  }

  support::TempDir dir_{"qm_board_cache"};
  const int64_t now_ = static_cast<int64_t>(std::time(nullptr));
  ScoreStore store_{OpenDatabase((dir_ / "scores.sqlite").string())};
  std::vector<std::function<void()>> scheduled_;
  BoardCache cache_{store_,
                    [this](std::function<void()> work) { scheduled_.push_back(std::move(work)); }};
};

TEST_F(BoardCacheTest, APostIsServedOnceItsBackgroundRenderingHasRun) {
  Post("Ann");
  // The first rendering is made in the request: there is none to serve yet.
  EXPECT_TRUE(Shows(false, "Ann"));
  EXPECT_TRUE(Shows(true, "Ann"));
  EXPECT_TRUE(scheduled_.empty());

  Post("Bob");
  ASSERT_NO_FATAL_FAILURE(AskUntilScheduled());
  // While the rendering is at work, both the page and the JSON are the last ones, and no second
  // rendering is scheduled beside it.
  for (int i = 0; i < 3; ++i)
    for (bool json : {false, true}) {
      EXPECT_FALSE(Shows(json, "Bob")) << json;
      EXPECT_TRUE(Shows(json, "Ann")) << json;
    }
  EXPECT_EQ(scheduled_.size(), 1u);

  RunScheduled();
  for (bool json : {false, true}) EXPECT_TRUE(Shows(json, "Bob")) << json;
  // The same text as a rendering made in the request.
  BoardCache fresh(store_, [](std::function<void()>) { FAIL() << "nothing to schedule"; });
  for (bool json : {false, true})
    EXPECT_EQ(*cache_.Current(json, now_), *fresh.Current(json, now_));
}

TEST_F(BoardCacheTest, AHiddenEntryIsGoneAtTheNextRequestWhateverIsRendering) {
  Post("Ann");
  const int64_t cheat = Post("Cheat", {3, 0, 0, 0, 0, 0});
  ASSERT_TRUE(Shows(false, "Cheat"));
  // A post has a rendering scheduled and held, then the moderator hides an entry.
  Post("Bob");
  ASSERT_NO_FATAL_FAILURE(AskUntilScheduled());
  auto database = OpenDatabase((dir_ / "scores.sqlite").string());
  ASSERT_EQ(Moderation(*database, "test").SetHidden(cheat, std::nullopt, true, "3 s", now_), 1);
  for (bool json : {false, true}) {
    EXPECT_FALSE(Shows(json, "Cheat")) << json;
    EXPECT_TRUE(Shows(json, "Bob")) << json;  // rendered in the request, with all there is
  }
  // The held rendering, run late, leaves the boards as they are.
  RunScheduled();
  for (bool json : {false, true}) EXPECT_FALSE(Shows(json, "Cheat")) << json;

  ASSERT_EQ(Moderation(*database, "test").SetHidden(cheat, std::nullopt, false, "r", now_), 1);
  EXPECT_TRUE(Shows(true, "Cheat"));
}

}  // namespace
}  // namespace scores
