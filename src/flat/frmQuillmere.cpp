// The flat game's rules: playfield and craft, round states and clocks, the tick and its keys.
#include "flat/frmQuillmere.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/system/Clock.h"
#include "platform/system/Random.h"
#include "platform/toolkit/Numbers.h"
#include "rules/Limits.h"
#include "rules/ScoreTexts.h"
#include "rules/Warp.h"
#include "store/SettingsStore.h"

namespace flat {

namespace {

// Every degree-to-radian conversion of the flat game divides by 57, not by 180/pi.
double Rad(double degrees) { return degrees / 57.0; }

constexpr uint32_t kGreen = 0xFF00C000;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

using rules::flat::kEasyField;
using rules::flat::kHardField;
using rules::flat::kOffsetLimit;
using rules::flat::kSpeedLimit;
using State = rules::RoundState;

// The ring of sixteen lines around the circle, at the circle box's design corner (3675, 3450).
constexpr float kRing[16][4] = {
    {5820, 3885, 8145, 4365}, {8055, 4620, 5595, 4860}, {5205, 4980, 5295, 5505},
    {5145, 5640, 4695, 5340}, {4485, 5490, 4260, 6420}, {3990, 6345, 3885, 5415},
    {3810, 5175, 3120, 5415}, {2970, 5250, 3495, 4860}, {3570, 4605, 960, 4260},
    {1005, 4020, 3495, 3870}, {3165, 3660, 2970, 3165}, {3195, 3000, 3690, 3435},
    {3870, 3420, 4485, 1830}, {4620, 2100, 4755, 3465}, {5055, 3525, 5655, 3225},
    {5775, 3345, 5445, 3900}};

// Called from the constructor, not from Form_Load, because FlatView reads the labels' font names
// and sizes as it creates its window, before the form is loaded.
void SetLabel(platform::FlatLabel& l, double left, double top, double w, double h,
              platform::FlatLabel::Align a, const char* font) {
  l.Left = left;
  l.Top = top;
  l.Width = w;
  l.Height = h;
  l.Alignment = a;
  l.FontName = font;
  l.FontSize = 8.25;
  l.ForeColor = kWhite;
}

// Speeds are whole numbers, so a small push along one axis can vanish: from rest at heading 80 the
// X part is cos(80/57), about 0.17, and SpeedX stays 0.
int16_t ClampSpeed(double v) {
  return static_cast<int16_t>(std::clamp<int32_t>(platform::CInt(v), -kSpeedLimit, kSpeedLimit));
}

}  // namespace

// The timers are declared ahead of pump_ and so are built before it; they must take the parameter
// `pump`, as the member is not bound yet. Timer1 starts enabled, while Timer2 waits for a message
// to clear.
frmQuillmere::frmQuillmere(platform::EventPump& pump, const platform::Clock& clock,
                           platform::Random& random, int twipsPerPixelX, int twipsPerPixelY)
    : TwipsPerPixelX(static_cast<int16_t>(twipsPerPixelX)),
      TwipsPerPixelY(static_cast<int16_t>(twipsPerPixelY)),
      Timer1(
          pump, [this] { Timer1_Timer(); }, 1, true),
      Timer2(
          pump, [this] { Timer2_Timer(); }, 5000, false),
      pump_(pump),
      clock_(clock),
      random_(random),
      screenTppX_(static_cast<int16_t>(twipsPerPixelX)),
      screenTppY_(static_cast<int16_t>(twipsPerPixelY)) {
  Picture1.ScaleWidth = 12240;
  Picture1.ScaleHeight = 8310;
  Picture1.BackColor = kBlack;
  Picture1.ForeColor = kWhite;
  using A = platform::FlatLabel;
  SetLabel(Label1, 45, 15, 8850, 420, A::AlignLeft, "Tahoma");
  SetLabel(Label2, 5760, 30, 3555, 1230, A::AlignRight, "Tahoma");
  SetLabel(Label3, 2685, 6525, 3120, 285, A::AlignCenter, "Arial");
  SetLabel(Label4, 705, 5280, 7215, 285, A::AlignCenter, "Tahoma");
  Label3.Caption = ScoreText(0, 0, 0);
  // The circle must start at the corner the ring's coordinates were laid out for. PlaceLawn only
  // shifts the ring by the circle's own movement, so a different start would leave the two apart
  // for good.
  lawnBase = {3675, 3450, 1410, 1695, kGreen, true};
  for (int i = 0; i < 16; ++i)
    Line[i] = {kRing[i][0], kRing[i][1], kRing[i][2], kRing[i][3], kGreen, true};
  shipBase.BorderColor = kBlack;
  for (platform::FlatLine* l : {&sTLeft, &sTRight, &sBLeft, &sBRight}) l->BorderColor = kYellow;
  // The craft's design place: pointing right from the design playfield's centre.
  DrawCraft();
}

std::string frmQuillmere::ScoreText(int32_t s1, int32_t s2, int32_t s3) {
  return rules::FlatScoreText(s1, s2, s3);
}

// ---- Window events ----

void frmQuillmere::Form_Load(store::SettingsStore* settings) {
  store_ = settings;
  loaded_ = false;
  if (store_) {
    store::FlatTimes times;
    std::string why;
    // A failed read leaves the times at 0 and the game runs.
    if (store_->ReadFlatTimes(times, why)) {
      loaded_ = true;
      Score1 = times.Score1;
      Score2 = times.Score2;
      Score3 = times.Score3;
    } else {
      store_->GetLog().Report("Quillmere: the flat game's times could not be read from " +
                              store_->File() + ": " + why +
                              "; only the times played now will be stored.");
    }
  }
  FieldSize = kHardField;
  Label1.Caption =
      " UP=Forward, DOWN=Reverse, LEFT/RIGHT=Rotate, B=Breaks, SPACEBAR=Act Tough, N=Easy, M=Hard ";
  Label2.Caption =
      "A mythical black act returning to start.   \r\n"
      "1 = Warp random to a pitch black sight.   \r\n"
      "2 = Ride out to pitch black by your self.   \r\n"
      "0 = Forfeit timed score, and warp back.   \r\n";
  SetRoundState(State::Idle);
  TwipsPerPixelX = screenTppX_;
  TwipsPerPixelY = screenTppY_;
  OffsetX = 0;
  OffsetY = 0;
  PlaceLawn();
  Heading = 0;
  Shots.assign(1, Shot{});
}

// A minimised window keeps the last layout. The circle and its ring are placed again at once, but
// the craft is centred only by the next tick's DrawCraft. With a height of 8295 and labels 285
// high, Label3 goes to 8010 and Label4 to 8295 - 5 * 285 = 6870.
void frmQuillmere::Form_Resize(double width, double height, bool minimised) {
  if (minimised) return;
  Picture1.ScaleWidth = width;
  Picture1.ScaleHeight = height;
  Label1.Left = 0;
  Label1.Top = 0;
  Label2.Left = width - Label2.Width;
  Label2.Top = 0;
  Label3.Top = height - Label3.Height;
  Label3.Left = width / 2 - Label3.Width / 2;
  Label4.Top = height - 5 * Label4.Height;
  Label4.Left = width / 2 - Label4.Width / 2;
  PlaceLawn();
}

void frmQuillmere::Form_Unload() {
  if (!store_) return;
  // A time neither read at load nor played this time is unknown: writing it would put a 0 over
  // the stored one (the database was locked or unreadable at the start).
  store_->SaveFlatTimes({Score1, Score2, Score3}, loaded_ || playedWarp_,
                        loaded_ || playedRideOut_);
}

// The flag is set before anything else, so a second call that arrives while the times are being
// stored returns at once. The timers stop before the store, so the scores no longer change under
// it.
void frmQuillmere::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  Timer1.SetEnabled(false);
  Timer2.SetEnabled(false);
  Form_Unload();
}

