// The drop-down console: its message list, its one-line editor and the command history.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "overlay/OverlayScreen.h"
#include "overlay/TextCache.h"

namespace platform {
class PicturesAhead;
class Surface;
}
namespace sound {
class gSound;
}

namespace overlay {

// Where the console sends an entered line, and which words Tab completes. gCommands is one.
class CommandLine {
 public:
  virtual ~CommandLine() = default;
  virtual void Process(const std::string& inParams) = 0;
  // Every command word, lower case, in the table's order.
  virtual std::vector<std::string> CommandWords() const = 0;
};

// Life: made hidden with empty lists (Caps Lock off) -> LoadObject (panel image, halt sound) ->
// shown and hidden by ToggleConsole -> dropped with the session; nothing is kept between runs.
// Messages are kept and added to while hidden. One frame of keyboard reaches it only while shown,
// so a key's latch keeps its value while the console is hidden.
class gConsole {
 public:
  static constexpr int kPanelHeight = 300;
  static constexpr size_t kMaxMessages = 21;
  static constexpr size_t kMaxHistory = 5;
  // A line takes characters while it holds 40 or fewer, so it can reach 41.
  static constexpr size_t kMaxLineLength = 41;
  // Caret width at the end of the line.
  static constexpr int kEndCaretWidth = 8;

  // `screen` (size, line height, font) must outlive the console.
  explicit gConsole(const OverlayScreen& screen);
  ~gConsole();
  gConsole(const gConsole&) = delete;
  gConsole& operator=(const gConsole&) = delete;

  // The panel: dataPath + "\Textures\Screen\console.bmp" at ScreenWidth x 300, colour-keyed, and
  // the halt sound. A missing or unreadable image raises with the file's path in the description.
  // `sound` must outlive every later ToggleConsole. A picture `ahead` has read is used instead of
  // reading its file again.
  void LoadObject(const std::string& dataPath, sound::gSound& sound,
                  platform::PicturesAhead* ahead = nullptr);
  // The picture files LoadObject reads (game paths).
  static std::vector<std::string> PictureFiles(const std::string& dataPath);

  // Entered lines go to `commands` (not owned; null: they go nowhere). Set by the session once
  // gCommands exists; it must stay valid while the console gets keys.
  void SetCommandLine(CommandLine* commands) { commands_ = commands; }

  // The panel image; null before LoadObject.
  const platform::Surface* Surface() const { return surface_.get(); }
  bool Visible() const { return Shown; }

  // Appends a line; the oldest goes when 21 are held. Any part of the game may call it.
  void AddMessage(const std::string& Message);

  // One frame of line editing from the 256-byte keyboard state (non-zero: down). Each key acts
  // once per press; Enter hands the line to the command line. Beyond the editing keys: Tab
  // completes the command word (one match: completed with a blank; several: listed in one
  // message), Page Up / Page Down scroll the message list by a page.
  void KeyboardState(const std::array<uint8_t, 256>& kState);

  // Stops and replays the halt sound, then shows or hides the panel.
  void ToggleConsole();

  // While shown: the panel at (0, 0) with its colour key, the line, the caret and the messages
  // above it, in the back buffer's font and colour. Copy failures raise to the caller.
  void DrawConsole(platform::Surface& DS_Back);

  // Read-only views of the editor and the lists.
  const std::deque<std::string>& Messages() const { return Messages_; }
  const std::deque<std::string>& History() const { return History_; }
  int HistoryIndex() const { return HistoryIndex_; }
  const std::string& InputLine() const { return InputLine_; }
  int CursorPos() const { return CursorPos_; }
  int CaretX() const { return CaretX_; }
  int CaretWidth() const { return CaretWidth_; }
  bool CapsLock() const { return CapsLock_; }
  // How many of the newest messages are scrolled away below the input line (0: none).
  int ScrollOffset() const { return scroll_; }
  // How many message lines fit on the panel above the input line.
  int PageLines() const;

 private:
  void PressKey(int code, const std::array<uint8_t, 256>& kState);
  void EnterLine();
  void Complete();
  void Scroll(int pages);
  void MeasureCaret();

  const OverlayScreen& screen_;
  CommandLine* commands_ = nullptr;
  sound::gSound* sound_ = nullptr;

  int32_t HaltSound = 0;
  std::deque<std::string> Messages_;
  std::deque<std::string> History_;
  int HistoryIndex_ = 0;
  std::string InputLine_;
  int CursorPos_ = 0;
  int CaretX_ = 0;
  int CaretWidth_ = kEndCaretWidth;
  std::array<bool, 256> KeyLatch{};
  std::array<char, 256> KeyNames;
  bool CapsLock_ = false;
  bool Shown = false;
  int scroll_ = 0;
  std::shared_ptr<platform::Surface> surface_;
  TextCache text_;
};

}  // namespace overlay
