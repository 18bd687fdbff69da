// Runs the flat game's window loop.
#include "flat/FlatGame.h"

#include "platform/EventPump.h"

namespace flat {

void RunFlatGame(store::clsDBConnection& /*db*/) {
  // The window arrives with the toolkit; until then the loop ends on the quit signal.
  while (!platform::QuitSignalled()) platform::WaitAndPump();
}

}  // namespace flat
