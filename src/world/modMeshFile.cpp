// The text map reader: header kinds, block depth counting and the block readers.
#include "world/modMeshFile.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/scene/Frame.h"
#include "platform/scene/Types.h"
#include "platform/system/DataFile.h"
#include "platform/system/Files.h"
#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "platform/toolkit/Text.h"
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

// 10^0 .. 10^22: every one exact as a double.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A keyword compare that ignores ASCII case, as the map's keywords do.
bool Key(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool Is(std::string_view word, std::string_view longForm, std::string_view shortForm) {
  return Key(word, longForm) || Key(word, shortForm);
}

// The keyword of a trimmed, non-empty line: everything before its first space.
std::string_view FirstToken(std::string_view line) { return line.substr(0, line.find(' ')); }

// platform::TrimView, here where the reader calls it for every line.
inline std::string_view TrimSpaces(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

// Walks the lines of a text as trimmed views into it, one at a time. A line ends at LF; one CR
// right before the LF belongs to the break, so CR LF maps (the Windows editors' form) and LF maps
// (every editor here) read alike. A CR anywhere else is an ordinary character.
class Lines {
 public:
  explicit Lines(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}
  // The next line, or false after the last one (a text always has at least one line).
  bool Next(std::string_view& line) {
    if (done_) return false;
    ++index_;
    const void* lf = std::memchr(at_, '\n', static_cast<size_t>(end_ - at_));
    const char* stop = lf ? static_cast<const char*>(lf) : end_;
    std::string_view raw(at_, static_cast<size_t>(stop - at_));
    if (lf) {
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      at_ = stop + 1;
    } else {
      done_ = true;
    }
    line = TrimSpaces(raw);
    return true;
  }
  // 0-based index of the line Next gave last.
  size_t Index() const { return index_; }
  // Where the line after the current one starts.
  const char* Rest() const { return at_; }

 private:
  const char* at_;
  const char* end_;
  size_t index_ = static_cast<size_t>(-1);
  bool done_ = false;
};

// The arguments of a line: the pieces between single spaces after the keyword.
class Args {
 public:
  explicit Args(std::string_view line) : rest_(line) { Skip(); }
  // The next argument, or false when the line has no more.
  bool Next(std::string_view& arg) {
    if (done_) return false;
    arg = Cut();
    return true;
  }
  // The next argument as a number when it is a plain one ([sign] digits [. digits], at most 15
  // digits): the value the full parse gives, read in one step. Anything else (the line's end, an
  // empty piece, more digits, a letter) is left for Next and the full parse, and their errors.
  bool NextPlainNumber(double& value) {
    if (done_) return false;
    const char* p = rest_.data();
    const char* end = p + rest_.size();
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    while (p < end && static_cast<unsigned>(*p - '0') < 10) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
      ++digits;
    }
    if (p < end && *p == '.') {
      ++p;
      while (p < end && static_cast<unsigned>(*p - '0') < 10) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        ++digits, ++fraction;
      }
    }
    if (digits == 0 || digits > 15 || (p < end && *p != ' ')) return false;
    const double v = static_cast<double>(mantissa) / kExactPowers[fraction];
    value = negative ? -v : v;
    if (p == end) {
      done_ = true;
    } else {
      rest_.remove_prefix(static_cast<size_t>(p + 1 - rest_.data()));
    }
    return true;
  }

 private:
  std::string_view Cut() {
    size_t end = rest_.find(' ');
    std::string_view piece = rest_.substr(0, end);
    if (end == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(end + 1);
    }
    return piece;
  }
  void Skip() { Cut(); }
  std::string_view rest_;
  bool done_ = false;
};

// A vertex line takes at least 12 bytes ("v 0 0 0 0 0" and its break), a face at least two
// lines: a text's size bounds how many it can hold. Only what is used of the room becomes memory.
constexpr size_t kVertexBytes = 12, kFaceBytes = 30;
// The most text whose room is taken ahead.
constexpr uint64_t kReserveLimit = 4 * platform::kMapFileLimit;

// Where a line came from, so that an error can name it.
struct Context {
  const std::string& fileName;
  size_t lineIndex;
};

[[noreturn]] void RaiseAt(int number, const Context& at) {
  platform::Raise(number, platform::StandardDescription(number) + " in " + at.fileName + ", line " +
                              std::to_string(at.lineIndex + 1));
}

std::string_view Arg(Args& args, const Context& at) {
  std::string_view a;
  if (!args.Next(a)) RaiseAt(platform::kErrSubscript, at);
  return a;
}

