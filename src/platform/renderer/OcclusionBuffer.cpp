// The coarse depth buffer that tells where the scene's solid polygons hide a drawing.
#include "platform/renderer/OcclusionBuffer.h"

#include <algorithm>
#include <cmath>

namespace gl {

namespace {
// Depth buffer steps a hidden drawing must lie behind what hides it: both depths are rounded to
// 24 bits, and a draw as near as what is there already passes the test.
constexpr double kDepthSteps = 16.0 / 16777216.0;
// Rounding of 1/w in single floats, as a part of it.
constexpr double kRelativeSlack = 1e-5;
// How far inside a polygon's edges a tile's corner must lie, in pixels: the GPU snaps corners to
// a fraction of a pixel and samples pixel centres.
constexpr double kEdgeMargin = 0.5;
constexpr int kMaxCorners = 16;
}  // namespace

void OcclusionBuffer::Begin(int width, int height, float front, float back, bool frontClockwise) {
  width_ = width;
  height_ = height;
  columns_ = (width + kTile - 1) / kTile;
  rows_ = (height + kTile - 1) / kTile;
  front_ = front;
  frontClockwise_ = frontClockwise;
  // The window depth is back/(back-front) * (1 - front/w): one step of it is this much of 1/w.
  margin_ = kDepthSteps * (static_cast<double>(back) - front) / (static_cast<double>(back) * front);
  depth_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_) * 4, 0.0f);
}

bool OcclusionBuffer::Project(const glm::vec4* corners, int count, Projected& out) {
  out = Projected{};
  if (count < 3 || columns_ == 0) return false;
  // What lies nearer than the front is clipped away by the GPU: so here too.
  clipped_.clear();
  for (int i = 0; i < count; ++i) {
    const glm::vec4& a = corners[i];
    const glm::vec4& b = corners[(i + 1) % count];
    const bool aIn = a.w >= front_, bIn = b.w >= front_;
    if (aIn) clipped_.push_back(a);
    if (aIn != bIn) clipped_.push_back(a + (b - a) * ((front_ - a.w) / (b.w - a.w)));
  }
  const int n = static_cast<int>(clipped_.size());
  if (n < 3) return false;
  out.count = n;
  out.farthest = 1.0f / front_;

  // The plane through the corners in (x, y, w) of clip space, by Newell's sums: a x + b y + c w
  // = d, so over the screen 1/w = (a x/w + b y/w + c) / d.
  double a = 0, b = 0, c = 0, scale = 0;
  points_.clear();
  out.lo[0] = out.lo[1] = 1e300;
  out.hi[0] = out.hi[1] = -1e300;
  for (int i = 0; i < n; ++i) {
    const glm::vec4& p = clipped_[static_cast<size_t>(i)];
    const glm::vec4& q = clipped_[static_cast<size_t>((i + 1) % n)];
    a += (static_cast<double>(p.y) - q.y) * (static_cast<double>(p.w) + q.w);
    b += (static_cast<double>(p.w) - q.w) * (static_cast<double>(p.x) + q.x);
    c += (static_cast<double>(p.x) - q.x) * (static_cast<double>(p.y) + q.y);
    scale = std::max({scale, std::fabs(static_cast<double>(p.x)),
                      std::fabs(static_cast<double>(p.y)), std::fabs(static_cast<double>(p.w))});
    const double x = (static_cast<double>(p.x) / p.w + 1.0) * 0.5 * width_;
    const double y = (static_cast<double>(p.y) / p.w + 1.0) * 0.5 * height_;
    points_.push_back(x);
    points_.push_back(y);
    out.lo[0] = std::min(out.lo[0], x), out.hi[0] = std::max(out.hi[0], x);
    out.lo[1] = std::min(out.lo[1], y), out.hi[1] = std::max(out.hi[1], y);
    out.nearest = std::max(out.nearest, 1.0f / p.w);
    out.farthest = std::min(out.farthest, 1.0f / p.w);
  }
  const double length = std::sqrt(a * a + b * b + c * c);
  if (length > 0) {
    a /= length, b /= length, c /= length;
    const glm::vec4& p0 = clipped_[0];
    const double d = a * p0.x + b * p0.y + c * p0.w;
    out.flat = std::fabs(d) > 1e-6 * scale;
    for (const glm::vec4& p : clipped_)
      out.flat = out.flat && std::fabs(a * p.x + b * p.y + c * p.w - d) <= 1e-6 * scale;
    if (out.flat) {
      // In pixels: x/w = 2 px / width - 1, and the same for y.
      out.a = a * 2.0 / width_ / d;
      out.b = b * 2.0 / height_ / d;
      out.c = (c - a - b) / d;
    }
  }

  double area = 0;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    area += points_[2 * i] * points_[2 * j + 1] - points_[2 * j] * points_[2 * i + 1];
  }
  area *= 0.5;
  // A sliver's turn is not sure: the GPU snaps its corners and may find it the other way.
  const double sure = 1.0 + 0.01 * ((out.hi[0] - out.lo[0]) + (out.hi[1] - out.lo[1]));
  out.front = std::fabs(area) > sure ? (area < 0) == frontClockwise_ : true;
  const bool clear = std::fabs(area) > sure;
  out.convex = clear && n <= kMaxCorners;
  for (int i = 0; i < n && out.convex; ++i) {
    const int j = (i + 1) % n, k = (i + 2) % n;
    const double ex = points_[2 * j] - points_[2 * i], ey = points_[2 * j + 1] - points_[2 * i + 1];
    const double fx = points_[2 * k] - points_[2 * j], fy = points_[2 * k + 1] - points_[2 * j + 1];
    out.convex = (ex * fy - ey * fx) * area >= 0 && (ex != 0 || ey != 0);
  }
  return true;
}

