// Runs the flat game's window loop.
#include "flat/FlatGame.h"

#include "flat/FlatView.h"
#include "flat/frmQuillmere.h"
#include "platform/system/DisplayError.h"
#include "platform/system/EventPump.h"
#include "platform/system/Signals.h"
#include "platform/widgets/FlatWindow.h"

namespace flat {

void RunFlatGame(platform::EventPump& pump, store::SettingsStore& settings,
                 const platform::Clock& clock, platform::Random& random,
                 const std::function<void()>& shown) {
  frmQuillmere form(pump, clock, random, platform::FlatWindow::TwipsPerPixelX(),
                    platform::FlatWindow::TwipsPerPixelY());
  FlatView view(form);
  form.Form_Load(&settings);
  // A display that goes away closes the window as far as it still can: the times are stored.
  platform::SetDisplayLostHandler([&form] { form.Unload(); });
  view.Show();
  if (shown) shown();
  while (!form.Unloaded()) {
    pump.WaitAndPump();
    // SIGTERM, SIGINT and SIGHUP end the game the same orderly way as the close button, and so
    // does the window taken away by another client (an X error).
    if (platform::QuitRequested() || platform::DisplayErrorSeen()) form.Unload();
    view.DrawIfDue();
  }
  platform::SetDisplayLostHandler(nullptr);
}

}  // namespace flat
