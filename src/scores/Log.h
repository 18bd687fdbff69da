// The server's log on standard error: whole lines, and request fields made harmless.
#pragma once
#include <string>
#include <string_view>

namespace scores {

// One line with the time in front, in one write, so that lines of parallel requests never mix.
void LogLine(const std::string& text);

// A field taken from a request, fit for one log line: control characters, bytes beyond ASCII, the
// backslash and the double quote written as \xHH, \\ and \"; at most `limit` bytes of it.
std::string LogField(std::string_view text, size_t limit = 512);

}  // namespace scores