bool OcclusionBuffer::TileRange(const double (&lo)[2], const double (&hi)[2], int& x0, int& y0,
                                int& x1, int& y1) const {
  x0 = static_cast<int>(std::max(0.0, std::floor((lo[0] - 1) / kTile)));
  y0 = static_cast<int>(std::max(0.0, std::floor((lo[1] - 1) / kTile)));
  x1 = static_cast<int>(std::min<double>(columns_ - 1, std::floor((hi[0] + 1) / kTile)));
  y1 = static_cast<int>(std::min<double>(rows_ - 1, std::floor((hi[1] + 1) / kTile)));
  return x0 <= x1 && y0 <= y1;
}

void OcclusionBuffer::AddOccluder(const glm::vec4* corners, int count) {
  Projected p;
  if (!Project(corners, count, p) || !p.flat || !p.front || !p.convex) return;
  // Each edge as a distance from it in pixels, positive inside.
  struct Edge {
    double nx, ny, offset;
  };
  Edge edges[kMaxCorners];
  const double turn = frontClockwise_ ? -1.0 : 1.0;  // the area's sign for fronts
  for (int i = 0; i < p.count; ++i) {
    const int j = (i + 1) % p.count;
    const double ex = points_[2 * j] - points_[2 * i], ey = points_[2 * j + 1] - points_[2 * i + 1];
    const double len = std::sqrt(ex * ex + ey * ey);
    // Left of the edge is inside for a counter-clockwise polygon.
    edges[i] = {-ey * turn / len, ex * turn / len, 0};
    edges[i].offset = -(edges[i].nx * points_[2 * i] + edges[i].ny * points_[2 * i + 1]);
  }
  // Tile corners inside the polygon's bounds: a grid of gx0..gx1 by gy0..gy1.
  const int gx0 = static_cast<int>(std::max(0.0, std::ceil(p.lo[0] / kTile)));
  const int gx1 = static_cast<int>(std::min<double>(columns_, std::floor(p.hi[0] / kTile)));
  const int gy0 = static_cast<int>(std::max(0.0, std::ceil(p.lo[1] / kTile)));
  const int gy1 = static_cast<int>(std::min<double>(rows_, std::floor(p.hi[1] / kTile)));
  if (gx1 <= gx0 || gy1 <= gy0) return;
  const int gh = gy1 - gy0 + 1;
  auto inside = [&](int gx, double y) {
    const double x = static_cast<double>(gx) * kTile;
    for (int i = 0; i < p.count; ++i)
      if (!(edges[i].nx * x + edges[i].ny * y + edges[i].offset >= kEdgeMargin)) return false;
    return true;
  };
  // Each row of tile corners holds one run of corners inside every edge (the polygon is convex):
  // its ends come from where the row crosses the edges, then each end corner is checked itself.
  runs_.resize(static_cast<size_t>(2 * gh));
  for (int gy = 0; gy < gh; ++gy) {
    const double y = static_cast<double>(gy0 + gy) * kTile;
    double lo = gx0, hi = gx1;
    for (int i = 0; i < p.count && lo <= hi; ++i) {
      const Edge& e = edges[i];
      const double bound = (kEdgeMargin - e.ny * y - e.offset);
      if (e.nx > 0) {
        lo = std::max(lo, std::ceil(bound / e.nx / kTile));
      } else if (e.nx < 0) {
        hi = std::min(hi, std::floor(bound / e.nx / kTile));
      } else if (bound > 0) {
        lo = gx1 + 1;
      }
    }
    int first = static_cast<int>(std::max<double>(lo, gx0));
    int last = static_cast<int>(std::min<double>(hi, gx1));
    while (first <= last && !inside(first, y)) ++first;
    while (first <= last && !inside(last, y)) --last;
    if (first <= last) {
      while (first > gx0 && inside(first - 1, y)) --first;
      while (last < gx1 && inside(last + 1, y)) ++last;
    }
    runs_[static_cast<size_t>(2 * gy)] = first;
    runs_[static_cast<size_t>(2 * gy + 1)] = last;
  }
  for (int ty = 0; ty + 1 < gh; ++ty) {
    // A tile whose four corners are inside: its left corners' columns lie in both rows' runs.
    const int first =
        std::max(runs_[static_cast<size_t>(2 * ty)], runs_[static_cast<size_t>(2 * ty + 2)]);
    const int last =
        std::min(runs_[static_cast<size_t>(2 * ty + 1)], runs_[static_cast<size_t>(2 * ty + 3)]) -
        1;
    const double y = static_cast<double>(gy0 + ty) * kTile;
    for (int tx = first; tx <= last; ++tx) {
      const double x = static_cast<double>(tx) * kTile;
      const float q[4] = {static_cast<float>(p.a * x + p.b * y + p.c),
                          static_cast<float>(p.a * (x + kTile) + p.b * y + p.c),
                          static_cast<float>(p.a * x + p.b * (y + kTile) + p.c),
                          static_cast<float>(p.a * (x + kTile) + p.b * (y + kTile) + p.c)};
      // Any covering polygon bounds the depth there; the nearest bounds it best.
      float* t = &depth_[static_cast<size_t>(((gy0 + ty) * columns_ + tx) * 4)];
      if (q[0] + q[1] + q[2] + q[3] > t[0] + t[1] + t[2] + t[3]) std::copy(q, q + 4, t);
    }
  }
}

