// A coarse depth buffer on the CPU: the scene's solid polygons are laid into it first, and then
// each drawing learns the part of the screen where it may still show, before the GPU rasterises
// any of it. Nothing of what it leaves out could have reached the picture.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

namespace gl {

// Rules:
// - Depth is kept as 1/w (w: the camera's distance along its view, which the projection keeps in
//   clip space's w): linear across the screen for a flat polygon, larger nearer, 0 nothing.
// - A tile holds the depth plane of one polygon that covers every pixel of it, so the depth
//   buffer there ends at least that near, however the rest is drawn.
// - A drawing is hidden in a tile when that polygon is nearer than it at all four corners of the
//   tile by more than the GPU's depth buffer can tell apart (a depth test of less or equal lets
//   an equal depth through). Between corners both depths are linear, so the whole tile is hidden.
// - Only polygons the GPU draws as fronts hide anything: the caller names the winding of fronts.
class OcclusionBuffer {
 public:
  static constexpr int kTile = 8;  // pixels a side

  // The tiles, inclusive, where a drawing may show; x1 < x0 when none.
  struct Region {
    int x0, y0, x1, y1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
  };

  // Starts a frame of a viewport of width x height pixels drawn with depths from `front` to
  // `back`; fronts run clockwise on the screen when `frontClockwise`.
  void Begin(int width, int height, float front, float back, bool frontClockwise);
  // A polygon in clip space as the GPU draws it with depth writes on, every pixel of it.
  void AddOccluder(const glm::vec4* corners, int count);

  // A drawing's test: StartTest, then its polygons or its bounding box, then Visible().
  void StartTest();
  // One polygon of the drawing, in clip space.
  void TestPolygon(const glm::vec4* corners, int count);
  // A box around the drawing (or part of it), its corners in clip space.
  void TestBox(const glm::vec4 (&corners)[8]);
  // The smallest run of tiles holding every tile where what was tested may show.
  const Region& Visible() const { return visible_; }
  // 1/w of the nearest and the farthest point of what was tested.
  float TestedNearest() const { return testNear_; }
  float TestedFarthest() const { return testFar_; }
  // Whether a drawing whose farthest point is at 1/w `far` is surely nearer, everywhere, than one
  // whose nearest is at `near`: the depth buffer tells them apart.
  bool Before(float far, float near) const;
  // The same for each band of kBandRows rows of tiles, nearest the bottom first; a band where
  // nothing shows is left out.
  void VisibleBands(std::vector<Region>& out) const;
  static constexpr int kBandRows = 4;

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

 private:
  // A polygon on the screen: its corners in pixels (from the viewport's lower left), and 1/w
  // over the screen as q(x, y) = a x + b y + c where it is flat.
  struct Projected {
    int count = 0;
    double lo[2], hi[2];
    bool flat = false;     // one plane through its corners, not seen edge on
    bool front = false;    // drawn: its corners turn the way of fronts
    bool convex = false;   // on the screen
    double a = 0, b = 0, c = 0;
    float nearest = 0;     // 1/w of its nearest corner
    float farthest = 0;    // and of its farthest
  };
  // False when nothing of it lies beyond the front.
  bool Project(const glm::vec4* corners, int count, Projected& out);
  // Marks the tile where the drawing may show.
  void Show(int x, int y);
  bool Shown(int x, int y) const {
    const Region& r = bands_[static_cast<size_t>(y / kBandRows)];
    return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
  }
  void ShowAll();
  // Whether the tile's polygon is nearer than depth q(corner) = a x + b y + c at every corner.
  bool Covers(int x, int y, double a, double b, double c) const;
  // The range of tiles a pixel box may touch, a pixel of slack on every side.
  bool TileRange(const double (&lo)[2], const double (&hi)[2], int& x0, int& y0, int& x1,
                 int& y1) const;

  int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
  float front_ = 1;
  double margin_ = 0;
  bool frontClockwise_ = true;
  // Per tile, 1/w of its polygon at the corners (lower left, lower right, upper left, upper
  // right); all 0 where no polygon covers it.
  std::vector<float> depth_;
  Region visible_{0, 0, -1, -1};
  float testNear_ = 0, testFar_ = 0;
  std::vector<Region> bands_;
  // Scratch, kept to spare the allocations.
  std::vector<glm::vec4> clipped_;
  std::vector<double> points_;
  std::vector<int> runs_;  // per row of tile corners, the first and last inside
};

}  // namespace gl
