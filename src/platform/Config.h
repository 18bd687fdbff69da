// Program settings from Quillmere.ini next to the executable; QUILLMERE_<KEY> in the environment
// wins.
#pragma once
#include <string>

namespace platform {

// The value of `key` (case-insensitive, any section), or `fallback` when it is set nowhere.
std::string ConfigValue(const std::string& key, const std::string& fallback = {});

// Reads settings from another file instead of ExecutableDir() + "Quillmere.ini" (tests).
void SetConfigFile(const std::string& path);

}  // namespace platform