// ---- Playfield and craft ----

void frmQuillmere::RollRight() {
  // Past the end the heading restarts at exactly 0 whatever the excess: 356 + 4 and 359 + 4 both
  // give 0. Together with RollLeft this keeps it within 0 to 359.
  Heading = static_cast<int16_t>(Heading + 4);
  if (Heading >= 360) Heading = 0;
}

// A step below 0 lands on 359, not on the remainder: 0 - 4 gives 359, and the next steps are 355,
// 351 and so on.
void frmQuillmere::RollLeft() {
  Heading = static_cast<int16_t>(Heading - 4);
  if (Heading < 0) Heading = 359;
}

// The circle's place is computed afresh from the playfield's middle and the offset, but the ring
// lines have no such formula and are moved by the same distance. At load the width is 12240 and
// the offset 0, so Left goes from 3675 to 6120 - 705 = 5415, dx is -1740, and a ring point at 5820
// moves to 7560.
void frmQuillmere::PlaceLawn() {
  const double W = Picture1.ScaleWidth, H = Picture1.ScaleHeight;
  // The old corner has to be read before the next lines overwrite it.
  const double oldLeft = platform::RoundHalfEven(lawnBase.Left);
  const double oldTop = platform::RoundHalfEven(lawnBase.Top);
  lawnBase.Top = H / 2 - lawnBase.Height / 2 + OffsetY;
  lawnBase.Left = W / 2 - lawnBase.Width / 2 + OffsetX;
  const double dx = platform::RoundHalfEven(oldLeft - lawnBase.Left);
  const double dy = platform::RoundHalfEven(oldTop - lawnBase.Top);
  for (platform::FlatLine& l : Line) {
    l.X1 = static_cast<float>(l.X1 - dx);
    l.X2 = static_cast<float>(l.X2 - dx);
    l.Y1 = static_cast<float>(l.Y1 - dy);
    l.Y2 = static_cast<float>(l.Y2 - dy);
  }
}

