// The console's command table: each line entered is split into a command word and its argument
// text, and the command of that word acts and answers in the console.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "overlay/gConsole.h"
#include "store/SettingsRecord.h"

namespace scene {
class Device;
}
namespace world {
class gMap;
}

namespace overlay {

// One entry of the table. A line's command word has every "/" removed and is lower-cased, then
// compared exactly with `Words`. `Help` is the line `help` lists for it ("" : not listed).
struct Command {
  std::vector<std::string> Words;
  std::function<void(const std::string& args)> Handler;  // args: the trimmed argument text
  std::string Help;
};

// Built in, in table order:
//   warp, goto X,Z   - "Warping to (X, Z)" and the camera brush placed at (X, 0, Z) relative to its
//                      parent; a round under way is forfeit (the record's round, HUD message).
//                      Numbers outside -BoxSize..BoxSize (strictly) or not numbers at all:
//                      "Invalid Coordinates".
//   sound, soundenabled, audio, audioenabled [value] - "SoundEnabled = True|False"
//   wire, wireframe, frame [value] - "WireFrame = True|False"; the device's quality follows
//   quit, exit, close - the game's quit (`quit`); no reply
//   help, cmdlist, ?, --? - the command list: "", "Console Commands:", one line per listed
//                      command, ""
// Values: -1, 1, true, on switch on; 0, false, off switch off; anything else only reports.
// Settings changed here last for the run; the stored record is not written.
// Any other word, the empty one included: "Invalid Command".
class gCommands : public CommandLine {
 public:
  // `console` gets the replies; `settings` gives the round, SoundEnabled, WireFrame, BoxSize;
  // `map` gives the camera brush; `device` is the display's rendering device (may be empty: the
  // setting alone changes); `fadeMessage` shows a HUD message (the HUD is made after the
  // commands, so the session hands a call that reaches it); `quit` ends the game's loop. All must
  // outlive this object.
  gCommands(gConsole& console, store::SettingsRecord& settings, world::gMap& map,
            std::shared_ptr<scene::Device>& device,
            std::function<void(const std::string&)> fadeMessage, std::function<void()> quit);

  // Interprets one line (console Enter, the forfeit key's "warp 0,0"). Never raises for any
  // content of the line.
  void Process(const std::string& inParams) override;
  std::vector<std::string> CommandWords() const override;

  // Adds a command after the built-in ones; a word already in the table keeps its first command.
  void Register(Command command);

  // The warp reply's number form: shortest decimal, at most 7 significant digits, no exponent,
  // no trailing zeros ("100", "-2.5", "0.0001"); negative zero is "0".
  static std::string NumberText(float value);
  // The platform's numeric test and conversion to a single: blanks around, a sign, digits with
  // an optional point and fraction, an optional exponent. False for anything else, and for a
  // value beyond single precision (1e39), NaN or infinity spelt out.
  static bool ParseSingle(const std::string& text, float& value);

 private:
  void Warp(const std::string& args);
  void Switch(const std::string& args, bool& setting, const char* name,
              const std::function<void(bool)>& onChange);
  void Help();

  gConsole& console_;
  store::SettingsRecord& settings_;
  world::gMap& map_;
  std::shared_ptr<scene::Device>& device_;
  std::function<void(const std::string&)> fadeMessage_;
  std::function<void()> quit_;
  std::vector<Command> table_;
};

}  // namespace overlay
