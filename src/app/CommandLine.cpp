// Command-line normalisation and the switch table.
#include "app/CommandLine.h"

#include <cctype>

#include "app/modCommon.h"

namespace modWorld {

namespace {

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += with.size())
    text.replace(p, what.size(), with);
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string NormaliseCmdLine(const std::string& raw) {
  std::string s = ReplaceAll(raw, "+", " ");
  s = ReplaceAll(s, "%20", " ");
  s = ReplaceAll(s, "%", " ");
  s = modCommon::Trim(Lower(s));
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

bool Is3DCmdLine(const std::string& raw) { return Lower(modCommon::Trim(raw)) == "/3d"; }

}  // namespace modWorld