// The craft stays near the playfield's middle and only turns; travel is shown by moving the
// circle. The nose lies 20 pixels ahead of the centre point and the two rear corners 10 pixels
// from it, at 140 and 220 degrees from the heading. With a width of 12240, heading 0 and 15 twips
// a pixel, the centre is at X 6200 and the nose at 6500. Each shipBase line must begin at the
// nose, as ActTough fires from its X1, Y1.
void frmQuillmere::DrawCraft() {
  const double W = Picture1.ScaleWidth, H = Picture1.ScaleHeight;
  const double p = TwipsPerPixelX, q = TwipsPerPixelY;
  const double cx = W / 2 + 80, cy = H / 2 + 80;
  const double nx = cx + std::cos(Rad(Heading)) * 20 * p, ny = cy + std::sin(Rad(Heading)) * 20 * q;
  const double u = Rad(Heading + 140), v = Rad(Heading + 220);
  const double px = cx + std::cos(u) * 10 * p, py = cy + std::sin(u) * 10 * q;
  const double qx = cx + std::cos(v) * 10 * p, qy = cy + std::sin(v) * 10 * q;
  auto set = [](platform::FlatLine& l, double x1, double y1, double x2, double y2) {
    l.X1 = static_cast<float>(x1);
    l.Y1 = static_cast<float>(y1);
    l.X2 = static_cast<float>(x2);
    l.Y2 = static_cast<float>(y2);
  };
  set(shipBase, nx, ny, cx, cy);
  set(sTLeft, nx, ny, px, py);
  set(sBLeft, cx, cy, px, py);
  set(sTRight, nx, ny, qx, qy);
  set(sBRight, cx, cy, qx, qy);
}

// ---- Round rules, clocks and scores ----

