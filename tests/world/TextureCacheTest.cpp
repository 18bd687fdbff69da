// Texture names, bitmap sizes, colour-keyed surfaces and the shared cache of textures and models.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "WorldFixture.h"
#include "platform/pictures/Surface.h"
#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Texture.h"
#include "platform/toolkit/RuntimeError.h"
#include "world/DataNames.h"
#include "world/TextureFile.h"
#include "world/gFace.h"
#include "world/gMap.h"
#include "world/gMesh.h"
#include "world/gTexture.h"
#include "world/modTextureCache.h"
#include "world/modVisualCache.h"

using world::gMap;
using world::gTexture;

namespace {

// Follows a texture or model name from lookup to display. SetFileName turns a name into a file
// under DataPath, or the default bitmap, and a handle; GetVisual or LoadObject then decodes that
// handle into an entry of the context's FR_Cache, which later faces and meshes reuse. The tests
// therefore set DataPath and the names before loading, and compare pointers and entry counts to
// tell a shared entry from a second copy. Console lines captured by the fixture show which lookups
// warned about a size.
class Textures : public WorldFixture {
 protected:
  std::string Worlds(const std::string& file) {
    return ctx.DataPath + "\\Textures\\Worlds\\" + file;
  }
  // Spelled with a small "textures", unlike Worlds(), because the tests compare FileName() exactly
  // and the fallback path carries this spelling.
  std::string Default() { return ctx.DataPath + "\\textures\\Worlds\\basic2.bmp"; }
};

// One row of the name table: the name asked for and the file, transparency, size and warning it
// must lead to.
struct NameCase {
  const char* name;
  const char* expectedFile;  // nullptr: the default bitmap
  bool transparent;
  int width, height;
  bool warns;
};

// The name alone, letters and digits kept, so test names stay the same from run to run.
void PrintTo(const NameCase& c, std::ostream* os) {
  // The cast matters because isalnum is undefined for negative char values. A name such as
  // "{fence" prints as "_fence".
  for (const char* p = c.name; *p; ++p)
    *os << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
}

class TextureNames : public Textures, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TextureNames, ResolveFallBackAndCheckTheSize) {
  gTexture t;
  t.SetFileName(ctx, GetParam().name);
  EXPECT_EQ(t.FileName(), GetParam().expectedFile ? Worlds(GetParam().expectedFile) : Default());
  EXPECT_EQ(t.Transparent(), GetParam().transparent);
  EXPECT_EQ(t.Width(), GetParam().width);
  EXPECT_EQ(t.Height(), GetParam().height);
  if (GetParam().warns) {
    // Comparing the whole console also proves there was exactly one line, quoting the name as
    // asked and not the file found.
    EXPECT_EQ(console, (std::vector<std::string>{std::string("Warning!! Invalid Texture Size: ") +
                                                 GetParam().name}));
  } else {
    EXPECT_TRUE(console.empty());
  }
}

// Rows with nullptr expect 16 by 16, the size of the default bitmap. "{missing" stays transparent
// although its file is the default, so transparency follows the brace in the requested name. The
// climbing rows point at wall.bmp, which exists and is 32 by 32; getting the default there shows
// that the name was refused, not that the file was absent.
const NameCase kNames[] = {
    {"wall", "wall.bmp", false, 32, 32, false},
    {"WALL", "WALL.bmp", false, 32, 32, false},  // found on disk whatever the case
    {"{fence", "{fence.bmp", true, 32, 32, false},
    {"odd", "odd.bmp", false, 24, 20, true},
    {"missing", nullptr, false, 16, 16, false},
    {"{missing", nullptr, true, 16, 16, false},
    {"../Worlds/wall", nullptr, false, 16, 16, false},
    {"..\\..\\Textures\\Worlds\\wall", nullptr, false, 16, 16, false},
    {"/etc/passwd", nullptr, false, 16, 16, false},
};

INSTANTIATE_TEST_SUITE_P(Cache, TextureNames, ::testing::ValuesIn(kNames));

