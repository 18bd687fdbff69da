// "Act Tough" shots: cooldown, flight, expiry, wrapping and removal.
#include <cmath>
#include <vector>

#include "FlatFixture.h"

namespace flat {
namespace {

constexpr int kSpace = 32;

TEST_F(FlatFixture, HoldingSpaceFiresOnTheFirstTickThenEveryNinth) {
  form.Picture1_KeyDown(kSpace, 0);
  std::vector<int> firedOn;
  size_t live = form.Shots.size();
  for (int tick = 1; tick <= 30; ++tick) {
    form.Timer1_Timer();
    if (form.Shots.size() > live) firedOn.push_back(tick);
    live = form.Shots.size();
  }
  EXPECT_EQ(firedOn, (std::vector<int>{1, 10, 19, 28}));
}

TEST_F(FlatFixture, AShotStartsAtTheNoseWithTheWorldsSpeedAndTheHeading) {
  form.Heading = 40;
  form.DrawCraft();
  form.SpeedX = -7;
  form.SpeedY = 12;
  form.ActTough();
  ASSERT_EQ(form.Shots.size(), 2u);
  const Shot& s = form.Shots[1];
  EXPECT_EQ(s.X, std::lround(form.shipBase.X1));
  EXPECT_EQ(s.Y, std::lround(form.shipBase.Y1));
  EXPECT_EQ(s.DriftX, -7);
  EXPECT_EQ(s.DriftY, 12);
  EXPECT_EQ(s.Angle, 40);
  EXPECT_EQ(s.Age, 0);
  form.ActTough();  // cooling down
  EXPECT_EQ(form.Shots.size(), 2u);
}

TEST_F(FlatFixture, AShotMovesFifteenTwipsAlongItsAnglePlusItsDrift) {
  form.Shots.push_back(Shot{1000, 2000, 3, -4, 45, 0});
  form.MoveShots();
  const Shot& s = form.Shots[1];
  EXPECT_EQ(s.X, std::lround(1000 + std::cos(45 / 57.0) * 15 + 3));
  EXPECT_EQ(s.Y, std::lround(2000 + std::sin(45 / 57.0) * 15 - 4));
  EXPECT_EQ(s.Age, 1);
  // Erased where it was, drawn where it is.
  const auto& dots = form.Picture1.PendingDots();
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(dots[0].X, 1000);
  EXPECT_EQ(dots[0].Color, 0xFF000000u);
  EXPECT_EQ(dots[1].X, s.X);
  EXPECT_EQ(dots[1].Y, s.Y);
  EXPECT_EQ(dots[1].Color, 0xFFFFFFFFu);
}

TEST_F(FlatFixture, AShotDisappearsAfterItsHundredAndFirstMove) {
  form.Shots.push_back(Shot{5000, 4000, 0, 0, 0, 0});
  for (int i = 0; i < 101; ++i) form.MoveShots();
  ASSERT_EQ(form.Shots.size(), 2u);
  EXPECT_EQ(form.Shots[1].Age, 101);
  form.Picture1.TakeDots();
  form.MoveShots();
  EXPECT_EQ(form.Shots.size(), 1u);
  // Its last dot is erased and it is not drawn again.
  const auto& dots = form.Picture1.PendingDots();
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_EQ(dots[0].Color, 0xFF000000u);
}

TEST_F(FlatFixture, ShotsWrapAtEveryEdge) {
  const int32_t W = static_cast<int32_t>(kW), H = static_cast<int32_t>(kH);
  struct {
    Shot shot;
    int32_t x, y;
  } cases[] = {
      {{5, 100, 0, 0, 180, 0}, W, 100 + 0},  // off the left edge: to the right edge
      {{W - 5, 100, 0, 0, 0, 0}, 0, 100},    // off the right edge: to the left
      {{200, H - 5, 0, 0, 90, 0}, 200, 0},   // off the bottom: to the top
      {{200, 5, 0, 0, 270, 0}, 200, H},      // off the top: to the bottom
      {{10, 300, -30, 0, 90, 0}, W, 315},    // the drift alone can carry it over
  };
  for (auto& c : cases) {
    form.Shots.assign(1, Shot{});
    form.Shots.push_back(c.shot);
    form.MoveShots();
    EXPECT_EQ(form.Shots[1].X, c.x) << "angle " << c.shot.Angle;
    EXPECT_NEAR(form.Shots[1].Y, c.y, 1) << "angle " << c.shot.Angle;
  }
}

TEST_F(FlatFixture, RemovingAShotDoesNotSkipTheNext) {
  form.Shots.push_back(Shot{100, 100, 0, 0, 0, 101});  // expires now
  form.Shots.push_back(Shot{200, 200, 0, 0, 0, 5});
  form.Shots.push_back(Shot{300, 300, 0, 0, 0, 101});  // expires now
  form.Shots.push_back(Shot{400, 400, 0, 0, 0, 7});
  form.MoveShots();
  ASSERT_EQ(form.Shots.size(), 3u);
  EXPECT_EQ(form.Shots[1].Age, 6);
  EXPECT_EQ(form.Shots[1].X, 215);
  EXPECT_EQ(form.Shots[2].Age, 8);
  EXPECT_EQ(form.Shots[2].X, 415);
}

TEST_F(FlatFixture, RemoveShotKeepsOrderAndNeverThePlaceholder) {
  for (int i = 1; i <= 3; ++i) form.Shots.push_back(Shot{i, 0, 0, 0, 0, 0});
  form.RemoveShot(1);
  ASSERT_EQ(form.Shots.size(), 3u);
  EXPECT_EQ(form.Shots[1].X, 2);
  EXPECT_EQ(form.Shots[2].X, 3);
  form.RemoveShot(2);
  form.RemoveShot(1);
  form.RemoveShot(1);
  form.RemoveShot(0);
  EXPECT_EQ(form.Shots.size(), 1u);
}

}  // namespace
}  // namespace flat
