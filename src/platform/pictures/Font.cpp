// Font lookup through fontconfig, measuring and rendering through SDL_ttf.
#include "platform/pictures/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <strings.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"

namespace platform {

namespace {

// Debian's fonts-wine ships a free font with Tahoma's metrics; fontconfig does not index it.
constexpr const char* kWineFontDir = "/usr/share/wine/fonts";

std::string MatchFile(FcConfig* config, const std::string& family, std::string* matched) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!pat) return {};
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* font = FcFontMatch(config, pat, &res);
  std::string file;
  if (font) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &s) == FcResultMatch)
      file = reinterpret_cast<char*>(s);
    if (matched && FcPatternGetString(font, FC_FAMILY, 0, &s) == FcResultMatch)
      *matched = reinterpret_cast<char*>(s);
    FcPatternDestroy(font);
  }
  FcPatternDestroy(pat);
  return file;
}

bool SameFamily(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Adds the fonts-wine files named after `family` ("Tahoma" -> tahoma.ttf, tahomabd.ttf) to the
// fonts this program sees; only those, so other families keep their usual stand-ins.
bool AddWineFontsFor(FcConfig* config, const std::string& family) {
  std::error_code ec;
  if (!std::filesystem::is_directory(kWineFontDir, ec)) return false;
  std::string stem;
  for (char c : family)
    stem += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (stem.empty()) return false;
  bool added = false;
  for (const auto& entry : std::filesystem::directory_iterator(kWineFontDir, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".ttf" || name.rfind(stem, 0) != 0) continue;
    added |=
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(entry.path().c_str())) != 0;
  }
  return added;
}

}  // namespace

struct Font::Impl {
  TTF_Font* font = nullptr;
};

// A configuration of the library's own rather than fontconfig's process-wide current one: it is
// released with its owner, so leak checking sees nothing of fontconfig at exit.
struct FontLibrary::Config {
  FcConfig* config = FcInitLoadConfigAndFonts();
  ~Config() {
    if (config) FcConfigDestroy(config);
  }
};

FontLibrary::FontLibrary() : config_(std::make_unique<Config>()) {}

FontLibrary::~FontLibrary() = default;

std::string FontLibrary::FindFontFile(const std::string& family, std::string* matchedFamily) const {
  std::string got, file;
  if (config_->config) {
    file = MatchFile(config_->config, family, &got);
    // FcFontMatch always answers; only the family it returns tells whether it matched.
    if (!SameFamily(got, family) && AddWineFontsFor(config_->config, family))
      file = MatchFile(config_->config, family, &got);
  }
  if (matchedFamily) *matchedFamily = got;
  return file;
}

std::string Font::Cp1252ToUtf8(const std::string& bytes) {
  // 0x80..0x9F are the code page's own characters; 0x81, 0x8D, 0x8F, 0x90, 0x9D are unassigned.
  static const uint16_t k80[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                   0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    uint32_t cp = c < 0x80 ? c : (c < 0xA0 ? k80[c - 0x80] : c);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

Font::Font(const std::string& family, double points, int dpi)
    : Font(FontLibrary{}, family, points, dpi) {}

Font::Font(const FontLibrary& library, const std::string& family, double points, int dpi)
    : impl_(std::make_unique<Impl>()), requested_(family), points_(points) {
  pixelSize_ = static_cast<int>(RoundHalfEven(points * dpi / 72.0));
  if (pixelSize_ < 1) pixelSize_ = 1;
  path_ = library.FindFontFile(family, &family_);
  if (!TTF_WasInit() && TTF_Init() != 0)
    Raise(53, "Font", std::string("File not found: ") + TTF_GetError());
  if (!path_.empty()) impl_->font = TTF_OpenFont(path_.c_str(), pixelSize_);
  if (!impl_->font) Raise(53, "Font", "File not found: no font for " + family);
}

Font::~Font() {
  // SDL_ttf stays initialised: other fonts may be open and it costs nothing to keep.
  if (impl_->font) TTF_CloseFont(impl_->font);
}

int Font::TextWidth(const std::string& text) const {
  if (text.empty()) return 0;
  int w = 0, h = 0;
  TTF_SizeUTF8(impl_->font, Cp1252ToUtf8(text).c_str(), &w, &h);
  return w;
}

int Font::TextHeight(const std::string&) const { return LineHeight(); }

int Font::LineHeight() const { return TTF_FontHeight(impl_->font); }

SDL_Surface* Font::RenderSurface(const std::string& text, uint32_t argb) const {
  if (text.empty()) return nullptr;
  SDL_Color c{static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8),
              static_cast<Uint8>(argb), static_cast<Uint8>(argb >> 24)};
  SDL_Surface* s = TTF_RenderUTF8_Blended(impl_->font, Cp1252ToUtf8(text).c_str(), c);
  if (!s) return nullptr;
  SDL_Surface* out = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return out;
}

TextImage Font::Render(const std::string& text, uint32_t argb) const {
  TextImage img;
  img.Height = LineHeight();
  SDL_Surface* s = RenderSurface(text, argb);
  if (!s) return img;
  img.Width = s->w;
  img.Height = s->h;
  img.Pixels.resize(static_cast<size_t>(s->w) * s->h);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y)
    std::memcpy(&img.Pixels[static_cast<size_t>(y) * s->w],
                static_cast<uint8_t*>(s->pixels) + y * s->pitch, static_cast<size_t>(s->w) * 4);
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return img;
}

}  // namespace platform
