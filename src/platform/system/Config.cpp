// Quillmere.ini through inih, with environment overrides.
#include "platform/system/Config.h"

#include <ini.h>

#include <cctype>
#include <cstdlib>

#include "platform/system/Paths.h"
#include "platform/toolkit/Text.h"

namespace platform {

namespace {

// Fills one flat map from the settings files through inih's callback; lookups ask the environment
// first, then that map. The section name is dropped, so a name repeated in two sections is one key
// and the later line wins.
int OnValue(void* user, const char*, const char* name, const char* value) {
  (*static_cast<std::map<std::string, std::string>*>(user))[Lower(name)] = value;
  return 1;
}

}  // namespace

Config::Config() : Config(ExecutableDir() + "Quillmere.ini") {}

Config::Config(const std::string& file) : Config(std::vector<std::string>{file}) {}

Config::Config(const std::vector<std::string>& files) {
  // A missing file leaves every key as it was.
  for (const std::string& file : files) ini_parse(file.c_str(), OnValue, &values_);
}

std::string Config::Value(const std::string& key, const std::string& fallback) const {
  std::string env = "QUILLMERE_";
  for (char c : key) env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A variable set to empty text still wins; only an unset one falls through to the map.
  if (const char* v = std::getenv(env.c_str())) return v;
  auto it = values_.find(Lower(key));
  return it == values_.end() ? fallback : it->second;
}

}  // namespace platform
