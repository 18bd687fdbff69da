// The work a pump does for its services at the end of every pump, and what it owns.
#include "platform/system/EventPump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Checks that a pump serves its own services once per pump, whichever pumping call is used, and
// that a service may end during a pump or outlive it. The helper registers through its base class,
// counts its Serve calls and can run a callback inside one, which lets a test destroy another
// service midway.
struct Counted : platform::PumpService {
  explicit Counted(platform::EventPump& pump, std::function<void()> onServe = {})
      : PumpService(pump), onServe(std::move(onServe)) {}
  void Serve() noexcept override {
    ++served;
    // Calling an empty std::function throws, and an exception leaving this noexcept method would
    // end the program.
    if (onServe) onServe();
  }
  bool WantsPromptService() const override { return prompt; }
  int served = 0;
  bool prompt = false;
  std::function<void()> onServe;
};

TEST(PumpService, EachPumpServesItsOwnServicesOnce) {
  platform::EventPump pump, other;
  Counted mine(pump), theirs(other);
  pump.PumpEvents();
  pump.WaitAndPump(0);
  EXPECT_EQ(mine.served, 2);
  EXPECT_EQ(theirs.served, 0);
  other.PumpMessages();
  EXPECT_EQ(mine.served, 2);
  EXPECT_EQ(theirs.served, 1);
}

TEST(PumpService, AServiceEndedWhileServingIsNotServedAgain) {
  platform::EventPump pump;
  std::unique_ptr<Counted> victim;
  // Captured by reference because victim is still empty here; on the second pump the reset does
  // nothing.
  Counted ender(pump, [&] { victim.reset(); });
  victim = std::make_unique<Counted>(pump);  // served after the ender
  pump.PumpEvents();
  EXPECT_FALSE(victim);
  EXPECT_EQ(ender.served, 1);
  pump.PumpEvents();
  EXPECT_EQ(ender.served, 2);
}

TEST(PumpService, AServiceThatOutlivesItsPumpIsLetGo) {
  auto pump = std::make_unique<platform::EventPump>();
  auto service = std::make_unique<Counted>(*pump);
  pump.reset();
  platform::EventPump next;
  next.PumpEvents();
  EXPECT_EQ(service->served, 0);
  service.reset();  // nothing left to leave
}

}  // namespace