void frmQuillmere::SetRoundState(State s) {
  switch (s) {
    // Idle replaces the whole round and returns early, so it neither stamps a start time nor
    // starts the message timer.
    case State::Idle:
      Label4.Caption.clear();
      Round = rules::Round{};
      return;
    case State::Penalty:
      Label4.Caption = kMsgPenalty;
      break;
    // Both states share a message but stay distinct, because ShowScores puts the ride-out's time
    // in Score3 and the warp's in Score1.
    case State::PitchBlack:
    case State::WarpPitchBlack:
      Label4.Caption = kMsgPitchBlack;
      break;
    case State::Arrived:
      Label4.Caption = kMsgHome;
      break;
    case State::Forfeited:
      // This reads the state being left, so it must come before Round.Set. A forfeit from Idle,
      // Arrived or an earlier forfeit matches neither branch and leaves the scores alone.
      if (Round.State() == State::Penalty || Round.State() == State::PitchBlack) {
        Score2 = 0;
        Score3 = 0;
      } else if (Round.State() == State::WarpPitchBlack) {
        Score1 = 0;
      }
      Label4.Caption = kMsgForfeit;
      break;
  }
  Round.Set(s, rules::At(clock_.Now()));
  Timer2.SetEnabled(true);
}

// The offsets become doubles before they are squared: an offset of 2000000 squared is
// 4000000000000, too large for an int32_t.
double frmQuillmere::HomeDistance() const {
  const double x = OffsetX, y = OffsetY;
  return std::sqrt(x * x + y * y);
}

// Only the score belonging to the current state is overwritten. When Penalty gives way to
// PitchBlack, Score2 therefore keeps the value the previous tick wrote; on arrival the last Score1
// or Score3 stays in the same way.
void frmQuillmere::ShowScores() {
  if (Round.Running()) {
    const auto elapsed =
        static_cast<int32_t>(rules::Shown(Round.RunningTime(rules::At(clock_.Now()))).count());
    if (Round.State() == State::Penalty) Score2 = elapsed;
    if (Round.State() == State::PitchBlack) Score3 = elapsed;
    if (Round.State() == State::WarpPitchBlack) Score1 = elapsed;
  }
  Label3.Caption = ScoreText(Score1, Score2, Score3);
}

void frmQuillmere::CheckClock() {
  const rules::TimePoint now = rules::At(clock_.Now());
  if (!Round.Running() || rules::IsScoreTime(Round.RunningTime(now))) return;
  // The system clock jumped: no time this round shows can be trusted, so none is kept.
  const long reads = static_cast<long>(Round.RunningTime(now).count());
  // The reading was taken above because this call sets the round anew. It also comes before the
  // tick's ShowScores, which would otherwise copy the bad time into a score.
  SetRoundState(State::Forfeited);
  if (store_)
    store_->GetLog().Report("Quillmere: the round's clock read " + std::to_string(reads) +
                            " seconds (the system time was changed); the round is forfeit.");
}

// Works as a one-shot: it switches itself off, and SetRoundState enables it again with the next
// message. The round's state is not touched.
void frmQuillmere::Timer2_Timer() {
  Timer2.SetEnabled(false);
  Label4.Caption.clear();
}

// FieldSize is the far bound handed to the draw, so the N and M keys decide how far a warp can go.
// Each axis calls this separately.
int32_t frmQuillmere::RandomWarpDistance() const {
  return platform::CLng(rules::RandomEitherSide(random_, rules::flat::kNearestWarp, FieldSize));
}

// ---- Keys and the tick ----

void frmQuillmere::SetKeyBit(uint16_t mask, bool down) {
  // Setting a set bit or clearing a clear one changes nothing, so repeated key events are
  // harmless. With Up and Right held KeysDown is 5; releasing Up (mask 1) leaves 4.
  if (down && !KeyBitSet(mask)) KeysDown = static_cast<uint16_t>(KeysDown | mask);
  if (!down && KeyBitSet(mask)) KeysDown = static_cast<uint16_t>(KeysDown & ~mask);
}

