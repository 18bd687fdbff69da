// Whole files and the game's path pieces: the program's folder, existence tests, parent and title.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/DataFile.h"

namespace platform {

// The program's folder, always ending in "/".
std::string AppPath();

// The size of the regular file at `path` (resolved as PathExists does); 0 for anything else.
uint64_t FileSize(const std::string& path);

// The part before the last separator ("/" if the path has one anywhere, else "\"); "" without any
// separator; the separator itself when that part would be empty.
std::string ParentPath(const std::string& path);
// The part after the last separator (chosen as in ParentPath); the whole path without one.
std::string FileTitle(const std::string& path);

// Whether the path exists. With FileOnly true it must be a file and have a folder part; with
// FileOnly false (given) it must not end in a separator. Never raises.
bool PathExists(const std::string& path, std::optional<bool> fileOnly = std::nullopt);

// The whole file as bytes; error 53 "File not found: <file>" when PathExists(path, true) is
// false; error 75 naming the file for one that is not a regular file (a FIFO, a device, also
// behind a link) or is longer than `limit` bytes (the limit of its kind, DataFile.h).
std::string ReadWholeFile(const std::string& path, uint64_t limit = platform::kSettingsFileLimit);
// The same file and errors, read into `buffer` (reused from one file to the next); the view is
// valid until the buffer's next read.
std::string_view ReadWholeFile(const std::string& path, uint64_t limit, FileBuffer& buffer);
// Replaces the file with exactly `contents` (no line end added).
void WriteWholeFile(const std::string& path, const std::string& contents);

}  // namespace platform
