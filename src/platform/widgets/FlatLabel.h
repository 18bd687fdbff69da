// A label control: a caption in a named font, aligned in its box, over a transparent background.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

struct FlatLabel {
  enum Align { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };
  // Windows-1252 bytes; "\r\n" breaks a line, and a line wider than the box wraps at blanks.
  std::string Caption;
  double Left = 0, Top = 0, Width = 0, Height = 0;  // twips; the text is clipped to this box
  Align Alignment = AlignLeft;
  std::string FontName = "Tahoma";
  double FontSize = 8.25;  // points
  uint32_t ForeColor = 0xFFFFFFFF;
  bool Visible = true;
  bool operator==(const FlatLabel&) const = default;
};

}  // namespace platform
