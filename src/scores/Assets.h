// The server's own script, style sheet and icon, built into the program from board.js, board.css
// and the game's icons.
#pragma once
#include <string_view>

namespace scores {

std::string_view BoardScript();
std::string_view BoardStyle();
// /favicon.ico: the game's icon in the icon file format.
inline constexpr const char* kFaviconType = "image/x-icon";
std::string_view Favicon();

}  // namespace scores