// The bad values cover both conditions: 8 and 2048 are powers of two outside the range, while 24
// and 300 lie inside it but are not powers of two.
TEST(TextureSizes, PowersOfTwoFrom16To1024EachSideAlone) {
  for (int ok : {16, 32, 64, 128, 256, 512, 1024}) EXPECT_TRUE(gTexture::ValidSize(ok)) << ok;
  for (int bad : {0, 1, 8, 15, 17, 24, 300, 2048, 4096, -16})
    EXPECT_FALSE(gTexture::ValidSize(bad)) << bad;
}

// A name is refused for a path component that is exactly "..", with either slash, so "..wall" and
// "a..b" pass. "a/../b" is refused even though it would end up back inside the folder.
TEST(DataNameGuard, RejectsClimbingAndAbsoluteNames) {
  const std::pair<const char*, bool> cases[] = {
      {"wall", true},  {"sub/wall", true}, {"..wall", true},        {"a..b\\c", true},
      {"..", false},   {"../x", false},    {"a\\..\\..\\x", false}, {"a/../b", false},
      {"/abs", false}, {"\\abs", false},   {"C:\\Windows", false},  {"x/..", false},
  };
  for (const auto& [name, ok] : cases)
    EXPECT_EQ(world::DataNames::StaysUnderData(name), ok) << name;
}

