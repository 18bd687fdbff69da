// Turns the game's Windows-style, mixed-case paths into real paths on disk.
#pragma once
#include <string>

namespace platform {

// The folder of the running executable, with a trailing "/".
std::string ExecutableDir();

// Backslashes become slashes; each component that exists under another case is matched
// case-insensitively on disk (an exact match wins). Missing components are kept as given.
// The only place the game turns its paths into file-system paths.
std::string ResolvePath(const std::string& gamePath);

// A name read from a data file, taken relative to `root` and resolved as above. A name with a
// ".." component or an absolute name gives an empty result, which callers treat as a missing file.
std::string ResolveUnder(const std::string& root, const std::string& name);

// The guard of ResolveUnder on its own: false for an absolute name ("/x", "\x", "C:x") or one
// with a ".." component (either separator). An empty name stays under any root.
bool NameStaysUnder(const std::string& name);

}  // namespace platform