float Num(Args& args, const Context& at) {
  // At most 15 digits: far inside a single's range, so no overflow to check.
  if (double v = 0; args.NextPlainNumber(v)) return static_cast<float>(v);
  std::string_view t = Arg(args, at);
  try {
    return ParseNumber(t);
  } catch (const platform::RuntimeError& e) {
    RaiseAt(e.number, at);
  }
}

// Three numbers in a row into three members: a position, a colour, a scale or a rotation.
template <class A, class B, class C>
void Num3(Args& args, const Context& at, A& a, B& b, C& c) {
  a = Num(args, at);
  b = Num(args, at);
  c = Num(args, at);
}

float WholeNum(Args& args, const Context& at) {
  std::string_view t = Arg(args, at);
  try {
    return ParseWholeNumber(t);
  } catch (const platform::RuntimeError& e) {
    RaiseAt(e.number, at);
  }
}

enum class Kind { None, Camera, Light, MapBrush, Brush, MapMesh, Mesh, World };

Kind HeaderKind(std::string_view word, Kind current) {
  if (Is(word, "camera", "c")) return Kind::Camera;
  if (Is(word, "light", "l")) return Kind::Light;
  if (Is(word, "mapbrush", "m")) return Kind::MapBrush;
  if (Is(word, "brush", "b")) return Kind::Brush;
  if (Is(word, "mapmesh", "mx")) return Kind::MapMesh;
  if (Is(word, "mesh", "x")) return Kind::Mesh;
  if (Is(word, "world", "w")) return Kind::World;
  return current;
}

// Where the text stops counting: a block still open at the end of the text is never read, so the
// text ends for the reader at the line that opened it. A block opens or closes on a line whose
// first word is a lone brace; braces are rare in a map (a few per block and some texture names),
// so only they are looked at, found by a fast search, instead of every line.
size_t ReadableLength(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto find = [end](const char* from, char c) {
    const void* at = from < end ? std::memchr(from, c, static_cast<size_t>(end - from)) : nullptr;
    return at ? static_cast<const char*>(at) : end;
  };
  // The line's start when the brace at `at` is its first word, else null. Lines break at LF, and
  // only spaces are trimmed; a CR ends the word only right before the LF.
  auto braceLine = [begin, end](const char* at) -> const char* {
    const char* start = at;
    while (start > begin && start[-1] == ' ') --start;
    if (start > begin && start[-1] != '\n') return nullptr;
    const char* next = at + 1;
    const bool alone = next == end || *next == ' ' || *next == '\n' ||
                       (*next == '\r' && next + 1 < end && next[1] == '\n');
    return alone ? start : nullptr;
  };
  int depth = 0;
  const char* lastOpen = nullptr;
  const char* open = find(begin, '{');
  const char* close = find(begin, '}');
  while (open < end || close < end) {
    if (open < close) {
      if (const char* start = braceLine(open)) {
        if (depth == 0) lastOpen = start;
        ++depth;
      }
      open = find(open + 1, '{');
    } else {
      if (braceLine(close)) --depth;
      close = find(close + 1, '}');
    }
  }
  return depth > 0 ? static_cast<size_t>(lastOpen - begin) : text.size();
}

// One pass over the text: a block is read line by line as it comes, its objects made when it
// opens (a block that never closes was cut off before the pass).
struct Reader {
  Reader(world::gMap& m, MapView& v, const std::string& name) : map(m), view(v), fileName(name) {}
  world::gMap& map;
  MapView& view;
  const std::string& fileName;