namespace {
// Answers 0 for a key the game does not use, which both key handlers take as "ignore".
uint16_t BitOfKey(int keyCode) {
  switch (keyCode) {
    case 38:
      return KeyUp;
    case 40:
      return KeyDown;
    case 39:
      return KeyRight;
    case 37:
      return KeyLeft;
    case 32:
      return KeySpace;
    case 66:
      return KeyB;
    case 27:
      return KeyEscape;
    case 49:
      return Key1;
    case 50:
      return Key2;
    case 48:
      return Key0;
    case 78:
      return KeyN;
    case 77:
      return KeyM;
    default:
      return 0;
  }
}
}  // namespace

// Key events only record what is held; Timer1_Timer acts on it. A held key thus acts on every
// tick, and one pressed and released between two ticks has no effect.
void frmQuillmere::Picture1_KeyDown(int keyCode, int /*shift*/) {
  if (uint16_t bit = BitOfKey(keyCode)) SetKeyBit(bit, true);
}

void frmQuillmere::Picture1_KeyUp(int keyCode, int /*shift*/) {
  if (uint16_t bit = BitOfKey(keyCode)) SetKeyBit(bit, false);
}

// The speed is the world's, not the craft's, so going forward subtracts the heading: from rest at
// heading 0, SpeedX becomes -1 and the circle slides left.
void frmQuillmere::Thrust() {
  const double sx = SpeedX - std::cos(Rad(Heading)), sy = SpeedY - std::sin(Rad(Heading));
  SpeedX = ClampSpeed(sx);
  SpeedY = ClampSpeed(sy);
}

void frmQuillmere::Reverse() {
  const double sx = SpeedX + std::cos(Rad(Heading)), sy = SpeedY + std::sin(Rad(Heading));
  SpeedX = ClampSpeed(sx);
  SpeedY = ClampSpeed(sy);
}

void frmQuillmere::Brake() {
  SpeedX = 0;
  SpeedY = 0;
}

// The shot starts at the nose as the previous DrawCraft left it, since keys are handled before the
// craft is drawn again. MoveShots moves it for the first time in the same tick.
void frmQuillmere::ActTough() {
  if (ShotCooldown != 0) return;
  ShotCooldown = 1;
  Shot s;
  s.X = platform::CLng(shipBase.X1);
  s.Y = platform::CLng(shipBase.Y1);
  s.DriftX = SpeedX;
  s.DriftY = SpeedY;
  s.Angle = Heading;
  s.Age = 0;
  Shots.push_back(s);
}

void frmQuillmere::MoveShots() {
  const int32_t W = platform::CLng(Picture1.ScaleWidth), H = platform::CLng(Picture1.ScaleHeight);
  // Starts at 1 to pass over the placeholder.
  size_t i = 1;
  while (i < Shots.size()) {
    Shot& s = Shots[i];
    // The old dot is painted in the background colour before the shot moves or is removed;
    // otherwise it would leave a trail.
    Picture1.PSet(s.X, s.Y, kBlack);
    // Age counts finished moves, so a shot moves while it is 0 to 100, 101 times in all, and is
    // removed on the following call.
    if (s.Age > 100) {
      RemoveShot(i);  // the next shot has moved into place i: do not step past it
      continue;
    }
    s.Age = static_cast<int16_t>(s.Age + 1);
    // Each move is 15 twips along the firing angle plus the drift: fired at heading 0 with SpeedX
    // -1, a shot gains 14 in X.
    s.X = platform::CLng(s.X + std::cos(Rad(s.Angle)) * 15 + s.DriftX);
    s.Y = platform::CLng(s.Y + std::sin(Rad(s.Angle)) * 15 + s.DriftY);
    // A shot leaving one edge comes back at the opposite one; a position exactly on an edge is
    // kept.
    if (s.X < 0) s.X = W;
    if (s.X > W) s.X = 0;
    if (s.Y < 0) s.Y = H;
    if (s.Y > H) s.Y = 0;
    Picture1.PSet(s.X, s.Y, kWhite);
    ++i;
  }
}

