// The text map reader: fills a world with brushes, faces, lights, meshes and fog from .px files.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace world {
class gMap;
class gBrush;
}  // namespace world

namespace modMeshFile {

// How far and through what fog a map is seen: the values it starts from (the settings) and, as
// the reader returns it, what the map's world blocks set.
struct MapView {
  float FogColor = 0;
  float FogDistance = 0;
  float ViewDistance = 0;
};

// Empties the world (UnloadObject) and reads `path`, then path+"1", path+"2", ... while they
// exist; an empty text also ends the chain. A bad or missing number stops the read with the
// runtime error (13 not a number, 9 missing argument, 6 out of range) whose description names
// the file and the 1-based line; objects created before that line stay in the world. A missing
// first file raises error 53. With showProgress, "Loading Map..." goes to the console and one
// frame is rendered first. The result is `view` with what the world blocks set; the scene root of
// the map's context gets the fog at the end of each world block.
MapView LoadMapFile(world::gMap& map, const std::string& path, bool showProgress,
                    MapView view = {});

// One text of a map. `fileName` only labels errors. Lines end in LF or CR LF; any other CR is text.
MapView ParseMapText(world::gMap& map, std::string_view text, const std::string& fileName,
                     MapView view = {});

// ---- internals, exposed for tests ----

// Lines at LF or CR LF, each trimmed of spaces (empty lines kept so indices are line numbers - 1).
std::vector<std::string> SplitLines(const std::string& text);
// Tokens at every single space: two spaces make an empty token.
std::vector<std::string> SplitTokens(const std::string& line);
// A plain decimal number (sign, digits, optional point and fraction) as a single; anything else
// raises 13, a value beyond single precision raises 6.
float ParseNumber(std::string_view token);
// A number rounded to the nearest whole number, halves to even (fogcolor, fogdistance, ...).
float ParseWholeNumber(std::string_view token);

}  // namespace modMeshFile
