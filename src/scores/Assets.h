// The server's own script and style sheet, built into the program from board.js and board.css, and
// the paths the pages link the static files by.
#pragma once
#include <string>
#include <string_view>

namespace scores {

std::string_view BoardScript();
std::string_view BoardStyle();

enum class Asset { BoardScript, BoardStyle, ChartScript };

// "/static/board.js" and the like; once the server has loaded the files (before it serves), a
// name carrying their content's hash, so that browsers may keep them for a year.
std::string AssetPath(Asset which);
// Called at start only, before any request is served.
void SetAssetPath(Asset which, std::string path);

}  // namespace scores
