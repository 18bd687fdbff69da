// Keyboard state by DirectInput key code and mouse movement, fed by SDL events through the pump.
#include "platform/system/Input.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <memory>

#include "platform/system/EventPump.h"
#include "platform/system/EventSink.h"

namespace {

using platform::Input;

// Checks the table from SDL scancodes to DirectInput codes, then the keyboard and mouse state
// built from events. The fixture pushes SDL events onto the process-wide queue under a fixed
// window id; a pump takes them off and hands them to the sinks registered with it, and the tests
// read the resulting state. An event has no effect on an Input until its pump runs, and reads give
// nothing before Acquire. The last tests cover several pumps and sinks or pumps that end early.
TEST(KeyTable, GameKeysHaveTheirDirectInputCodes) {
  struct Case {
    SDL_Scancode sc;
    int code;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_1, 2},          {SDL_SCANCODE_2, 3},
      {SDL_SCANCODE_9, 10},          {SDL_SCANCODE_0, 11},         {SDL_SCANCODE_BACKSPACE, 14},
      {SDL_SCANCODE_W, 17},          {SDL_SCANCODE_E, 18},         {SDL_SCANCODE_R, 19},
      {SDL_SCANCODE_RETURN, 28},     {SDL_SCANCODE_S, 31},         {SDL_SCANCODE_D, 32},
      {SDL_SCANCODE_F, 33},          {SDL_SCANCODE_GRAVE, 41},     {SDL_SCANCODE_LSHIFT, 42},
      {SDL_SCANCODE_Z, 44},          {SDL_SCANCODE_M, 50},         {SDL_SCANCODE_RSHIFT, 54},
      {SDL_SCANCODE_SPACE, 57},      {SDL_SCANCODE_CAPSLOCK, 58},  {SDL_SCANCODE_KP_7, 71},
      {SDL_SCANCODE_KP_0, 82},       {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_UP, 200},       {SDL_SCANCODE_LEFT, 203},
      {SDL_SCANCODE_RIGHT, 205},     {SDL_SCANCODE_DOWN, 208},     {SDL_SCANCODE_DELETE, 211},
      {SDL_SCANCODE_AUDIOPLAY, 0},  // no DirectInput code
  };
  for (const Case& c : cases)
    EXPECT_EQ(Input::KeyCodeOfScancode(c.sc), c.code) << SDL_GetScancodeName(c.sc);
}

TEST(KeyTable, NoTwoKeysShareACode) {
  std::map<int, int> owner;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    int code = Input::KeyCodeOfScancode(sc);
    // Zero means the key has no code. Many scancodes may share it, so it stays out of the map.
    if (!code) continue;
    // Codes index the 256-byte keyboard state, so 255 is the highest usable one.
    EXPECT_LT(code, 256);
    // The two backslash positions of different keyboards are one key.
    if (sc == SDL_SCANCODE_NONUSHASH) continue;
    // emplace keeps an existing entry, so on a clash the iterator still points to the first owner
    // and the message can name both scancodes.
    auto [it, fresh] = owner.emplace(code, sc);
    EXPECT_TRUE(fresh) << "code " << code << " for scancodes " << it->second << " and " << sc;
  }
  // A table of mostly zeros would pass the uniqueness check with little to compare, so a minimum
  // number of codes is required.
  EXPECT_GT(owner.size(), 100u);
}

class InputEvents : public ::testing::Test {
 protected:
  // Only the event subsystem is started. The window id is just a number that events and sinks
  // agree on, so no window has to exist.
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
  static constexpr uint32_t kWindow = 7;
  // As a fixture member the pump outlives each Input that is local to a test body.
  platform::EventPump pump;
  void Key(SDL_Scancode sc, bool down, uint32_t window = kWindow) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window;
    e.key.keysym.scancode = sc;
    SDL_PushEvent(&e);
  }
  void Motion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = kWindow;
    // Only the relative movement is filled in; the absolute position stays zero.
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
  }
  void Button(uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = kWindow;
    e.button.button = button;
    SDL_PushEvent(&e);
  }
  void Wheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = kWindow;
    e.wheel.y = y;
    SDL_PushEvent(&e);
  }
};

TEST_F(InputEvents, KeysAreHeldFromDownToUp) {
  Input in(pump, kWindow);
  in.Acquire();
  std::array<uint8_t, 256> k{};
  Key(SDL_SCANCODE_E, true);
  Key(SDL_SCANCODE_LSHIFT, true);
  Key(SDL_SCANCODE_Q, true, kWindow + 1);  // another window's key
  pump.PumpEvents();
  in.GetDeviceStateKeyboard(k);
  // A held key reads 0x80 at the index of its code: 18 is E and 42 is left Shift. Entry 16 is the
  // one Q would have set.
  EXPECT_EQ(k[18], 0x80);
  EXPECT_EQ(k[42], 0x80);
  EXPECT_EQ(k[16], 0);
  Key(SDL_SCANCODE_E, false);
  pump.PumpEvents();
  in.GetDeviceStateKeyboard(k);
  EXPECT_EQ(k[18], 0);
  EXPECT_EQ(k[42], 0x80);

  // Focus lost: releases that happen elsewhere are never seen, so nothing stays held.
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.windowID = kWindow;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&lost);
  pump.PumpEvents();
  // No release was pushed for Shift, so only the loss of focus can have cleared it.
  in.GetDeviceStateKeyboard(k);
  EXPECT_EQ(k[42], 0);
}

