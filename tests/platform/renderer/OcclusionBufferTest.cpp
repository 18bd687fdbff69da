// The coarse depth buffer alone, on the CPU: which tiles a near polygon hides from a far drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/renderer/OcclusionBuffer.h"

namespace {

using gl::OcclusionBuffer;

constexpr int kWidth = 160, kHeight = 96;  // 20 by 12 tiles
constexpr int kTile = OcclusionBuffer::kTile;

// A polygon in pixels from the viewport's lower left, turned clockwise (the fronts' way).
using Outline = std::vector<std::pair<double, double>>;

Outline Clockwise(Outline o) {
  double area = 0;
  for (size_t i = 0; i < o.size(); ++i) {
    const auto& [x0, y0] = o[i];
    const auto& [x1, y1] = o[(i + 1) % o.size()];
    area += x0 * y1 - x1 * y0;
  }
  if (area > 0) std::reverse(o.begin(), o.end());
  return o;
}

// In clip space at distance w: x/w and y/w run from -1 to 1 across the viewport.
std::vector<glm::vec4> Clip(const Outline& o, float w) {
  std::vector<glm::vec4> out;
  for (const auto& [x, y] : o)
    out.emplace_back(static_cast<float>((x / kWidth * 2 - 1) * w),
                     static_cast<float>((y / kHeight * 2 - 1) * w), 0.0f, w);
  return out;
}

// How far the point lies inside the convex outline, in pixels (negative outside).
double Inside(const Outline& o, double x, double y) {
  double least = 1e300;
  for (size_t i = 0; i < o.size(); ++i) {
    const auto& [x0, y0] = o[i];
    const auto& [x1, y1] = o[(i + 1) % o.size()];
    const double ex = x1 - x0, ey = y1 - y0, len = std::hypot(ex, ey);
    // Clockwise: the inside is on the right of each edge.
    least = std::min(least, (ex * (y - y0) - ey * (x - x0)) / -len);
  }
  return least;
}

// Every tile is covered where the near polygon surely hides all of it (its corners half a pixel
// inside, as the GPU samples pixel centres), and nowhere else; the polygon lies at w = 1, the
// probe in each tile at w = 4.
TEST(OcclusionBuffer, ANearPolygonHidesTheTilesItWhollyCovers) {
  struct Case {
    const char* name;
    Outline outline;
  };
  const Case cases[] = {
      {"a rectangle on tile corners", {{8, 8}, {8, 40}, {80, 40}, {80, 8}}},
      {"a rectangle between tile corners", {{13.5, 5}, {13.5, 61.2}, {101, 61.2}, {101, 5}}},
      {"a diamond", {{80, 4}, {36, 48}, {80, 92}, {124, 48}}},
      {"a triangle with an upright edge", {{20, 5}, {20, 90}, {100, 50}}},
      {"a slanted sliver", {{4, 10}, {150, 30}, {150, 48}, {4, 28}}},
      {"a pentagon", {{40, 10}, {20, 50}, {60, 85}, {120, 70}, {130, 20}}},
      {"reaching past the viewport", {{-50, -30}, {-50, 130}, {200, 130}, {200, -30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outline outline = Clockwise(c.outline);
    OcclusionBuffer buffer;
    buffer.Begin(kWidth, kHeight, 0.5f, 100.0f, true);
    const std::vector<glm::vec4> near = Clip(outline, 1);
    buffer.AddOccluder(near.data(), static_cast<int>(near.size()));
    int covered = 0;
    for (int ty = 0; ty < kHeight / kTile; ++ty) {
      for (int tx = 0; tx < kWidth / kTile; ++tx) {
        const double x = tx * kTile, y = ty * kTile;
        const std::vector<glm::vec4> probe =
            Clip(Clockwise({{x + 3, y + 3}, {x + 3, y + 5}, {x + 5, y + 5}, {x + 5, y + 3}}), 4);
        buffer.StartTest();
        buffer.TestPolygon(probe.data(), static_cast<int>(probe.size()));
        const bool hidden = buffer.Visible().Empty();
        double least = 1e300;
        for (double cx : {x, x + kTile})
          for (double cy : {y, y + kTile}) least = std::min(least, Inside(outline, cx, cy));
        const std::string where = std::to_string(tx) + ", " + std::to_string(ty);
        if (hidden) {
          EXPECT_GE(least, 0.49) << "tile " << where << " is not wholly covered";
        }
        if (least >= 0.51) {
          EXPECT_TRUE(hidden) << "tile " << where << " is wholly covered";
        }
        covered += hidden;
      }
    }
    EXPECT_GT(covered, 0);
  }
}

// Testing a far drawing: every tile where any of its pixels may show is named, in its region and
// in the band of rows the tile lies in, also where its outline crosses a row of tiles on a slant.
TEST(OcclusionBuffer, AFarDrawingIsShownInEveryTileItTouchesThatNothingHides) {
  OcclusionBuffer buffer;
  buffer.Begin(kWidth, kHeight, 0.5f, 100.0f, true);
  // A near wall over the right half; the far triangle leans across it from the left half.
  const std::vector<glm::vec4> wall =
      Clip(Clockwise({{80, -10}, {80, 110}, {170, 110}, {170, -10}}), 1);
  buffer.AddOccluder(wall.data(), static_cast<int>(wall.size()));
  const Outline triangle = Clockwise({{10, 50}, {130, 2}, {100, 94}});
  const std::vector<glm::vec4> far = Clip(triangle, 4);
  buffer.StartTest();
  buffer.TestPolygon(far.data(), static_cast<int>(far.size()));
  std::vector<OcclusionBuffer::Region> bands;
  buffer.VisibleBands(bands);
  auto named = [&](int tx, int ty) {
    for (const auto& b : bands)
      if (tx >= b.x0 && tx <= b.x1 && ty >= b.y0 && ty <= b.y1) return true;
    return false;
  };
  int touched = 0;
  for (int py = 0; py < kHeight; ++py) {
    for (int px = 0; px < 80; ++px) {
      // A pixel whose centre lies inside the triangle, left of the wall.
      if (Inside(triangle, px + 0.5, py + 0.5) < 0) continue;
      ++touched;
      const int tx = px / kTile, ty = py / kTile;
      EXPECT_TRUE(named(tx, ty)) << "pixel " << px << ", " << py;
      const OcclusionBuffer::Region& r = buffer.Visible();
      EXPECT_TRUE(tx >= r.x0 && tx <= r.x1 && ty >= r.y0 && ty <= r.y1);
    }
  }
  EXPECT_GT(touched, 0);
  // Where the wall hides it, nothing of it is named.
  ASSERT_GT(Inside(triangle, 92, 52), kTile);
  EXPECT_FALSE(named(11, 6));
}

}  // namespace
