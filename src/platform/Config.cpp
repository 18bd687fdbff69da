// Quillmere.ini through inih, with environment overrides.
#include "platform/Config.h"

#include <ini.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace platform {

namespace {

// Process-wide: the one Quillmere.ini beside the executable, read once and kept.
std::string gFile;
bool gLoaded = false;
std::map<std::string, std::string> gValues;  // keys lower-cased

int OnValue(void*, const char*, const char* name, const char* value) {
  gValues[Lower(name)] = value;
  return 1;
}

void Load() {
  if (gLoaded) return;
  gLoaded = true;
  gValues.clear();
  std::string file = gFile.empty() ? ExecutableDir() + "Quillmere.ini" : gFile;
  ini_parse(file.c_str(), OnValue, nullptr);  // a missing file leaves every key at its default
}

}  // namespace

std::string ConfigValue(const std::string& key, const std::string& fallback) {
  std::string env = "QUILLMERE_";
  for (char c : key) env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (const char* v = std::getenv(env.c_str())) return v;
  Load();
  auto it = gValues.find(Lower(key));
  return it == gValues.end() ? fallback : it->second;
}

void SetConfigFile(const std::string& path) {
  gFile = path;
  gLoaded = false;
}

}  // namespace platform
