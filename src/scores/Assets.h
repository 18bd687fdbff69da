// The server's own script and style sheet, built into the program from board.js and board.css.
#pragma once
#include <string_view>

namespace scores {

std::string_view BoardScript();
std::string_view BoardStyle();

}  // namespace scores
