// The 3D game's confirmation; the game itself is not in this build yet.
#include "app/Run3D.h"

#include "platform/MessageBox.h"
#include "platform/RuntimeError.h"

namespace modWorld {

int Run3D(const std::string&) {
  auto answer = platform::MsgBox(
      "WARNING: The 3D version of Quillmere specificly requires Windows XP and DirectX 7 to run "
      "properly, continue?",
      "Quillmere", platform::MsgBoxButtons::YesNo, platform::MsgBoxIcon::Critical);
  if (answer != platform::MsgBoxResult::Yes) return 0;
  platform::Raise(platform::kErrInvalidCall, "The 3D game is not built yet.");
}

void End3D() {}

}  // namespace modWorld
