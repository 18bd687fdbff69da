// Small helpers shared by the whole program: paths, whole files, splitting, chance, distance, the pump.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace modCommon {

// The program's folder, always ending in "/".
std::string AppPath();

// The part before the last separator ("/" if the path has one anywhere, else "\"); "" without any
// separator; the separator itself when that part would be empty.
std::string ParentPath(const std::string& path);
// The part after the last separator (chosen as in ParentPath); the whole path without one.
std::string FileTitle(const std::string& path);

// Whether the path exists. With FileOnly true it must be a file and have a folder part; with
// FileOnly false (given) it must not end in a separator. Never raises.
bool PathExists(const std::string& path, std::optional<bool> fileOnly = std::nullopt);

// The whole file as bytes; error 53 "File not found" when PathExists(path, true) is false.
std::string ReadWholeFile(const std::string& path);
// Replaces the file with exactly `contents` (no line end added).
void WriteWholeFile(const std::string& path, const std::string& contents);

// The trimmed text before the first `separator`; `text` keeps the trimmed rest (or becomes empty).
std::string SplitFirst(std::string& text, const std::string& separator);

// A number r * (high - low + 1) + low with 0 <= r < 1: from low up to, not including, high + 1.
// high - low + 1 beyond 32 bits raises error 6.
float RandomBetween(const int32_t& low, const int32_t& high);

// Distance of two points, each difference taken in single precision.
float Distance3(float x1, float y1, float z1, float x2, float y2, float z2);

// Handles every waiting window event and due timer tick of the program, then returns.
void PumpMessages();

// Trims leading and trailing spaces (only spaces, as the game's texts need).
std::string Trim(const std::string& s);

}  // namespace modCommon
