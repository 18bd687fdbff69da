// The executable's entry: rebuilds the raw command line and hands it to Main.
#include <string>

#include "app/Application.h"
#include "app/Main.h"
#include "platform/system/EventPump.h"
#include "platform/system/MessageBox.h"
#include "platform/system/Signals.h"
#include "platform/widgets/DrawnMessageBox.h"
#include "store/Program.h"

int main(int argc, char** argv) {
  std::string raw;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) raw += ' ';
    raw += argv[i];
  }
  platform::InstallQuitSignals();
  platform::SetDesktopId(app::kDesktopId);
  // Where SDL cannot show a box (on Wayland it needs zenity) the program draws its own.
  platform::SetOwnMessageBox(platform::DrawnMessageBox::Ask);
  store::Program program;
  return app::Main(program, raw);
}
