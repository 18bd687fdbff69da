// What the overlays know of the screen they draw on: its size, the line spacing and the host font.
#pragma once

namespace platform {
class Font;
}

namespace overlay {

// Filled by the session once the display is set up and handed to every overlay by reference, so
// a later change (a new display mode) reaches them without a new object.
struct OverlayScreen {
  int Width = 0;       // ScreenWidth, pixels
  int Height = 0;      // ScreenHeight, pixels
  int LineHeight = 0;  // height of "A" in the host window's font
  int LineGap = 0;     // extra space between two lines
  // The host window's font: every width the overlays compute is measured in it, and it is the
  // font the back buffer draws with. Not owned; must outlive the overlays.
  const platform::Font* Font = nullptr;
};

}  // namespace overlay
