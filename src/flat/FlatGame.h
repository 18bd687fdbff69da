// Entry point of the flat game: shows frmQuillmere and runs its window loop until it closes.
#pragma once

#include <functional>

#include "platform/system/Clock.h"
#include "platform/system/EventPump.h"
#include "platform/system/Random.h"

namespace store {
class SettingsStore;
}

namespace flat {

// Shows frmQuillmere. Form_Load runs inside this call, and an error raised while loading
// reaches the caller (no window loop runs then). Returns when the window has closed (close
// button, Escape, SIGTERM, SIGINT, SIGHUP or the display going away); Form_Unload has then
// stored the times through `settings`. The window and the timers are served by `pump`; the round clock
// reads `clock`; the warps draw from `random`. `shown`, if set, runs once the first frame is on the
// screen, before the window loop.
void RunFlatGame(platform::EventPump& pump, store::SettingsStore& settings,
                 const platform::Clock& clock, platform::Random& random,
                 const std::function<void()>& shown = {});

}  // namespace flat
