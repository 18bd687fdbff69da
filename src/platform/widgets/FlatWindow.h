// The flat game's window: a resizable SDL window drawing a picture box, a circle, lines and labels.
#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/FrameMark.h"
#include "platform/widgets/FlatLabel.h"
#include "platform/widgets/FlatLine.h"
#include "platform/widgets/FlatPicture.h"
#include "platform/widgets/FlatShape.h"

namespace platform {

class EventPump;
class Font;
class FontLibrary;

// Coordinates are twips; the window converts with TwipsPerPixelX/Y. Its events arrive through
// the pump it is made with (PumpEvents / WaitAndPump); handlers run there, one at a time.
class FlatWindow {
 public:
  // A label font to open ahead of the first draw.
  struct FontRequest {
    std::string Family;
    double Points = 0;
  };
  // Creates the window hidden, with a client area of the given size in twips. The fonts in
  // `preload` are looked up and opened on a worker thread while the window system starts, so the
  // first draw need not wait for them; one that fails there is opened again (and its error
  // raised) when a label first asks for it.
  FlatWindow(EventPump& pump, const std::string& caption, double clientWidthTwips,
             double clientHeightTwips, std::vector<FontRequest> preload = {});
  ~FlatWindow();
  FlatWindow(const FlatWindow&) = delete;
  FlatWindow& operator=(const FlatWindow&) = delete;

  void Show();
  // Twips per pixel of the screen, 15 at the desktop's 96 dpi.
  static int TwipsPerPixelX();
  static int TwipsPerPixelY();
  // The client area in twips; minimised windows keep their last size.
  double ScaleWidth() const;
  double ScaleHeight() const;
  int PixelWidth() const { return width_; }
  int PixelHeight() const { return height_; }
  bool Minimised() const { return minimised_; }
  // The window's id in the event queue (tests address events to it).
  uint32_t WindowId() const;
  void SetClientSizeTwips(double widthTwips, double heightTwips);

  // Key events carry the virtual key code and the shift state (VirtualKeys.h).
  std::function<void(int keyCode, int shift)> OnKeyDown, OnKeyUp;
  std::function<void()> OnResize;  // after the client area changed size or was restored
  std::function<void()> OnClose;   // close button or the desktop's quit
  std::function<void()> OnExpose;  // the window needs drawing again

  struct Scene {
    FlatPicture* Picture = nullptr;
    std::vector<const FlatShape*> Shapes;
    std::vector<const FlatLine*> Lines;
    std::vector<const FlatLabel*> Labels;
  };
  // Adds the picture's queued dots to its kept pixels, then draws the picture, the shapes,
  // the lines and the labels over it, in that order, and presents the result.
  void Draw(Scene& scene);
  // The last drawn frame as 0xAARRGGBB pixels, PixelWidth x PixelHeight (tests, screenshots).
  std::vector<uint32_t> ReadPixels() const;

  // The font for a label, opened once per family and size.
  Font& FontFor(const std::string& family, double points);

 private:
  class Sink;
  void HandleResize(int w, int h);
  void DrawLabel(const FlatLabel& label);
  // Waits for the preloading worker, if any, and takes over its library and fonts.
  void TakePreloadedFonts();
  std::unique_ptr<Sink> sink_;
  struct SdlParts;
  std::unique_ptr<SdlParts> sdl_;
  int width_ = 0, height_ = 0;
  bool minimised_ = false;
  std::vector<uint32_t> canvas_;              // the picture box's kept pixels
  std::unique_ptr<FontLibrary> fontLibrary_;  // loaded with the first label's font
  std::map<std::pair<std::string, int>, std::unique_ptr<Font>> fonts_;
  struct Preloaded;
  std::future<std::unique_ptr<Preloaded>> preload_;  // the worker opening the requested fonts
  FrameMark firstFrame_{"flat"};
};

}  // namespace platform
