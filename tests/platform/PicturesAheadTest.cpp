// Pictures read ahead on a worker: the surface made from one is the surface read directly, and
// whatever the worker could not read is read by the caller, with the file's own error.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/pictures/PicturesAhead.h"
#include "platform/pictures/Surface.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/Bitmaps.h"
#include "support/TempDir.h"

namespace {

std::vector<uint32_t> Stripes(int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 3 == 0) ? 0xFF00FFu : 0x102030u * (i % 5);
  return pixels;
}

// The error a surface made from `path` raises, as number and description; {0, ""} for none.
std::pair<int, std::string> SurfaceError(const std::string& path, int w, int h,
                                         platform::PicturesAhead* ahead) {
  try {
    platform::Surface::FromRealBitmapFile(path, w, h, ahead);
  } catch (const platform::RuntimeError& e) {
    return {e.number, e.description};
  }
  return {0, ""};
}

class PicturesAheadTest : public ::testing::Test {
 protected:
  support::TempDir dir_{"qm_ahead"};
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
};

TEST_F(PicturesAheadTest, ASurfaceFromAPictureReadAheadIsTheSurfaceReadDirectly) {
  support::WriteBitmap(Path("a.bmp"), 7, 5, Stripes(7, 5));
  support::WriteBitmap(Path("b.bmp"), 3, 9, Stripes(3, 9));
  platform::PicturesAhead ahead;
  ahead.Start({Path("a.bmp"), Path("b.bmp")});
  // Own size, and scaled: both from the picture read ahead.
  // Asked for out of the worker's order.
  auto b = platform::Surface::FromRealBitmapFile(Path("b.bmp"), 6, 18, &ahead);
  auto a = platform::Surface::FromRealBitmapFile(Path("a.bmp"), 0, 0, &ahead);
  auto aDirect = platform::Surface::FromRealBitmapFile(Path("a.bmp"), 0, 0);
  auto bDirect = platform::Surface::FromRealBitmapFile(Path("b.bmp"), 6, 18);
  EXPECT_EQ(a->Width(), 7);
  EXPECT_EQ(a->Pixels(), aDirect->Pixels());
  EXPECT_EQ(b->Width(), 6);
  EXPECT_EQ(b->Pixels(), bDirect->Pixels());
  // Each picture is handed out once; after that the file is read again.
  EXPECT_FALSE(ahead.Take(Path("a.bmp")));
  auto again = platform::Surface::FromRealBitmapFile(Path("a.bmp"), 0, 0, &ahead);
  EXPECT_EQ(again->Pixels(), aDirect->Pixels());
}

TEST_F(PicturesAheadTest, WhatTheWorkerCouldNotReadRaisesTheFilesOwnErrorAtTheCaller) {
  support::WriteBitmap(Path("good.bmp"), 4, 4, Stripes(4, 4));
  std::ofstream(Path("text.bmp")) << "not a bitmap at all, only words";
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {
      {"missing.bmp", 0, 0},  // no file
      {"text.bmp", 0, 0},     // not a bitmap
      {"good.bmp", -1, 4},    // read fine, but a size no surface can have
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::PicturesAhead ahead;
    ahead.Start({Path(c.name)});
    ahead.Wait();
    const auto direct = SurfaceError(Path(c.name), c.width, c.height, nullptr);
    ASSERT_NE(direct.first, 0);
    EXPECT_EQ(SurfaceError(Path(c.name), c.width, c.height, &ahead), direct);
  }
}

TEST_F(PicturesAheadTest, FilesNotAskedForOrLeftByAStopAreReadByTheCaller) {
  // Each file its own size, so a picture handed out for the wrong file shows.
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) {
    paths.push_back(Path("p" + std::to_string(i) + ".bmp"));
    support::WriteBitmap(paths.back(), 8 + i, 8, Stripes(8 + i, 8));
  }
  support::WriteBitmap(Path("other.bmp"), 2, 2, Stripes(2, 2));
  {
    platform::PicturesAhead ahead;
    ahead.Start(paths);
    ahead.Wait();
    EXPECT_FALSE(ahead.Take(Path("other.bmp")));  // every picture ready, none of it
  }
  platform::PicturesAhead ahead;
  ahead.Start(paths);
  ahead.Stop();  // most likely mid-way: what is left stays unread
  for (const std::string& path : paths) {
    auto surface = platform::Surface::FromRealBitmapFile(path, 0, 0, &ahead);
    EXPECT_EQ(surface->Pixels(), platform::Surface::FromRealBitmapFile(path, 0, 0)->Pixels())
        << path;
  }
}

TEST_F(PicturesAheadTest, NeverStartedItHasNothingAndEndsAtOnce) {
  support::WriteBitmap(Path("a.bmp"), 2, 2, Stripes(2, 2));
  platform::PicturesAhead ahead;
  EXPECT_FALSE(ahead.Take(Path("a.bmp")));
  ahead.Wait();
  ahead.Stop();
  ahead.Start({Path("a.bmp")});  // a stopped one starts no worker
  EXPECT_FALSE(ahead.Take(Path("a.bmp")));
}

}  // namespace