  // Per texture name in this text: the first texture object set to it, to copy from, and the
  // object that the world's own faces of that name share from their second one on. The first
  // such face keeps an object of its own, as it may be the one that creates the cached texture
  // and so holds its material; every later one is loaded from the cache, which sets nothing but
  // the platform texture, the same for all of them.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  struct Named {
    std::shared_ptr<world::gTexture> first;
    bool worldFace = false;  // a world face of this name has been made
    std::shared_ptr<world::gTexture> shared;
  };
  std::unordered_map<std::string, Named, NameHash, std::equal_to<>> textures;

  Kind block = Kind::None;
  // Brush blocks: the brush (none in a map brush block), the sub-block depth and its kind.
  std::shared_ptr<world::gBrush> brush;
  int subDepth = 0;
  enum class Sub { None, Face, Brush } sub = Sub::None;
  bool inFace = false;
  world::gFace* face = nullptr;

  Context At(size_t i) const { return Context{fileName, i}; }

  void Open(Kind kind) {
    block = kind;
    brush.reset();
    subDepth = 0;
    sub = Sub::None;
    inFace = false;
    face = nullptr;
    switch (kind) {
      case Kind::Light:
        map.CreateLight();
        break;
      case Kind::Brush:
        brush = map.CreateBrush();
        brush->MapBrush = false;
        break;
      case Kind::MapMesh:
      case Kind::Mesh:
        map.CreateMesh()->MapMesh = kind == Kind::MapMesh;
        break;
      default:
        break;
    }
  }

  void Close() {
    if (block == Kind::World) {
      if (const auto& scene = map.Context().FR_Scene) {
        scene->SetSceneFogColor(static_cast<scene::Color>(platform::CLng(view.FogColor)));
        scene->SetSceneFogParams(1.0f, view.FogDistance, 0.0f);
      }
    }
    brush.reset();
    face = nullptr;
    block = Kind::None;
  }

  void FaceLine(std::string_view line, std::string_view key, size_t i) {
    if (Is(key, "texture", "t")) {
      Args args(line);
      const std::string_view name = Arg(args, At(i));
      if (name == "{invisible") {
        face = nullptr;
        return;
      }
      auto it = textures.find(name);
      if (it == textures.end()) {
        auto made = brush ? brush->CreateFace() : map.CreateFace();
        face = made.get();
        it = textures.emplace(std::string(name), Named{made->Texture, false, nullptr}).first;
        face->Texture->SetFileName(map.Context(), it->first);
      } else if (brush || !it->second.worldFace || !it->second.shared) {
        auto made = brush ? brush->CreateFace() : map.CreateFace();
        face = made.get();
        face->Texture->SetFileNameAs(map.Context(), it->first, *it->second.first);
        if (!brush && it->second.worldFace) it->second.shared = made->Texture;
      } else {
        face = map.CreateFace(it->second.shared).get();
        face->Texture->WarnIfInvalid(map.Context(), it->first);
      }
      if (!brush) it->second.worldFace = true;
    } else if (Is(key, "vertex", "v")) {
      if (!face) return;
      Args args(line);
      const Context at = At(i);
      const float x = Num(args, at), y = Num(args, at), z = Num(args, at);
      const float u = Num(args, at), v = Num(args, at);
      face->AddVertex(x, y, z, u, v);
    }
  }

  void BrushLine(bool isMap, std::string_view line, std::string_view first, size_t i) {
    if (first == "{") {
      if (subDepth == 0) {
        inFace = sub == Sub::Face;
        face = nullptr;
      }
      ++subDepth;
      return;
    }
    if (first == "}") {
      if (subDepth == 1) inFace = false;
      --subDepth;
      return;
    }
    if (subDepth > 0) {
      if (inFace) FaceLine(line, first, i);
      return;
    }
    if (Is(first, "face", "f")) {
      sub = Sub::Face;
    } else if (Is(first, "brush", "b")) {
      if (!isMap) sub = Sub::Brush;
    } else if (Is(first, "origin", "o")) {
      if (!isMap) {
        Args args(line);
        const Context at = At(i);
        Num3(args, at, brush->X, brush->Y, brush->z);
      }
    }
  }

  void LightLine(std::string_view line, std::string_view key, size_t i) {
    world::gLight& light = *map.Lights().back();
    Args args(line);
    const Context at = At(i);
    if (Is(key, "origin", "o")) {
      Num3(args, at, light.X, light.Y, light.z);
    } else if (Is(key, "color", "c")) {
      Num3(args, at, light.Red, light.Green, light.Blue);
    } else if (Is(key, "range", "r")) {
      light.Range = Num(args, at);
    } else if (Is(key, "type", "t")) {
      light.LightType = std::string(Arg(args, at));
    }
  }

  void MeshLine(bool isMap, std::string_view line, std::string_view key, size_t i) {
    world::gMesh& mesh = *map.Meshes().back();
    Args args(line);
    const Context at = At(i);
    if (Is(key, "origin", "o")) {
      Num3(args, at, mesh.X, mesh.Y, mesh.z);
    } else if (Is(key, "filename", "f")) {
      mesh.FileName = map.Context().DataPath +
                      (isMap ? "\\Objects\\Worlds\\" : "\\Objects\\Shared\\") +
                      std::string(Arg(args, at)) + ".x";
    } else if (Is(key, "scale", "s")) {
      Num3(args, at, mesh.ScaleX, mesh.ScaleY, mesh.ScaleZ);
    } else if (Is(key, "rotate", "r")) {
      Num3(args, at, mesh.RotateX, mesh.RotateY, mesh.RotateZ);
    }
  }

  void WorldLine(std::string_view line, std::string_view key, size_t i) {
    Args args(line);
    const Context at = At(i);
    if (Is(key, "fogcolor", "fc")) {
      float r = WholeNum(args, at), g = WholeNum(args, at), b = WholeNum(args, at);
      // Kept as the signed packed value: with full alpha it fits a single exactly.
      view.FogColor = static_cast<float>(static_cast<int32_t>(scene::CreateColorRGB(r, g, b)));
    } else if (Is(key, "fogdistance", "fd")) {
      view.FogDistance = WholeNum(args, at);
    } else if (Is(key, "viewdistance", "vd")) {
      view.ViewDistance = WholeNum(args, at);
    }
  }

  // A line inside the open block, braces of nested blocks included.
  void Line(std::string_view line, std::string_view first, size_t i) {
    switch (block) {
      case Kind::Light:
        LightLine(line, first, i);
        break;
      case Kind::MapBrush:
        BrushLine(true, line, first, i);
        break;
      case Kind::Brush:
        BrushLine(false, line, first, i);
        break;
      case Kind::MapMesh:
        MeshLine(true, line, first, i);
        break;
      case Kind::Mesh:
        MeshLine(false, line, first, i);
        break;
      case Kind::World:
        WorldLine(line, first, i);
        break;
      case Kind::None:
      case Kind::Camera:
        break;
    }
  }
};

}  // namespace

