// Program settings from Quillmere.ini next to the executable; QUILLMERE_<KEY> in the environment
// wins.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace platform {

// The settings file, read once when made and kept for the program's lifetime.
class Config {
 public:
  // Reads ExecutableDir() + "Quillmere.ini".
  Config();
  // Reads `file` instead (a missing file leaves every key at its default).
  explicit Config(const std::string& file);
  // Reads `files` in their order; a key set in a later one wins. Missing files are skipped.
  explicit Config(const std::vector<std::string>& files);

  // The value of `key` (case-insensitive, any section), or `fallback` when it is set nowhere.
  std::string Value(const std::string& key, const std::string& fallback = {}) const;

 private:
  std::map<std::string, std::string> values_;  // keys lower-cased
};

}  // namespace platform
