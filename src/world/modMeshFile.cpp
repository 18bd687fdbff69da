// The text map reader: header kinds, block depth counting and the block readers.
#include "world/modMeshFile.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "platform/DataFile.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/RuntimeError.h"
#include "platform/Text.h"
#include "platform/rm/Frame.h"
#include "platform/rm/Types.h"
#include "world/SessionLinks.h"
#include "world/WorldContext.h"
#include "world/gBrush.h"
#include "world/gFace.h"
#include "world/gLight.h"
#include "world/gMap.h"
#include "world/gMesh.h"
#include "world/gTexture.h"

namespace modMeshFile {

namespace {

enum class Kind { None, Camera, Light, MapBrush, Brush, MapMesh, Mesh, World };

bool Is(const std::string& lowered, const char* longForm, const char* shortForm) {
  return lowered == longForm || lowered == shortForm;
}

// The keyword of a trimmed, non-empty line: everything before its first space.
std::string_view FirstToken(std::string_view line) { return line.substr(0, line.find(' ')); }

// The lines of a text as trimmed views into it. A line ends at LF; one CR right before the LF
// belongs to the break, so CR LF maps (the Windows editors' form) and LF maps (every editor here)
// read alike. A CR anywhere else is an ordinary character.
std::vector<std::string_view> LineViews(const std::string& text) {
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  while (true) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(platform::TrimView(line));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

// The tokens of a line as views into it (the line must outlive them); reuses `out`.
void Tokens(std::string_view line, std::vector<std::string_view>& out) {
  out.clear();
  std::string_view rest(line);
  while (true) {
    size_t end = rest.find(' ');
    out.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

// Where a line came from, so that an error can name it.
struct Context {
  const std::string& fileName;
  size_t lineIndex;
};

[[noreturn]] void RaiseAt(int number, const Context& at) {
  platform::Raise(number, platform::StandardDescription(number) + " in " + at.fileName + ", line " +
                              std::to_string(at.lineIndex + 1));
}

std::string_view Arg(const std::vector<std::string_view>& tokens, size_t i, const Context& at) {
  if (i >= tokens.size()) RaiseAt(platform::kErrSubscript, at);
  return tokens[i];
}

float Num(const std::vector<std::string_view>& tokens, size_t i, const Context& at) {
  std::string_view t = Arg(tokens, i, at);
  try {
    return ParseNumber(t);
  } catch (const platform::RuntimeError& e) {
    RaiseAt(e.number, at);
  }
}

float WholeNum(const std::vector<std::string_view>& tokens, size_t i, const Context& at) {
  std::string_view t = Arg(tokens, i, at);
  try {
    return ParseWholeNumber(t);
  } catch (const platform::RuntimeError& e) {
    RaiseAt(e.number, at);
  }
}

struct Reader {
  world::gMap& map;
  MapView& view;
  const std::vector<std::string_view>& lines;
  const std::string& fileName;

  Context At(size_t i) const { return Context{fileName, i}; }
  std::vector<std::string_view> tokens;  // the current line's, reused from line to line

  void ReadFaceBlock(world::gBrush* brush, size_t first, size_t last) {
    std::shared_ptr<world::gFace> face;
    for (size_t i = first; i <= last && i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      Tokens(lines[i], tokens);
      std::string key = platform::Lower(tokens[0]);
      if (Is(key, "texture", "t")) {
        const std::string name(Arg(tokens, 1, At(i)));
        if (name == "{invisible") {
          face.reset();
          continue;
        }
        face = brush ? brush->CreateFace() : map.CreateFace();
        face->Texture->SetFileName(map.Context(), name);
      } else if (Is(key, "vertex", "v")) {
        if (!face) continue;
        Context at = At(i);
        float x = Num(tokens, 1, at), y = Num(tokens, 2, at), z = Num(tokens, 3, at);
        float u = Num(tokens, 4, at), v = Num(tokens, 5, at);
        face->AddVertex(x, y, z, u, v);
      }
    }
  }

  void ReadBrushBlock(bool isMap, size_t first, size_t last) {
    std::shared_ptr<world::gBrush> brush;
    if (!isMap) {
      brush = map.CreateBrush();
      brush->MapBrush = false;
    }
    int subDepth = 0;
    enum class Sub { None, Face, Brush } sub = Sub::None;
    size_t subStart = 0;
    for (size_t i = first; i <= last && i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      std::string_view first = FirstToken(lines[i]);
      if (first == "{") {
        if (subDepth == 0) subStart = i + 1;
        ++subDepth;
      } else if (first == "}") {
        if (subDepth == 1 && sub == Sub::Face && i > 0) ReadFaceBlock(brush.get(), subStart, i - 1);
        --subDepth;
      } else if (subDepth == 0) {
        std::string key = platform::Lower(first);
        if (Is(key, "face", "f")) {
          sub = Sub::Face;
        } else if (Is(key, "brush", "b")) {
          if (!isMap) sub = Sub::Brush;
        } else if (Is(key, "origin", "o")) {
          if (!isMap) {
            Tokens(lines[i], tokens);
            Context at = At(i);
            brush->X = Num(tokens, 1, at);
            brush->Y = Num(tokens, 2, at);
            brush->z = Num(tokens, 3, at);
          }
        }
      }
    }
  }

  void ReadLightBlock(size_t first, size_t last) {
    auto light = map.CreateLight();
    for (size_t i = first; i <= last && i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      Tokens(lines[i], tokens);
      std::string key = platform::Lower(tokens[0]);
      Context at = At(i);
      if (Is(key, "origin", "o")) {
        light->X = Num(tokens, 1, at);
        light->Y = Num(tokens, 2, at);
        light->z = Num(tokens, 3, at);
      } else if (Is(key, "color", "c")) {
        light->Red = Num(tokens, 1, at);
        light->Green = Num(tokens, 2, at);
        light->Blue = Num(tokens, 3, at);
      } else if (Is(key, "range", "r")) {
        light->Range = Num(tokens, 1, at);
      } else if (Is(key, "type", "t")) {
        light->LightType = std::string(Arg(tokens, 1, at));
      }
    }
  }

  void ReadMeshBlock(bool isMap, size_t first, size_t last) {
    auto mesh = map.CreateMesh();
    mesh->MapMesh = isMap;
    for (size_t i = first; i <= last && i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      Tokens(lines[i], tokens);
      std::string key = platform::Lower(tokens[0]);
      Context at = At(i);
      if (Is(key, "origin", "o")) {
        mesh->X = Num(tokens, 1, at);
        mesh->Y = Num(tokens, 2, at);
        mesh->z = Num(tokens, 3, at);
      } else if (Is(key, "filename", "f")) {
        mesh->FileName = map.Context().DataPath +
                         (isMap ? "\\Objects\\Worlds\\" : "\\Objects\\Shared\\") +
                         std::string(Arg(tokens, 1, at)) + ".x";
      } else if (Is(key, "scale", "s")) {
        mesh->ScaleX = Num(tokens, 1, at);
        mesh->ScaleY = Num(tokens, 2, at);
        mesh->ScaleZ = Num(tokens, 3, at);
      } else if (Is(key, "rotate", "r")) {
        mesh->RotateX = Num(tokens, 1, at);
        mesh->RotateY = Num(tokens, 2, at);
        mesh->RotateZ = Num(tokens, 3, at);
      }
    }
  }

  void ReadWorldBlock(size_t first, size_t last) {
    for (size_t i = first; i <= last && i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      Tokens(lines[i], tokens);
      std::string key = platform::Lower(tokens[0]);
      Context at = At(i);
      if (Is(key, "fogcolor", "fc")) {
        float r = WholeNum(tokens, 1, at), g = WholeNum(tokens, 2, at), b = WholeNum(tokens, 3, at);
        // Kept as the signed packed value: with full alpha it fits a single exactly.
        view.FogColor = static_cast<float>(static_cast<int32_t>(rm::CreateColorRGB(r, g, b)));
      } else if (Is(key, "fogdistance", "fd")) {
        view.FogDistance = WholeNum(tokens, 1, at);
      } else if (Is(key, "viewdistance", "vd")) {
        view.ViewDistance = WholeNum(tokens, 1, at);
      }
    }
    if (const auto& scene = map.Context().FR_Scene) {
      scene->SetSceneFogColor(static_cast<rm::Color>(platform::CLng(view.FogColor)));
      scene->SetSceneFogParams(1.0f, view.FogDistance, 0.0f);
    }
  }

  void ReadBlock(Kind kind, size_t first, size_t last) {
    switch (kind) {
      case Kind::Light:
        ReadLightBlock(first, last);
        break;
      case Kind::MapBrush:
        ReadBrushBlock(true, first, last);
        break;
      case Kind::Brush:
        ReadBrushBlock(false, first, last);
        break;
      case Kind::MapMesh:
        ReadMeshBlock(true, first, last);
        break;
      case Kind::Mesh:
        ReadMeshBlock(false, first, last);
        break;
      case Kind::World:
        ReadWorldBlock(first, last);
        break;
      case Kind::None:
      case Kind::Camera:
        break;
    }
  }
};

Kind HeaderKind(const std::string& lowered, Kind current) {
  if (Is(lowered, "camera", "c")) return Kind::Camera;
  if (Is(lowered, "light", "l")) return Kind::Light;
  if (Is(lowered, "mapbrush", "m")) return Kind::MapBrush;
  if (Is(lowered, "brush", "b")) return Kind::Brush;
  if (Is(lowered, "mapmesh", "mx")) return Kind::MapMesh;
  if (Is(lowered, "mesh", "x")) return Kind::Mesh;
  if (Is(lowered, "world", "w")) return Kind::World;
  return current;
}

}  // namespace

// The parser's own splitting, copied out: what these return is what the blocks read.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view line : LineViews(text)) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> SplitTokens(const std::string& line) {
  std::vector<std::string_view> views;
  Tokens(line, views);
  return {views.begin(), views.end()};
}

namespace {
// The token's value at full precision; both kinds of number start here.
double ParseDecimal(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0 || i != t.size()) platform::Raise(platform::kErrTypeMismatch);
  double v = 0;
  // A leading "+" is ours to skip: from_chars takes only "-".
  std::string_view digits_text = t[0] == '+' ? t.substr(1) : t;
  auto parsed = std::from_chars(digits_text.data(), digits_text.data() + digits_text.size(), v);
  if (parsed.ec == std::errc::result_out_of_range || !std::isfinite(v))
    platform::Raise(platform::kErrOverflow);
  return v;
}
}  // namespace

float ParseNumber(std::string_view t) {
  double v = ParseDecimal(t);
  if (std::fabs(v) > FLT_MAX) platform::Raise(platform::kErrOverflow);
  return static_cast<float>(v);
}

float ParseWholeNumber(std::string_view t) {
  // Rounded from the written value, not from its single: 2.50000001 is nearer 3 than 2.
  return static_cast<float>(platform::CLng(platform::RoundHalfEven(ParseDecimal(t))));
}

MapView ParseMapText(world::gMap& map, const std::string& text, const std::string& fileName,
                     MapView view) {
  std::vector<std::string_view> lines = LineViews(text);
  Reader reader{map, view, lines, fileName, {}};
  int depth = 0;
  Kind kind = Kind::None;
  size_t blockStart = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::string_view first = FirstToken(lines[i]);
    if (first == "{") {
      if (depth == 0) blockStart = i + 1;
      ++depth;
    } else if (first == "}") {
      --depth;
      if (depth == 0 && i > 0) reader.ReadBlock(kind, blockStart, i - 1);
    } else if (depth == 0) {
      kind = HeaderKind(platform::Lower(first), kind);
    }
  }
  return view;
}

MapView LoadMapFile(world::gMap& map, const std::string& path, bool showProgress, MapView view) {
  map.UnloadObject();
  if (showProgress) {
    map.Context().ConsoleAddLine("Loading Map...");
    map.Links().RenderFrame();
  }
  // Files do not change under one read: each texture name is looked up on disk once.
  world::gTexture::LookupScope lookups;
  std::string text = platform::ReadWholeFile(path, platform::kMapFileLimit);
  // Errors name the file as a person here writes it: its real path, "/" throughout.
  std::string name = platform::ShownPath(path);
  std::string base = platform::Trim(path);
  int n = 1;
  while (!text.empty()) {
    view = ParseMapText(map, text, name, view);
    std::string next = base + std::to_string(n);
    if (platform::PathExists(next)) {
      text = platform::ReadWholeFile(next, platform::kMapFileLimit);
      name = platform::ShownPath(next);
      ++n;
    } else {
      text.clear();
    }
  }
  return view;
}

}  // namespace modMeshFile
