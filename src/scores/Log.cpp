// Lines on standard error, and escaping what the requests bring into them.
#include "scores/Log.h"

#include <unistd.h>

#include <ctime>

namespace scores {

void LogLine(const std::string& text) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &tm);
  std::string line = stamp + text + "\n";
  for (size_t done = 0; done < line.size();) {
    ssize_t n = ::write(2, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

std::string LogField(std::string_view text, size_t limit) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  bool cut = text.size() > limit;
  if (cut) text = text.substr(0, limit);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  if (cut) out += "...";
  return out;
}

}  // namespace scores