// The parser's own splitting, copied out: what these return is what the blocks read.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) out.emplace_back(line);
  return out;
}

std::vector<std::string> SplitTokens(const std::string& line) {
  std::vector<std::string> out{std::string(FirstToken(line))};
  Args args(line);
  std::string_view a;
  while (args.Next(a)) out.emplace_back(a);
  return out;
}

namespace {
// The token's value at full precision; both kinds of number start here.
double ParseDecimal(std::string_view t) {
  size_t i = 0;
  const bool negative = i < t.size() && t[i] == '-';
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0, fraction = 0;
  uint64_t mantissa = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    mantissa = mantissa * 10 + static_cast<uint64_t>(t[i] - '0');
    ++i, ++digits;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      mantissa = mantissa * 10 + static_cast<uint64_t>(t[i] - '0');
      ++i, ++digits, ++fraction;
    }
  }
  if (digits == 0 || i != t.size()) platform::Raise(platform::kErrTypeMismatch);
  if (digits <= 15) {
    // Both the digits and the power of ten are exact doubles, so one division rounds once:
    // the correctly rounded value, as from_chars gives it.
    const double v = static_cast<double>(mantissa) / kExactPowers[fraction];
    return negative ? -v : v;
  }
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

MapView ParseMapText(world::gMap& map, std::string_view text, const std::string& fileName,
                     MapView view) {
  const std::string_view readable(text.data(), ReadableLength(text));
  map.ReserveFaces(readable.size() / kFaceBytes, readable.size() / kVertexBytes);
  Reader reader(map, view, fileName);
  Lines lines(readable);
  std::string_view line;
  int depth = 0;
  Kind kind = Kind::None;
  while (lines.Next(line)) {
    if (line.empty()) continue;
    const std::string_view first = FirstToken(line);
    const size_t i = lines.Index();
    if (first == "{") {
      if (depth++ == 0) {
        reader.Open(kind);
        continue;
      }
    } else if (first == "}") {
      if (--depth == 0) {
        reader.Close();
        continue;
      }
    } else if (depth == 0) {
      kind = HeaderKind(first, kind);
      continue;
    }
    if (depth > 0) reader.Line(line, first, i);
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
  world::gTexture::LookupScope lookups(map.Context());
  // One buffer for the map and its continuation files: the memory is taken once, for the
  // largest, and one file's text is in it at a time.
  platform::FileBuffer buffer;
  std::string_view text = platform::ReadWholeFile(path, platform::kMapFileLimit, buffer);
  // Room for the chain's faces at once, so that the arrays grow once instead of copying
  // themselves at each file; a chain longer than a few files grows as it goes.
  uint64_t chain = text.size();
  const std::string base = platform::Trim(path);
  for (int n = 1; chain < kReserveLimit && platform::PathExists(base + std::to_string(n)); ++n)
    chain += std::min(platform::FileSize(base + std::to_string(n)), platform::kMapFileLimit);
  chain = std::min(chain, kReserveLimit);
  map.ReserveFaces(chain / kFaceBytes, chain / kVertexBytes);
  // Errors name the file as a person here writes it: its real path, "/" throughout.
  std::string name = platform::ShownPath(path);
  int n = 1;
  while (!text.empty()) {
    view = ParseMapText(map, text, name, view);
    std::string next = base + std::to_string(n);
    text = {};
    if (platform::PathExists(next)) {
      text = platform::ReadWholeFile(next, platform::kMapFileLimit, buffer);
      name = platform::ShownPath(next);
      ++n;
    }
  }
  return view;
}

}  // namespace modMeshFile
