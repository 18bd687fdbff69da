// The server's own script, style sheet and icon, built into the program from board.js, board.css
// and the game's icons, and the paths the pages link the static files by.
#pragma once
#include <string>
#include <string_view>

namespace scores {

std::string_view BoardScript();
std::string_view BoardStyle();
// /favicon.ico: the game's icon in the icon file format.
inline constexpr const char* kFaviconType = "image/x-icon";
std::string_view Favicon();

enum class Asset { BoardScript, BoardStyle, ChartScript };

// "/static/board.js" and the like; once the server has loaded the files (before it serves), a
// name carrying their content's hash, so that browsers may keep them for a year.
std::string AssetPath(Asset which);
// Called at start only, before any request is served.
void SetAssetPath(Asset which, std::string path);

}  // namespace scores