bool OcclusionBuffer::Before(float far, float near) const {
  return far > near + margin_ + kRelativeSlack * near;
}

void OcclusionBuffer::StartTest() {
  visible_ = {columns_, rows_, -1, -1};
  testNear_ = 0;
  testFar_ = 1.0f / front_;
  bands_.assign(static_cast<size_t>((rows_ + kBandRows - 1) / kBandRows), visible_);
}

void OcclusionBuffer::Show(int x, int y) {
  for (Region* r : {&visible_, &bands_[static_cast<size_t>(y / kBandRows)]}) {
    r->x0 = std::min(r->x0, x);
    r->y0 = std::min(r->y0, y);
    r->x1 = std::max(r->x1, x);
    r->y1 = std::max(r->y1, y);
  }
}

void OcclusionBuffer::ShowAll() {
  for (int y = 0; y < rows_; y += kBandRows) {
    Show(0, y);
    Show(columns_ - 1, std::min(rows_ - 1, y + kBandRows - 1));
  }
}

void OcclusionBuffer::VisibleBands(std::vector<Region>& out) const {
  out.clear();
  for (const Region& r : bands_)
    if (!r.Empty()) out.push_back(r);
}

bool OcclusionBuffer::Covers(int x, int y, double a, double b, double c) const {
  const float* t = &depth_[static_cast<size_t>((y * columns_ + x) * 4)];
  const double x0 = static_cast<double>(x) * kTile, y0 = static_cast<double>(y) * kTile;
  for (int k = 0; k < 4; ++k) {
    const double q = a * (x0 + (k & 1) * kTile) + b * (y0 + (k >> 1) * kTile) + c;
    if (!(t[k] > q + margin_ + kRelativeSlack * std::fabs(q))) return false;
  }
  return true;
}

