// Text in a named font: fontconfig finds the family, SDL_ttf measures and renders it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace platform {

// Fontconfig's configuration, loaded when the library is made and released with it: whoever opens
// fonts now and then (a window with labels) keeps one, so each font does not load it again. Fonts
// opened through it outlive it. Once added, a family's fonts-wine files (see Font) match from then
// on in this library.
class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The font file fontconfig answers for `family`; `matchedFamily` receives the family of that
  // file.
  // Const: a family's fonts-wine files, once added, give the answer the next lookup would give.
  std::string FindFontFile(const std::string& family, std::string* matchedFamily = nullptr) const;

 private:
  struct Config;
  std::unique_ptr<Config> config_;
};

// A rendered text: Width x Height pixels, row by row, 0xAARRGGBB (straight alpha).
struct TextImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
};

class Font {
 public:
  // Opens the font fontconfig gives for `family` at `points` on a screen of `dpi` dots per inch
  // (8.25 pt at 96 dpi is 11 px). A family that is not installed falls back to fontconfig's
  // substitute ("Arial" -> Liberation Sans, "Comic Sans MS" -> Comic Neue, "Tahoma" -> the
  // Tahoma-metric font of fonts-wine, else DejaVu Sans). Raises error 53 if no font file opens.
  Font(const FontLibrary& library, const std::string& family, double points, int dpi = 96);
  // The same through a library of its own, loaded for this one font.
  Font(const std::string& family, double points, int dpi = 96);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& RequestedFamily() const { return requested_; }
  // The family actually used (may differ from the requested one).
  const std::string& Family() const { return family_; }
  const std::string& FilePath() const { return path_; }
  double Points() const { return points_; }
  int PixelSize() const { return pixelSize_; }

  // Texts are Windows-1252 bytes. Width of the text and height of one line, in pixels.
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;
  // The font's line height in pixels (what TextHeight gives for any one-line text).
  int LineHeight() const;

  // Anti-aliased text in `argb` on a transparent background; an empty text gives 0 x LineHeight.
  TextImage Render(const std::string& text, uint32_t argb) const;
  // The same as an SDL surface (ARGB8888) the caller frees; nullptr for an empty text.
  SDL_Surface* RenderSurface(const std::string& text, uint32_t argb) const;

  static std::string Cp1252ToUtf8(const std::string& bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string requested_, family_, path_;
  double points_;
  int pixelSize_;
};

}  // namespace platform