void frmQuillmere::RemoveShot(size_t index) {
  if (index == 0 || index >= Shots.size()) return;  // the placeholder stays
  // Erasing shifts the later shots down and invalidates references to them, so a caller must not
  // use its Shot& afterwards.
  Shots.erase(Shots.begin() + static_cast<std::ptrdiff_t>(index));
}

void frmQuillmere::Timer1_Timer() {
  // Once unloaded, the times have been handed to the store, so a late tick must change nothing.
  if (unloaded_) return;
  if (KeyBitSet(KeyUp)) Thrust();
  if (KeyBitSet(KeyDown)) Reverse();
  if (KeyBitSet(KeyRight)) RollRight();
  if (KeyBitSet(KeyLeft)) RollLeft();
  if (KeyBitSet(KeySpace)) ActTough();
  // Handled after Thrust and Reverse, so B wins when held together with either.
  if (KeyBitSet(KeyB)) Brake();
  if (KeyBitSet(KeyEscape)) {
    // Leaves the tick at once: the scores stored are those the previous tick showed.
    Unload();
    return;
  }
  // While the key is held, every tick draws a new place and restarts the clock, so the round
  // really begins at its release. playedWarp_ lets Form_Unload store Score1 even when the load
  // failed.
  if (KeyBitSet(Key1)) {
    playedWarp_ = true;
    Score1 = 0;
    OffsetY = RandomWarpDistance();
    OffsetX = RandomWarpDistance();
    Brake();
    SetRoundState(State::WarpPitchBlack);
  }
  // The ride-out starts at home with the penalty clock. Coming after key 1, it overrides the
  // warp's place and state when both keys are held.
  if (KeyBitSet(Key2)) {
    playedRideOut_ = true;
    Score2 = 0;
    Score3 = 0;
    OffsetY = 0;
    OffsetX = 0;
    Brake();
    SetRoundState(State::Penalty);
  }
  if (KeyBitSet(Key0)) {
    OffsetY = 0;
    OffsetX = 0;
    Brake();
    // SetRoundState zeroes the times of the round that was running, so they are not cleared here.
    SetRoundState(State::Forfeited);
  }
  // Read after key 1, so a new size first counts for a warp on a later tick; M wins if both are
  // held.
  if (KeyBitSet(KeyN)) FieldSize = kEasyField;
  if (KeyBitSet(KeyM)) FieldSize = kHardField;

  // The tick that fires already raises the count from 1 to 2. It reaches 10 on the ninth tick and
  // returns to 0, so a held space bar fires every ninth tick.
  if (ShotCooldown > 0) {
    ShotCooldown = static_cast<int16_t>(ShotCooldown + 1);
    if (ShotCooldown == 10) ShotCooldown = 0;
  }

  // At the limit the offset stops but the speed remains, so the craft must reverse or turn to come
  // away.
  OffsetX = std::clamp<int32_t>(OffsetX + SpeedX, -kOffsetLimit, kOffsetLimit);
  OffsetY = std::clamp<int32_t>(OffsetY + SpeedY, -kOffsetLimit, kOffsetLimit);

  PlaceLawn();
  DrawCraft();
  MoveShots();

  CheckClock();
  // The distance uses this tick's offsets. The else-if allows one change a tick, so a round that
  // has just turned PitchBlack is not tested for home until the next.
  if (Round.State() == State::Penalty) {
    if (rules::flat::FarEnough(HomeDistance())) SetRoundState(State::PitchBlack);
  } else if (Round.State() == State::PitchBlack || Round.State() == State::WarpPitchBlack) {
    if (rules::flat::AtHome(HomeDistance())) SetRoundState(State::Arrived);
  }

  // Comes last so the label shows the state just settled, including scores zeroed by a forfeit.
  ShowScores();
}

}  // namespace flat