void OcclusionBuffer::TestPolygon(const glm::vec4* corners, int count) {
  Projected p;
  if (!Project(corners, count, p)) return;  // wholly nearer than the front: never drawn
  if (!p.front) return;                     // culled as a back
  double a = p.a, b = p.b, c = p.c;
  testFar_ = std::min(testFar_, p.farthest);
  if (!p.flat) {
    // Each triangle of the fan has its own plane: none is nearer than the nearest corner, but a
    // fan reaching past the front is cut along lines no corner here shows, as near as the front.
    for (int i = 0; i < count; ++i) {
      if (!(corners[i].w >= front_)) {
        testNear_ = 1.0f / front_;
        ShowAll();
        return;
      }
    }
    a = b = 0;
    c = p.nearest;
  }
  testNear_ = std::max(testNear_, p.nearest);
  int x0, y0, x1, y1;
  if (!TileRange(p.lo, p.hi, x0, y0, x1, y1)) return;
  // A convex polygon wholly beyond the front is drawn as its outline bounds it: each row of tiles
  // is tested only across the outline's part in it, with the same pixel of slack. Otherwise the
  // triangles of its fan may reach past the outline, inside its box.
  bool outline = p.convex;
  for (int i = 0; i < count && outline; ++i) outline = corners[i].w >= front_;
  for (int y = y0; y <= y1; ++y) {
    int from = x0, to = x1;
    if (outline) {
      const double lo = static_cast<double>(y) * kTile - 1, hi = lo + kTile + 2;
      double left = 1e300, right = -1e300;
      for (int i = 0; i < p.count; ++i) {
        const int j = (i + 1) % p.count;
        const double ax = points_[2 * i], ay = points_[2 * i + 1];
        const double bx = points_[2 * j], by = points_[2 * j + 1];
        if ((ay < lo && by < lo) || (ay > hi && by > hi)) continue;
        // The edge's ends, moved along it to the row's bounds where they lie beyond them.
        auto along = [&](double row) { return ax + (bx - ax) * (row - ay) / (by - ay); };
        const double xa = ay < lo ? along(lo) : ay > hi ? along(hi) : ax;
        const double xb = by < lo ? along(lo) : by > hi ? along(hi) : bx;
        left = std::min({left, xa, xb});
        right = std::max({right, xa, xb});
      }
      if (left > right) continue;
      from = static_cast<int>(std::max<double>(x0, std::floor((left - 1) / kTile)));
      to = static_cast<int>(std::min<double>(x1, std::floor((right + 1) / kTile)));
    }
    for (int x = from; x <= to; ++x)
      if (!Shown(x, y) && !Covers(x, y, a, b, c)) Show(x, y);
  }
}

void OcclusionBuffer::TestBox(const glm::vec4 (&corners)[8]) {
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  float nearest = 0;
  for (const glm::vec4& p : corners) {
    // Reaching past the front, the box is as near as anything can be.
    if (!(p.w >= front_)) {
      testNear_ = 1.0f / front_;
      testFar_ = 0;
      ShowAll();
      return;
    }
    const double x = (static_cast<double>(p.x) / p.w + 1.0) * 0.5 * width_;
    const double y = (static_cast<double>(p.y) / p.w + 1.0) * 0.5 * height_;
    lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
    lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
    nearest = std::max(nearest, 1.0f / p.w);
    testFar_ = std::min(testFar_, 1.0f / p.w);
  }
  testNear_ = std::max(testNear_, nearest);
  int x0, y0, x1, y1;
  if (!TileRange(lo, hi, x0, y0, x1, y1)) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (!Shown(x, y) && !Covers(x, y, 0, 0, nearest)) Show(x, y);
}

}  // namespace gl
