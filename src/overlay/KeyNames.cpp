// The console's key table and shift table.
#include "overlay/KeyNames.h"

#include <cstring>

namespace overlay {

namespace {
// Runs of consecutive scan codes and the characters they type, in code order.
struct Run {
  int first;
  const char* chars;
};
constexpr Run kRuns[] = {
    {2, "1234567890-="}, {16, "qwertyuiop[]"},  {30, "asdfghjkl;'"},
    {43, "\\"},          {44, "zxcvbnm,./"},    {55, "*"},
    {57, " "},           {71, "789-456+1230."}, {181, "/"},
};
}  // namespace

std::array<char, 256> BuildKeyNames() {
  std::array<char, 256> names{};
  for (const Run& run : kRuns)
    for (size_t i = 0; run.chars[i] != '\0'; ++i)
      names[static_cast<size_t>(run.first) + i] = run.chars[i];
  return names;
}

char ShiftKey(char c) {
  static constexpr const char* kPlain = "1234567890-=[];,./\\'";
  static constexpr const char* kShifted = "!@#$%^&*()_+{}:<>?|\"";
  if (c != '\0') {
    if (const char* at = std::strchr(kPlain, c)) return kShifted[at - kPlain];
  }
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c;
}

}  // namespace overlay
