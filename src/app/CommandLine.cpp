// Command-line normalisation and the switch table.
#include "app/CommandLine.h"

#include "platform/toolkit/Text.h"

namespace app {

// Boils the raw command line down to one lower-case word and looks that word up in a fixed table
// of switches. MatchSwitch compares exactly, so its argument must already have been through
// NormaliseCmdLine; the 3D test takes the raw text and keeps inner spaces.
std::string NormaliseCmdLine(const std::string& raw) {
  using platform::ReplaceAll;
  std::string s = ReplaceAll(raw, "+", " ");
  s = ReplaceAll(s, "%20", " ");
  // Has to come after the "%20" step: run earlier, it would leave "setup20reset", which matches no
  // entry.
  s = ReplaceAll(s, "%", " ");
  s = platform::Trim(platform::Lower(s));
  return ReplaceAll(s, " ", "");
}

Switch MatchSwitch(const std::string& normalised) {
  struct Entry {
    const char* name;
    Switch which;
  };
  static constexpr Entry kTable[] = {{"submitscore", Switch::SubmitScore},
                                     {"setuprestore", Switch::SetupRestore},
                                     {"setupbackup", Switch::SetupBackup},
                                     {"setupreset", Switch::SetupReset}};
  for (const Entry& e : kTable) {
    std::string name = e.name;
    if (normalised == name || normalised == "-" + name || normalised == "/" + name) return e.which;
  }
  return Switch::None;
}

bool Is3DCmdLine(const std::string& raw) { return platform::Lower(platform::Trim(raw)) == "/3d"; }

}  // namespace app