TEST_F(InputEvents, MouseMovementIsSinceTheLastRead) {
  Input in(pump, kWindow);
  in.Acquire();
  Motion(5, -3);
  Motion(4, 1);
  Wheel(1);
  Wheel(1);
  Button(SDL_BUTTON_LEFT, true);
  Button(SDL_BUTTON_X1, true);
  pump.PumpEvents();
  // Movement adds up over the events: 5 + 4 = 9 and -3 + 1 = -2. Each wheel step counts 120, so
  // two give 240. Slot 0 is the left button and slot 3 is X1.
  platform::MouseState m = in.GetDeviceStateMouse();
  EXPECT_EQ(m.x, 9);
  EXPECT_EQ(m.y, -2);
  EXPECT_EQ(m.z, 240);
  EXPECT_EQ(m.buttons, (std::array<uint8_t, 4>{0x80, 0, 0, 0x80}));

  Wheel(-1);
  Button(SDL_BUTTON_LEFT, false);
  Button(SDL_BUTTON_RIGHT, true);
  Button(SDL_BUTTON_MIDDLE, true);
  pump.PumpEvents();
  // The read above started the sums again, so only the one wheel step back shows, as -120. X1 has
  // had no release and still reads as held.
  m = in.GetDeviceStateMouse();
  EXPECT_EQ(m.x, 0);
  EXPECT_EQ(m.y, 0);
  EXPECT_EQ(m.z, -120);
  EXPECT_EQ(m.buttons, (std::array<uint8_t, 4>{0, 0x80, 0x80, 0x80}));  // held buttons stay held
}

TEST_F(InputEvents, UnacquiredDevicesReadNothing) {
  Input in(pump, kWindow);
  Key(SDL_SCANCODE_SPACE, true);
  Motion(10, 10);
  pump.PumpEvents();
  std::array<uint8_t, 256> k{};
  // Filled with ones so that the zeros below must have been written by the read.
  k.fill(1);
  in.GetDeviceStateKeyboard(k);
  for (uint8_t b : k) ASSERT_EQ(b, 0);
  EXPECT_EQ(in.GetDeviceStateMouse().x, 0);
  in.Acquire();
  EXPECT_EQ(in.GetDeviceStateMouse().x, 0);  // movement before acquiring does not count
  in.GetDeviceStateKeyboard(k);
  // Unlike movement, a key pressed before acquiring does show afterwards if it is still down: its
  // state was tracked all along and only hidden from reads.
  EXPECT_EQ(k[57], 0x80);
}

// A window's events reach the sinks of the pump that takes them from the queue, and no other.
TEST_F(InputEvents, APumpDispatchesOnlyToItsOwnSinks) {
  platform::EventPump other;
  // Both use the same window id, so only the pump they registered with tells them apart.
  Input mine(pump, kWindow), theirs(other, kWindow);
  mine.Acquire();
  theirs.Acquire();
  Key(SDL_SCANCODE_E, true);
  pump.PumpEvents();
  std::array<uint8_t, 256> k{};
  mine.GetDeviceStateKeyboard(k);
  EXPECT_EQ(k[18], 0x80);
  theirs.GetDeviceStateKeyboard(k);
  EXPECT_EQ(k[18], 0);
  other.PumpEvents();  // the event was taken already
  theirs.GetDeviceStateKeyboard(k);
  EXPECT_EQ(k[18], 0);
}

// The pump goes first: what it served is let go and can still be used and destroyed.
TEST_F(InputEvents, ASinkThatOutlivesItsPumpHearsNothingMore) {
  auto gone = std::make_unique<platform::EventPump>();
  auto in = std::make_unique<Input>(*gone, kWindow);
  in->Acquire();
  gone.reset();
  Key(SDL_SCANCODE_E, true);
  // The fixture's pump takes the event, but this Input was registered with the destroyed one and
  // is not handed it.
  pump.PumpEvents();
  std::array<uint8_t, 256> k{};
  in->GetDeviceStateKeyboard(k);
  EXPECT_EQ(k[18], 0);
  in.reset();
}

// A handler may close another window while an event is being dispatched: the closed one is not
// called again, however the list changed.
TEST_F(InputEvents, ASinkClosedDuringDispatchIsNotCalled) {
  struct Closer : platform::EventSink {
    // Holds a reference to the caller's pointer, which is empty now and gets its sink only after
    // the closer is registered.
    Closer(platform::EventPump& p, std::unique_ptr<platform::EventSink>& v)
        : EventSink(p), victim(v) {}
    uint32_t SinkWindowId() const override { return kWindow; }
    void HandleEvent(const SDL_Event&) override { victim.reset(); }
    std::unique_ptr<platform::EventSink>& victim;
  };
  struct Counter : platform::EventSink {
    Counter(platform::EventPump& p, int& n) : EventSink(p), calls(n) {}
    uint32_t SinkWindowId() const override { return kWindow; }
    void HandleEvent(const SDL_Event&) override { ++calls; }
    // The count lives in the test, so it can still be read after the sink is destroyed.
    int& calls;
  };
  int calls = 0;
  std::unique_ptr<platform::EventSink> victim;
  Closer closer(pump, victim);
  victim = std::make_unique<Counter>(pump, calls);  // after the closer in the pump's list
  Key(SDL_SCANCODE_E, true);
  pump.PumpEvents();
  // Shows that the closer did run; a zero count alone would also come from an event that reached
  // nobody.
  EXPECT_FALSE(victim);
  EXPECT_EQ(calls, 0);
}

}  // namespace
