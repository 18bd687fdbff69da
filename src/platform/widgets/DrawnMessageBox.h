// A message box of the program's own, drawn in an SDL window: for where SDL cannot show its own.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/MessageBox.h"

namespace platform {

// The text (CR LF or LF line ends, wrapped at blanks) beside an icon, and a row of buttons: OK, or
// Yes and No. The keyboard: Tab, Shift+Tab and the arrow keys move the focus between the buttons
// (it starts on the first, the default); Return, the keypad's Enter and Space press the focused
// one; Escape answers as the close button does (No, or OK). The mouse presses a button when it is
// let go over the one it went down on. On an X server without a window manager the box takes the
// keyboard itself once shown.
// Texts are UTF-8, as for SDL's box; bytes that are not UTF-8 are taken as Windows-1252.
class DrawnMessageBox {
 public:
  // A place in the window, pixels.
  struct Rect {
    int X = 0, Y = 0, W = 0, H = 0;
  };
  // Makes the window, hidden and laid out for the text; raises error 5 (error 53: no font) when it
  // cannot be made.
  DrawnMessageBox(const std::string& text, const std::string& caption, MsgBoxButtons buttons,
                  MsgBoxIcon icon);
  ~DrawnMessageBox();
  DrawnMessageBox(const DrawnMessageBox&) = delete;
  DrawnMessageBox& operator=(const DrawnMessageBox&) = delete;

  // Shows the box, raised, and asks for the keyboard.
  void Show();
  // Handles the window's waiting events, waiting at most `waitMs` for the first; true once the box
  // is answered. Events of other windows are dropped (the box is modal).
  bool Pump(int waitMs);
  // The answer, once Pump said so.
  MsgBoxResult Answer() const { return answer_; }

  uint32_t WindowId() const;
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  Rect ButtonRect(int index) const { return buttons_[index].Place; }
  int FocusedButton() const { return focused_; }
  int PixelWidth() const { return width_; }
  int PixelHeight() const { return height_; }
  // The picture as 0xAARRGGBB, PixelWidth x PixelHeight (tests).
  std::vector<uint32_t> ReadPixels() const;

  // Shows a box and waits for its answer, or for a quit signal (then the close button's answer);
  // nullopt when no box can be shown. What MsgBox is handed as the program's own box.
  static std::optional<MsgBoxResult> Ask(const std::string& text, const std::string& caption,
                                         MsgBoxButtons buttons, MsgBoxIcon icon);

 private:
  struct Button {
    std::string Caption;
    MsgBoxResult Result;
    Rect Place;
  };
  void Draw();
  void Press(int index);
  void HandleKey(int sym, uint16_t mod);
  int ButtonAt(int x, int y) const;

  struct SdlParts;
  std::unique_ptr<SdlParts> sdl_;
  std::vector<std::string> lines_;  // the text laid out, Windows-1252
  std::vector<Button> buttons_;
  MsgBoxIcon icon_;
  MsgBoxResult closing_;
  MsgBoxResult answer_;
  bool answered_ = false;
  bool focusTaken_ = false;
  int focused_ = 0;
  int pressed_ = -1;  // the button the mouse went down on
  int width_ = 0, height_ = 0;
};

}  // namespace platform