TEST_F(Textures, ReadBitmapSizeTakesTheHeaderFieldsAndMissingFileIsError53) {
  int32_t w = 0, h = 0;
  modTextureCache::ReadBitmapSize(Worlds("odd.bmp"), w, h);
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 20);
  try {
    modTextureCache::ReadBitmapSize(Worlds("none.bmp"), w, h);
    FAIL();
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrFileNotFound);
  }
  std::string dir = TempDir();
  // These three bytes end before the size fields. Such a file gives 0 by 0 and raises no error,
  // unlike a missing one.
  std::ofstream(dir + "/short.bmp", std::ios::binary) << "BM\x10";
  modTextureCache::ReadBitmapSize(dir + "/short.bmp", w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(Textures, LookupsWithinOneReadStillWarnPerTextureAndEndWithTheRead) {
  std::string dir = TempDir();
  std::filesystem::copy(FixtureData(), dir, std::filesystem::copy_options::recursive);
  ctx.DataPath = dir;
  {
    // The scope lasts until the closing brace of this block, and the file named "late" is added
    // after that.
    gTexture::LookupScope read(ctx);
    gTexture a, b, c;
    a.SetFileName(ctx, "odd");
    b.SetFileName(ctx, "odd");
    EXPECT_EQ(console.size(), 2u) << "one warning per texture object";
    // No late.bmp exists yet, so this lookup settles on the default. That result must not carry
    // over to the lookup made after the scope has ended.
    c.SetFileName(ctx, "late");
    EXPECT_EQ(c.FileName(), Default());
  }
  std::filesystem::copy_file(dir + "/Textures/Worlds/wall.bmp", dir + "/Textures/Worlds/late.bmp");
  gTexture d;
  d.SetFileName(ctx, "late");
  EXPECT_EQ(d.FileName(), Worlds("late.bmp")) << "a file added after the read is found";
}

// A map read names files in many spellings: each becomes a handle once, every missing or
// climbing name shares the default's, a name in a continuation file finds the handle of the
// first file, and each face still warns under its own name.
TEST_F(Textures, EachFileOfAMapReadIsOneHandleAndOneDecode) {
  std::string dir = TempDir();
  std::filesystem::copy(FixtureData(), dir, std::filesystem::copy_options::recursive);
  // A default of an invalid size, so that every fallback face warns.
  std::filesystem::copy_file(dir + "/Textures/Worlds/odd.bmp", dir + "/Textures/Worlds/basic2.bmp",
                             std::filesystem::copy_options::overwrite_existing);
  ctx.DataPath = dir;
  struct Face {
    const char* name;
    const char* file;  // the bitmap it settles on
  };
  const Face kFaces[] = {
      {"wall", "Textures\\Worlds\\wall.bmp"},
      {"gone", "textures\\Worlds\\basic2.bmp"},
      {"{gone", "textures\\Worlds\\basic2.bmp"},
      {"../Worlds/wall", "textures\\Worlds\\basic2.bmp"},
      {"/etc/passwd", "textures\\Worlds\\basic2.bmp"},
      {"wall", "Textures\\Worlds\\wall.bmp"},
      {"gone", "textures\\Worlds\\basic2.bmp"},
  };
  // The first four faces in the map, the rest in its continuation file.
  std::string first = "m\r\n{\r\nface\r\n{\r\n", second = first;
  std::vector<std::string> warnings;
  for (size_t i = 0; i < std::size(kFaces); ++i) {
    (i < 4 ? first : second) += std::string("t ") + kFaces[i].name + "\r\nv 0 0 0 0 0\r\n";
    // The default is now the 24 by 20 bitmap, so each face that falls back adds a warning under
    // its own requested name. That makes five of the seven faces, listed in reading order across
    // both files.
    if (std::string(kFaces[i].file).find("basic2") != std::string::npos)
      warnings.push_back(std::string("Warning!! Invalid Texture Size: ") + kFaces[i].name);
  }
  std::ofstream(dir + "/m.px", std::ios::binary) << first << "}\r\n}\r\n";
  std::ofstream(dir + "/m.px1", std::ios::binary) << second << "}\r\n}\r\n";
  gMap map(ctx);
  // Just m.px is passed, yet seven faces are expected, so the loader has to find m.px1 by itself
  // and append its faces.
  modMeshFile::LoadMapFile(map, dir + "/m.px", false);
  EXPECT_EQ(console, warnings);
  ASSERT_EQ(map.Faces().size(), std::size(kFaces));
  const auto& faces = map.Faces();
  for (size_t i = 0; i < faces.size(); ++i) {
    SCOPED_TRACE(kFaces[i].name);
    EXPECT_EQ(faces[i]->Texture->FileName(), dir + "\\" + kFaces[i].file);
    // One handle per file: the first face that settled on the same file holds the same one.
    for (size_t j = 0; j < i; ++j) {
      // Stopping at the first match is enough. Faces 2, 3, 4 and 6 are each compared with face 1,
      // and face 5 with face 0, so equal handles across each group follow.
      if (std::string(kFaces[j].file) == kFaces[i].file) {
        EXPECT_EQ(faces[i]->Texture->File(), faces[j]->Texture->File()) << kFaces[j].name;
        break;
      }
    }
  }
  EXPECT_NE(faces[0]->Texture->File(), faces[1]->Texture->File());
  EXPECT_EQ(faces[1]->Texture->Width(), 24);
  map.LoadObject();
  // Each file decoded once: one surface and one cache entry for it, every face drawn with it.
  EXPECT_EQ(ctx.FR_Cache->GetVisualCount(), 2);
  int surfaces = 0;
  for (const auto& f : faces) {
    // Adds 1 for each face that holds a surface. With seven faces on two files the sum must be 2,
    // since faces that reuse an entry get no surface of their own.
    surfaces += f->Texture->Surface != nullptr;
    EXPECT_EQ(f->DrawFace()->GetTexture(), f->Texture->File()->Entry);
  }
  EXPECT_EQ(surfaces, 2);
  EXPECT_EQ(faces[1]->Texture->Direct3DTexture->GetName(), "basic2.bmp");
}

// A handle keeps the cache entry it led to, but only for the cache it was made for: a texture
// object asked of another display's cache gets that cache's own entry.
TEST_F(Textures, AHandleHandsOutOnlyItsOwnCachesEntry) {
  gTexture t;
  t.SetFileName(ctx, "wall");
  // Without a context argument, the handle's own cache is used, here the one in ctx that the name
  // was set with.
  const auto first = modVisualCache::GetVisual(t);
  EXPECT_EQ(modVisualCache::GetVisual(ctx, t), first);
  // The copy keeps everything but the cache, so a different entry below can come from nothing
  // else.
  world::WorldContext other = ctx;
  other.FR_Cache = scene::Frame::Create();
  const auto second = modVisualCache::GetVisual(other, t);
  EXPECT_NE(second, first);
  ASSERT_EQ(other.FR_Cache->GetVisualCount(), 1);
  EXPECT_EQ(other.FR_Cache->GetVisual(0), second);
  EXPECT_EQ(modVisualCache::GetVisual(t), first) << "the handle's own cache still answers";
}

// Copies of a context share their lookups: within one read, the same name under another Data
// folder is another file, and under another display's cache another handle, whose faces load
// from that cache.
TEST_F(Textures, OneReadOverTwoDataFoldersOrCachesKeepsTheirHandlesApart) {
  // wall2.bmp exists in this copy and not in the fixture folder, so one name leads to the default
  // in one folder and to a 24 by 20 bitmap in the other.
  std::string dir = TempDir();
  std::filesystem::copy(FixtureData(), dir, std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(dir + "/Textures/Worlds/odd.bmp", dir + "/Textures/Worlds/wall2.bmp");
  world::WorldContext otherData = ctx, otherCache = ctx;
  otherData.DataPath = dir;
  otherCache.FR_Cache = scene::Frame::Create();
  // The scope is opened on ctx after the copies were made, and the lookups through all three
  // contexts below run inside it.
  gTexture::LookupScope read(ctx);
  gTexture here, there, missing, elsewhere;
  here.SetFileName(ctx, "wall2");
  there.SetFileName(otherData, "wall2");
  missing.SetFileName(otherData, "gone");
  elsewhere.SetFileName(otherCache, "wall2");
  EXPECT_EQ(here.FileName(), Default());
  EXPECT_EQ(there.FileName(), dir + "\\Textures\\Worlds\\wall2.bmp");
  EXPECT_EQ(there.Width(), 24);
  EXPECT_EQ(missing.FileName(), dir + "\\textures\\Worlds\\basic2.bmp");
  // Both names fell back, but to the default bitmap of different Data folders, so the handles must
  // differ.
  EXPECT_NE(missing.File(), here.File());
  EXPECT_EQ(elsewhere.FileName(), here.FileName());
  EXPECT_NE(elsewhere.File(), here.File());
  // The call names no context, so the entry has to land in the cache the handle was made for,
  // leaving the one in ctx empty.
  const auto visual = modVisualCache::GetVisual(elsewhere);
  ASSERT_EQ(otherCache.FR_Cache->GetVisualCount(), 1);
  EXPECT_EQ(otherCache.FR_Cache->GetVisual(0), visual);
  EXPECT_EQ(ctx.FR_Cache->GetVisualCount(), 0);
}

TEST_F(Textures, LoadSurfaceScalesAndKeysMagenta) {
  // The 32 by 32 bitmap is stretched to 64 by 16. The far corner must still be exactly the key
  // colour, because a blended value would no longer match the key and would be drawn.
  auto s = modTextureCache::LoadSurface(Worlds("{fence.bmp"), 64, 16);
  EXPECT_EQ(s->Width(), 64);
  EXPECT_EQ(s->Height(), 16);
  ASSERT_TRUE(s->HasColorKey());
  // The mask drops the top byte, so just the colour is compared.
  EXPECT_EQ(s->ColorKey() & 0xFFFFFFu, 0xFF00FFu);
  EXPECT_EQ(s->GetPixel(0, 0) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(s->GetPixel(63, 15) & 0xFFFFFFu, 0xFF00FFu);
  scene::Image img = s->ToImage();
  EXPECT_TRUE(img.IsKeyed(img.argb[63]));
  EXPECT_FALSE(img.IsKeyed(img.argb[0]));
}

TEST_F(Textures, NotABitmapFailsWhenTheTextureIsCreated) {
  std::string dir = TempDir();
  std::filesystem::create_directories(dir + "/Textures/Worlds");
  std::filesystem::copy_file(FixtureData() + "/Textures/Worlds/basic2.bmp",
                             dir + "/Textures/Worlds/basic2.bmp");
  std::ofstream(dir + "/Textures/Worlds/junk.bmp", std::ios::binary) << std::string(64, 'x');
  ctx.DataPath = dir;
  gTexture t;
  // The file exists, so setting the name is expected to succeed; the 64 bytes of text are found
  // not to be a bitmap when GetVisual decodes them.
  t.SetFileName(ctx, "junk");
  EXPECT_THROW(modVisualCache::GetVisual(ctx, t), platform::RuntimeError);
  // A failed decode must not leave an entry behind that a later lookup could pick up.
  EXPECT_EQ(ctx.FR_Cache->GetVisualCount(), 0);
}

TEST_F(Textures, MissingDefaultBitmapIsAnError) {
  // The folder is empty, so both the requested bitmap and its fallback are absent. With nothing
  // left to fall back to, SetFileName itself raises the error.
  ctx.DataPath = TempDir();
  gTexture t;
  try {
    t.SetFileName(ctx, "anything");
    FAIL();
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrFileNotFound);
  }
}

TEST_F(Textures, FacesShareOnePlatformTextureAndOnlyTheFirstHasAMaterial) {
  gMap map(ctx);
  std::vector<std::shared_ptr<world::gFace>> faces;
  // Four names settle on two files: wall.bmp for the first pair and basic2.bmp for the second,
  // hence two cache entries at the end.
  for (const char* name : {"wall", "wall", "missing", "also-missing"}) {
    auto f = map.CreateFace();
    f->Texture->SetFileName(ctx, name);
    f->AddVertex(0, 0, 0, 0, 0);
    faces.push_back(f);
  }
  map.LoadObject();
  EXPECT_EQ(faces[0]->Texture->Direct3DTexture, faces[1]->Texture->Direct3DTexture);
  EXPECT_EQ(faces[0]->Texture->Direct3DTexture->GetName(), "wall.bmp");
  EXPECT_TRUE(faces[0]->Texture->Direct3DMaterial && faces[0]->Texture->Surface);
  // The material and surface go to the face whose load created the cache entry. A face that finds
  // the entry ready gets the texture alone, and its drawn face has no material.
  EXPECT_FALSE(faces[1]->Texture->Direct3DMaterial || faces[1]->Texture->Surface);
  EXPECT_EQ(faces[0]->DrawFace()->GetMaterial(), faces[0]->Texture->Direct3DMaterial);
  EXPECT_EQ(faces[0]->DrawFace()->GetMaterial()->GetPower(), 0);
  EXPECT_FALSE(faces[1]->DrawFace()->GetMaterial());
  EXPECT_EQ(faces[2]->Texture->Direct3DTexture, faces[3]->Texture->Direct3DTexture)
      << "both fall back";
  EXPECT_EQ(faces[2]->Texture->Direct3DTexture->GetName(), "basic2.bmp");
  EXPECT_EQ(ctx.FR_Cache->GetVisualCount(), 2);
}

TEST_F(Textures, CacheOutlivesTheWorld) {
  std::shared_ptr<scene::Texture> first;
  {
    gMap map(ctx);
    auto f = map.CreateFace();
    f->Texture->SetFileName(ctx, "wall");
    map.LoadObject();
    first = f->Texture->Direct3DTexture;
    map.UnloadObject();
  }
  gMap again(ctx);
  auto f = again.CreateFace();
  f->Texture->SetFileName(ctx, "wall");
  again.LoadObject();
  // The test still holds the first pointer, so the old texture cannot have been freed and its
  // address reused. Equality therefore means the second map got the same object from the cache.
  EXPECT_EQ(f->Texture->Direct3DTexture, first);
  // The entry was already there when this map loaded, so even its first face has no material.
  EXPECT_FALSE(f->Texture->Direct3DMaterial);
}

class Models : public Textures {
 protected:
  // Creates a mesh in the map without loading it; the path is appended to DataPath as given, and
  // the caller runs LoadObject once its meshes are set up.
  std::shared_ptr<world::gMesh> Mesh(gMap& map, const std::string& path, float scale,
                                     bool mapMesh) {
    auto m = map.CreateMesh();
    m->FileName = ctx.DataPath + path;
    m->ScaleX = m->ScaleY = m->ScaleZ = scale;
    m->MapMesh = mapMesh;
    return m;
  }
};

TEST_F(Models, SecondMeshOfAFileSharesTheFirstOnesModelAndScale) {
  gMap map(ctx);
  auto a = Mesh(map, "\\Objects\\Shared\\lamp.x", 1, false);
  auto b = Mesh(map, "\\Objects\\Shared\\lamp.x", 5, false);
  auto c = Mesh(map, "\\Objects\\Worlds\\lamp.x", 3, true);  // no such file: the cached one by name
  map.LoadObject();
  EXPECT_EQ(a->MeshBuilder, b->MeshBuilder);
  EXPECT_EQ(a->MeshBuilder, c->MeshBuilder);
  EXPECT_EQ(a->MeshBuilder->GetName(), "lamp.x");
  EXPECT_TRUE(a->MeshBuilder->IsOptimized());
  // The model keeps the scale of the mesh that loaded it first, which is 1. Had the 5 of the
  // second mesh been applied, the top would be at y 20 instead of 4.
  scene::Box box = b->MeshBuilder->GetBox();
  EXPECT_EQ(box.min, (scene::Vector{-1, 0, 0}));
  EXPECT_EQ(box.max, (scene::Vector{1, 4, 0}));
  map.UnloadObject();
  EXPECT_EQ(ctx.FR_Cache->GetVisualCount(), 1) << "the cache keeps the model";
}

TEST_F(Models, WorldMeshTakesKeyedTexturesForBraceNamesOnly) {
  gMap map(ctx);
  auto m = Mesh(map, "\\Objects\\Worlds\\sign.x", 1, true);
  map.LoadObject();
  const auto& faces = m->MeshBuilder->Faces();
  ASSERT_EQ(faces.size(), 2u);
  const auto& keyed = faces[0]->GetTexture();
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->GetName(), "{fence.bmp") << "lower-cased, through the texture cache";
  EXPECT_TRUE(keyed->GetImage().colorKeyed);
  EXPECT_EQ(keyed->GetImage().width, 32);
  // Looks for the same pointer among the cache entries, since an equal name would not rule out a
  // separate copy.
  bool cached = false;
  for (int i = 0; i < ctx.FR_Cache->GetVisualCount(); ++i)
    cached |= ctx.FR_Cache->GetVisual(i) == keyed;
  EXPECT_TRUE(cached);
  const auto& plain = faces[1]->GetTexture();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetName(), "wall.bmp");
  EXPECT_FALSE(plain->GetImage().colorKeyed) << "the mesh file's own texture stays";
}

TEST_F(Models, SharedMeshKeepsItsFilesTextures) {
  gMap map(ctx);
  // The same file as in the world mesh test, but with MapMesh off: the brace texture then keeps
  // its upper-case name and gets no colour key.
  auto m = Mesh(map, "\\Objects\\Worlds\\sign.x", 1, false);
  map.LoadObject();
  ASSERT_EQ(m->MeshBuilder->GetFaceCount(), 2);
  const auto& tex = m->MeshBuilder->Faces()[0]->GetTexture();
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->GetName(), "{FENCE.BMP");
  EXPECT_FALSE(tex->GetImage().colorKeyed);
  EXPECT_EQ(tex->GetImage().argb[0] & 0xFFFFFFu, 0x0000FFu)
      << "read from Textures\\Worlds beside the mesh";
}

TEST_F(Models, MeshNamesThatLeaveDataAreMissingFiles) {
  gMap map(ctx);
  // The path leads back to lamp.x, which exists and loads under its plain name, so the error comes
  // from the ".." in the name.
  Mesh(map, "\\Objects\\Shared\\..\\Shared\\lamp.x", 1, false);
  try {
    map.LoadObject();
    FAIL();
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrFileNotFound);
  }
}

}  // namespace
