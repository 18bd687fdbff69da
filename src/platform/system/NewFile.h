// Scratch and temporary files written safely: never through a link, never left half written.
#pragma once
#include <string>

namespace platform {

// Creates `path` (a real path) anew with exactly `contents` and flushes it to disk. Whatever is
// at `path` already (an old file, a link, even a dangling one) is removed first, never followed:
// the file is created exclusively. On any failure nothing is left at `path` and the error is
// raised: 75 when it cannot be created, 61 "Disk full" when the disk is full, 57 for other
// write failures, each with the system's reason and the path in the description.
void WriteNewFile(const std::string& path, const std::string& contents);

}  // namespace platform
