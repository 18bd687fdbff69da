// The craft and the playfield: thrust, reverse, brake, turning, the home figure and the craft
// lines.
#include <cmath>
#include <string>

#include "FlatFixture.h"

namespace flat {
namespace {

// Virtual key codes, as the form's key handlers receive them; 66 is the letter B.
constexpr int kUp = 38, kDown = 40, kRight = 39, kLeft = 37, kB = 66;

struct ThrustCase {
  int16_t heading;
  int dx, dy;  // change of SpeedX, SpeedY by one Thrust from rest
};

// FlatFixture is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ThrustByHeading : public FlatFixture, public ::testing::WithParamInterface<ThrustCase> {};

TEST_P(ThrustByHeading, OneThrustAndOneReverseChangeTheSpeedsByTheHeading) {
  const ThrustCase c = GetParam();
  form.Heading = c.heading;
  Hold(kUp);
  EXPECT_EQ(form.SpeedX, c.dx);
  EXPECT_EQ(form.SpeedY, c.dy);
  // Back to rest, so that the reverse starts from zero and must give the exact opposite of the
  // thrust.
  form.Brake();
  Hold(kDown);
  EXPECT_EQ(form.SpeedX, -c.dx);
  EXPECT_EQ(form.SpeedY, -c.dy);
}

// The pairs 29 and 30, and 59 and 60, sit on either side of a limit: at 30 the Y speed starts to
// change, at 60 the X speed stops changing.
INSTANTIATE_TEST_SUITE_P(Headings, ThrustByHeading,
                         ::testing::Values(ThrustCase{0, -1, 0}, ThrustCase{45, -1, -1},
                                           ThrustCase{59, -1, -1}, ThrustCase{60, 0, -1},
                                           ThrustCase{90, 0, -1}, ThrustCase{180, 1, 0},
                                           ThrustCase{270, 0, 1}, ThrustCase{29, -1, 0},
                                           ThrustCase{30, -1, -1}),
                         [](const ::testing::TestParamInfo<ThrustCase>& info) {
                           return "Heading" + std::to_string(info.param.heading);
                         });

// The ranges include both ends and are not symmetrical, so they must not be tidied up: 238 changes
// both speeds, 239 only SpeedY. Together they cover the full turn, so no heading leaves a thrust
// without effect.
TEST_F(FlatFixture, ThrustChangesEachSpeedOnlyInItsHeadingRanges) {
  auto in = [](int h, std::initializer_list<std::pair<int, int>> ranges) {
    for (auto [lo, hi] : ranges)
      if (h >= lo && h <= hi) return true;
    return false;
  };
  for (int h = 0; h < 360; ++h) {
    form.Brake();
    form.Heading = static_cast<int16_t>(h);
    form.Thrust();
    EXPECT_EQ(form.SpeedX != 0, in(h, {{0, 59}, {120, 238}, {299, 359}})) << "heading " << h;
    EXPECT_EQ(form.SpeedY != 0, in(h, {{30, 149}, {209, 328}})) << "heading " << h;
  }
}

TEST_F(FlatFixture, SpeedsStopAtThreeHundred) {
  // One unit a tick reaches the limit exactly at tick 300.
  Hold(kUp, 300);
  EXPECT_EQ(form.SpeedX, -300);
  Hold(kUp, 5);
  EXPECT_EQ(form.SpeedX, -300);
  EXPECT_EQ(form.SpeedY, 0);
  // 600 ticks take the speed from -300 to 300; the other 100 show that it is held at the upper
  // limit too.
  Hold(kDown, 700);
  EXPECT_EQ(form.SpeedX, 300);
}

TEST_F(FlatFixture, BrakeStopsTheWorldInOneTick) {
  form.Heading = 45;
  Hold(kUp, 50);
  ASSERT_EQ(form.SpeedX, -50);
  Hold(kB);
  EXPECT_EQ(form.SpeedX, 0);
  EXPECT_EQ(form.SpeedY, 0);
}

// Each tick adds the speed to the offset and then cuts the sum at the limit: 1999900 + 300 would
// be 2000200 and becomes 2000000, while 1999500 + 300 stays below it and is kept.
TEST_F(FlatFixture, OffsetsNeverPassTwoMillion) {
  struct {
    int32_t start;
    int16_t speed;
    int32_t expected;
  } cases[] = {{1999900, 300, 2000000},
               {-1999900, -300, -2000000},
               {2000000, 300, 2000000},
               {1999500, 300, 1999800}};
  for (auto c : cases) {
    form.OffsetX = c.start;
    form.OffsetY = c.start;
    form.SpeedX = c.speed;
    form.SpeedY = c.speed;
    form.Timer1_Timer();
    EXPECT_EQ(form.OffsetX, c.expected) << c.start;
    EXPECT_EQ(form.OffsetY, c.expected) << c.start;
  }
}

TEST_F(FlatFixture, TheWorldMovesAgainstTheHeading) {
  form.Heading = 0;
  // The sum -6 also fixes the order inside a tick: the key changes the speed before the world
  // moves. The other way round the offset would be 0 - 1 - 2 = -3.
  Hold(kUp, 3);  // speeds -1, -2, -3
  EXPECT_EQ(form.OffsetX, -6);
  EXPECT_EQ(form.OffsetY, 0);
}

// A step is 4 degrees, so 30 steps give 120 and the ninetieth reaches 360, which must be stored as
// 0.
TEST_F(FlatFixture, RollRightWrapsAt360) {
  for (int i = 0; i < 30; ++i) form.RollRight();
  EXPECT_EQ(form.Heading, 120);
  for (int i = 30; i < 90; ++i) form.RollRight();
  EXPECT_EQ(form.Heading, 0);
}

// A turn past the end does not carry the rest of its 4 degrees over: left from 0 gives 359, not
// 356, and right from 359 gives 0, not 3. Between the ends the step is the usual one, 359 to 355.
TEST_F(FlatFixture, RollLeftWrapsTo359ThenRollRightBackTo0) {
  Hold(kLeft);
  EXPECT_EQ(form.Heading, 359);
  Hold(kLeft);
  EXPECT_EQ(form.Heading, 355);
  form.Heading = 359;
  Hold(kRight);
  EXPECT_EQ(form.Heading, 0);
}

// Where each ring line sits relative to the circle box's corner (design: corner 3675, 3450). The
// box may sit on half twips and each move rounds its shift to whole twips: within 1.5 twips.
void ExpectRingFollowsTheCircle(const frmQuillmere& f) {
  // Each row holds X1, Y1, X2, Y2 of one line in twips. The first line starts at 5820 - 3675 =
  // 2145 to the right of the box's corner and 3885 - 3450 = 435 below it.
  const float design[16][4] = {
      {5820, 3885, 8145, 4365}, {8055, 4620, 5595, 4860}, {5205, 4980, 5295, 5505},
      {5145, 5640, 4695, 5340}, {4485, 5490, 4260, 6420}, {3990, 6345, 3885, 5415},
      {3810, 5175, 3120, 5415}, {2970, 5250, 3495, 4860}, {3570, 4605, 960, 4260},
      {1005, 4020, 3495, 3870}, {3165, 3660, 2970, 3165}, {3195, 3000, 3690, 3435},
      {3870, 3420, 4485, 1830}, {4620, 2100, 4755, 3465}, {5055, 3525, 5655, 3225},
      {5775, 3345, 5445, 3900}};
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(f.Line[i].X1 - f.lawnBase.Left, design[i][0] - 3675, 1.5) << "Line" << i + 1;
    EXPECT_NEAR(f.Line[i].Y1 - f.lawnBase.Top, design[i][1] - 3450, 1.5) << "Line" << i + 1;
    EXPECT_NEAR(f.Line[i].X2 - f.lawnBase.Left, design[i][2] - 3675, 1.5) << "Line" << i + 1;
    EXPECT_NEAR(f.Line[i].Y2 - f.lawnBase.Top, design[i][3] - 3450, 1.5) << "Line" << i + 1;
  }
}

TEST_F(FlatFixture, AtStartTheCircleIsCentredAndTheRingAroundIt) {
  EXPECT_DOUBLE_EQ(form.lawnBase.Left + form.lawnBase.Width / 2, kW / 2);
  EXPECT_DOUBLE_EQ(form.lawnBase.Top + form.lawnBase.Height / 2, kH / 2);
  ExpectRingFollowsTheCircle(form);
}

TEST_F(FlatFixture, ResizeKeepsTheStarWithTheCircleAndTheOffsets) {
  form.OffsetX = 300;
  form.OffsetY = -450;
  form.Form_Resize(9000, 6000);
  // The circle's centre is the playfield's centre plus the offset, here 4800 and 2550, so a resize
  // must not drop the distance already travelled.
  EXPECT_DOUBLE_EQ(form.lawnBase.Left + form.lawnBase.Width / 2, 4500 + 300);
  EXPECT_DOUBLE_EQ(form.lawnBase.Top + form.lawnBase.Height / 2, 3000 - 450);
  ExpectRingFollowsTheCircle(form);
  // Nothing is scaled.
  EXPECT_EQ(form.lawnBase.Width, 1410);
  EXPECT_EQ(form.lawnBase.Height, 1695);
  // Odd sizes put the centre on half a twip, the case in which rounding could pull the ring and
  // the circle apart.
  form.Form_Resize(15001, 7003);
  ExpectRingFollowsTheCircle(form);
  form.Timer1_Timer();
  // The craft's centre is 80 twips past the playfield's centre on both axes. The offsets of 300
  // and -450 must not show up here, because they move the world and not the craft.
  EXPECT_FLOAT_EQ(form.shipBase.X2, 15001 / 2.0 + 80);
  EXPECT_FLOAT_EQ(form.shipBase.Y2, 7003 / 2.0 + 80);
}

TEST_F(FlatFixture, TheRingDoesNotCreepAwayWhileTheWorldMoves) {
  // An odd playfield size puts the centred box on half twips; thousands of moving ticks later
  // the ring must still sit where it belongs around the circle (the rounding does not add up).
  form.Form_Resize(12225, 8295);
  form.Heading = 37;
  for (int i = 0; i < 3000; ++i) {
    form.KeysDown = (i % 7 == 0) ? KeyUp : 0;
    // A new heading every 500 ticks, the first at tick 0, sends the world in several directions,
    // so errors of either sign get a chance to add up.
    if (i % 500 == 0) form.Heading = static_cast<int16_t>((form.Heading + 97) % 360);
    form.Timer1_Timer();
  }
  // If the world had not moved, the check below would prove nothing.
  ASSERT_NE(form.OffsetX, 0);
  ExpectRingFollowsTheCircle(form);
}

TEST_F(FlatFixture, MinimisingChangesNothing) {
  const double left = form.lawnBase.Left;
  const float x1 = form.Line[0].X1;
  // The last argument says that the window is minimised. The zero size that comes with it must not
  // be taken over, or the circle and the ring would be moved to a playfield of no size.
  form.Form_Resize(0, 0, true);
  EXPECT_EQ(form.Picture1.ScaleWidth, kW);
  EXPECT_EQ(form.lawnBase.Left, left);
  EXPECT_EQ(form.Line[0].X1, x1);
}

// Label2 keeps to the right edge, and Label3 and Label4 are centred by half their own widths, 3120
// and 7215. With a line height of 285, Label3 sits one line above the bottom and Label4 five.
TEST_F(FlatFixture, ResizePlacesTheLabels) {
  form.Form_Resize(9000, 6000);
  EXPECT_EQ(form.Label1.Left, 0);
  EXPECT_EQ(form.Label1.Top, 0);
  EXPECT_EQ(form.Label2.Left, 9000 - 3555);
  EXPECT_EQ(form.Label2.Top, 0);
  EXPECT_EQ(form.Label3.Top, 6000 - 285);
  EXPECT_EQ(form.Label3.Left, 4500 - 3120 / 2.0);
  EXPECT_EQ(form.Label4.Top, 6000 - 5 * 285);
  EXPECT_EQ(form.Label4.Left, 4500 - 7215 / 2.0);
}

TEST_F(FlatFixture, CraftAtHeadingZeroPointsRightTwentyPixels) {
  form.Timer1_Timer();
  const float cx = static_cast<float>(kW / 2 + 80), cy = static_cast<float>(kH / 2 + 80);
  EXPECT_FLOAT_EQ(form.shipBase.X2, cx);
  EXPECT_FLOAT_EQ(form.shipBase.Y2, cy);
  // The nose is 20 pixels from the centre at 15 twips a pixel, so 300 twips.
  EXPECT_FLOAT_EQ(form.shipBase.X1, cx + 20 * 15);
  EXPECT_FLOAT_EQ(form.shipBase.Y1, cy);
  // Nose to the barbs and centre to the barbs; barbs 10 px away, 140 degrees either side.
  EXPECT_EQ(form.sTLeft.X1, form.shipBase.X1);
  EXPECT_EQ(form.sTRight.Y1, form.shipBase.Y1);
  EXPECT_EQ(form.sBLeft.X1, cx);
  EXPECT_EQ(form.sBRight.Y1, cy);
  // Degrees are divided by 57, not by the exact 57.2958, to get radians, and the expected values
  // must use the same divisor. The right barb is at 220, which is 360 - 140. Because of the
  // rounded divisor the two barbs are not exact mirror images, so each is worked out by itself.
  EXPECT_FLOAT_EQ(form.sTLeft.X2, static_cast<float>(cx + std::cos(140 / 57.0) * 150));
  EXPECT_FLOAT_EQ(form.sTLeft.Y2, static_cast<float>(cy + std::sin(140 / 57.0) * 150));
  EXPECT_EQ(form.sBLeft.X2, form.sTLeft.X2);
  EXPECT_FLOAT_EQ(form.sTRight.X2, static_cast<float>(cx + std::cos(220 / 57.0) * 150));
  EXPECT_FLOAT_EQ(form.sTRight.Y2, static_cast<float>(cy + std::sin(220 / 57.0) * 150));
  EXPECT_EQ(form.sBRight.Y2, form.sTRight.Y2);
  // Y grows downwards, so the greater Y is the lower barb.
  EXPECT_GT(form.sTLeft.Y2, cy);  // one barb below, one above
  EXPECT_LT(form.sTRight.Y2, cy);
}

TEST_F(FlatFixture, CraftAtHeadingNinetyPointsALittlePastStraightDown) {
  form.Heading = 90;
  form.DrawCraft();
  const double cx = kW / 2 + 80, cy = kH / 2 + 80;
  // 90 / 57 is about 1.579 against 1.571 for a right angle, which puts the nose some 2.4 twips
  // left of the centre. An exact conversion to radians would fail this check.
  EXPECT_LT(form.shipBase.X1, cx);  // 90/57 radians is a little past a right angle
  EXPECT_GT(form.shipBase.X1, cx - 5);
  EXPECT_NEAR(form.shipBase.Y1, cy + 300, 0.05);
}

}  // namespace
}  // namespace flat
