// Meshes, faces, textures, viewport and device without GL.
#include <gtest/gtest.h>

#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Viewport.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/ExpectError.h"

using support::ErrorNumber;

namespace {

std::shared_ptr<scene::Face> Quad(float z) {
  // Clockwise as seen from -z looking along +z: the front faces the viewer at -z.
  auto f = scene::Face::Create();
  f->AddVertex(-1, 1, z);
  f->AddVertex(1, 1, z);
  f->AddVertex(1, -1, z);
  f->AddVertex(-1, -1, z);
  return f;
}

}  // namespace

TEST(Face, NormalPointsOutOfTheClockwiseSide) {
  auto f = Quad(0);
  EXPECT_EQ(f->GetNormal(), (scene::Vector{0, 0, -1}));
  // The same polygon the other way round faces the other way.
  auto g = scene::Face::Create();
  for (int i = 3; i >= 0; --i) {
    const scene::Vector v = f->GetVertex(i);
    g->AddVertex(v.x, v.y, v.z);
  }
  EXPECT_EQ(g->GetNormal(), (scene::Vector{0, 0, 1}));
  // First three in a line: the rest of the polygon decides.
  auto h = scene::Face::Create();
  h->AddVertex(0, 0, 0);
  h->AddVertex(1, 0, 0);
  h->AddVertex(2, 0, 0);
  h->AddVertex(2, 0, 1);
  EXPECT_EQ(h->GetNormal(), (scene::Vector{0, -1, 0}));
  EXPECT_EQ(scene::Face::Create()->GetNormal(), (scene::Vector{0, 0, 0}));
}

TEST(Face, VerticesTextureCoordinatesAndNormals) {
  auto f = Quad(2);
  f->SetTextureCoordinates(2, 0.25f, 0.75f);
  float u = -1, v = -1;
  f->GetTextureCoordinates(2, u, v);
  EXPECT_EQ(u, 0.25f);
  EXPECT_EQ(v, 0.75f);
  f->GetTextureCoordinates(0, u, v);
  EXPECT_EQ(u, 0);
  EXPECT_EQ(f->GetVertexNormal(1), (scene::Vector{0, 0, -1}));
  f->AddVertexAndNormal(0, 2, 2, 0, 1, 0);
  EXPECT_TRUE(f->HasVertexNormal(4));
  EXPECT_EQ(f->GetVertexNormal(4), (scene::Vector{0, 1, 0}));
  for (int bad : {-1, 5}) {
    EXPECT_EQ(ErrorNumber([&] { f->GetVertex(bad); }), 9);
    EXPECT_EQ(ErrorNumber([&] { f->SetTextureCoordinates(bad, 0, 0); }), 9);
  }
  EXPECT_EQ(f->GetColor(), 0xFFFFFFFFu);
}

TEST(MeshBuilder, FacesInOrderStampsScaleAndBox) {
  auto m = scene::MeshBuilder::Create();
  auto a = Quad(0), b = Quad(1), c = Quad(2);
  m->AddFace(a);
  m->AddFace(b);
  m->AddFace(a);  // once only
  m->AddFace(c);
  ASSERT_EQ(m->GetFaceCount(), 3);
  m->DeleteFace(b);
  EXPECT_EQ(m->GetFace(0), a);
  EXPECT_EQ(m->GetFace(1), c);
  m->DeleteFace(b);  // not there: nothing happens
  EXPECT_EQ(m->GetFaceCount(), 2);
  EXPECT_EQ(ErrorNumber([&] { m->GetFace(2); }), 9);

  // Any change to a face in the mesh is a change of the mesh.
  const uint64_t s0 = m->GetStamp();
  c->SetTextureCoordinates(0, 1, 1);
  const uint64_t s1 = m->GetStamp();
  EXPECT_GT(s1, s0);
  EXPECT_EQ(m->GetStamp(), s1);
  // A change elsewhere is not one of this mesh; a later change of its face still is.
  b->SetColor(scene::CreateColorRGB(1, 0, 0));
  EXPECT_EQ(m->GetStamp(), s1);
  c->SetColor(scene::CreateColorRGB(0, 1, 0));
  EXPECT_GT(m->GetStamp(), s1);
  m->Optimize();
  EXPECT_TRUE(m->IsOptimized());

  m->Scale(2, 3, 0.5f);
  const scene::Box box = m->GetBox();
  EXPECT_EQ(box.min, (scene::Vector{-2, -3, 0}));
  EXPECT_EQ(box.max, (scene::Vector{2, 3, 1}));
  m->Scale(0, 0, 0);  // collapses to a point, as a mesh without scale does
  EXPECT_EQ(m->GetBox().max, (scene::Vector{0, 0, 0}));
  EXPECT_TRUE(scene::MeshBuilder::Create()->GetBox().Empty());

  m->SetColorRGB(1, 0, 0);
  EXPECT_EQ(a->GetColor(), 0xFFFF0000u);
  EXPECT_EQ(c->GetColor(), 0xFFFF0000u);
}

TEST(MeshBuilder, DeviceQualityCapsMeshQuality) {
  struct Case {
    int device, mesh, want;
  };
  const Case cases[] = {
      {137, 137, 137}, {64, 137, 64},    // wire frame, unlit, flat whatever the mesh asks
      {137, 64, 64},   {136, 137, 136},  // flat device: lit but flat
      {137, 129, 129},                   // unlit mesh stays unlit
  };
  for (const Case& c : cases)
    EXPECT_EQ(scene::CombineQuality(c.device, c.mesh), c.want) << c.device << " " << c.mesh;
}

TEST(Texture, RejectsPicturesWithoutMatchingPixels) {
  scene::Image ok{2, 2, {1, 2, 3, 4}, true, 0xFF00FF};
  auto t = scene::Texture::Create(ok);
  EXPECT_EQ(t->GetImage().width, 2);
  EXPECT_TRUE(t->GetImage().IsKeyed(0x00FF00FF));
  EXPECT_TRUE(t->GetImage().IsKeyed(0xFFFF00FF));  // alpha does not matter
  EXPECT_FALSE(t->GetImage().IsKeyed(0xFFFF00FE));
  const uint64_t before = t->GetStamp();
  t->SetImage(scene::Image{1, 1, {7}, false, 0});
  EXPECT_GT(t->GetStamp(), before);
  EXPECT_EQ(ErrorNumber([] {
              scene::Texture::Create(scene::Image{2, 2, {1, 2, 3}, false, 0});
            }),
            5);
  EXPECT_EQ(ErrorNumber([] { scene::Texture::Create(scene::Image{}); }), 5);
  EXPECT_EQ(ErrorNumber([&] { t->SetImage(scene::Image{}); }), 5);
  EXPECT_EQ(t->GetImage().argb.size(), 1u);  // a rejected picture leaves the old one
}

TEST(Viewport, ChecksSettingsAndDrawsNothingWithoutBackend) {
  auto device = scene::Device::Create(640, 480);
  auto camera = scene::Frame::Create();
  EXPECT_EQ(ErrorNumber([&] { scene::Viewport::Create(nullptr, camera, 0, 0, 10, 10); }), 5);
  EXPECT_EQ(ErrorNumber([&] { scene::Viewport::Create(device, nullptr, 0, 0, 10, 10); }), 5);
  EXPECT_EQ(ErrorNumber([&] { scene::Viewport::Create(device, camera, 0, 0, 0, 10); }), 5);
  EXPECT_EQ(ErrorNumber([] { scene::Device::Create(0, 480); }), 5);
  auto vp = scene::Viewport::Create(device, camera, 0, 0, 640, 480);
  EXPECT_EQ(vp->GetBack(), 100);
  EXPECT_EQ(vp->GetFront(), 1);
  vp->SetBack(3000);
  EXPECT_EQ(vp->GetBack(), 3000);
  EXPECT_EQ(ErrorNumber([&] { vp->SetBack(0.5f); }), 5);
  EXPECT_EQ(ErrorNumber([&] { vp->SetFront(0); }), 5);
  EXPECT_EQ(ErrorNumber([&] { vp->SetField(0); }), 5);
  EXPECT_EQ(vp->GetBack(), 3000);
  auto scene = scene::Frame::Create();
  vp->Clear(scene::Viewport::kClearAll, scene.get());
  vp->Render(*scene);  // no backend: nothing to draw with, and no failure
  EXPECT_EQ(device->GetBackend(), nullptr);
}

namespace {

// A face in two meshes changes both, and a face outlives the meshes it was in: a change then
// reaches no freed mesh.
TEST(MeshBuilder, AFaceInTwoMeshesChangesBothAndOutlivesThem) {
  auto face = Quad(0);
  auto first = scene::MeshBuilder::Create(), second = scene::MeshBuilder::Create();
  first->AddFace(face);
  second->AddFace(face);
  uint64_t s1 = first->GetStamp(), s2 = second->GetStamp();
  face->SetColor(scene::CreateColorRGB(1, 0, 0));
  EXPECT_NE(first->GetStamp(), s1);
  EXPECT_NE(second->GetStamp(), s2);
  s2 = second->GetStamp();
  EXPECT_EQ(second->GetStamp(), s2) << "no change, no new stamp";
  first.reset();
  face->SetVertex(0, 5, 5, 5);
  EXPECT_NE(second->GetStamp(), s2);
  second->DeleteFace(face);
  s2 = second->GetStamp();
  face->SetColor(scene::CreateColorRGB(0, 1, 0));
  EXPECT_EQ(second->GetStamp(), s2);
  second.reset();
  face->SetColor(scene::CreateColorRGB(0, 0, 1));
  EXPECT_EQ(face->GetColor(), scene::CreateColorRGB(0, 0, 1));
}

// Flat polygons follow the Face objects in the mesh's order and count, read back as copies,
// take part in the whole-mesh operations and change the mesh's stamp.
TEST(FlatFaces, FollowTheFaceObjectsAndTakePartInTheMeshOperations) {
  auto mesh = scene::MeshBuilder::Create();
  auto object = Quad(1);
  mesh->AddFace(object);
  const scene::MeshBuilder::FlatPoint tri[] = {
      {0, 0, 2, 0.5f, 0.25f}, {0, 1, 2, 0, 1}, {1, 1, 3, 1, 0}};
  const scene::MeshBuilder::FlatPoint seg[] = {{5, 5, 5, 0, 0}, {6, 6, 6, 1, 1}};
  auto texture = scene::Texture::Create(scene::Image{1, 1, {0xFFFFFFFFu}, false, 0});
  uint64_t stamp = mesh->GetStamp();
  const uint32_t a = mesh->AddFlatFace(tri, 3, texture, nullptr);
  EXPECT_NE(mesh->GetStamp(), stamp);
  const uint32_t b = mesh->AddFlatFace(seg, 2, nullptr, nullptr);
  ASSERT_EQ(mesh->GetFaceCount(), 3);
  EXPECT_EQ(mesh->GetFace(0), object);
  auto copy = mesh->GetFace(1);
  ASSERT_EQ(copy->GetVertexCount(), 3);
  EXPECT_EQ(copy->GetVertex(2), (scene::Vector{1, 1, 3}));
  float u = 0, v = 0;
  copy->GetTextureCoordinates(0, u, v);
  EXPECT_EQ(std::pair(u, v), std::pair(0.5f, 0.25f));
  EXPECT_EQ(copy->GetTexture(), texture);
  EXPECT_EQ(copy->GetColor(), 0xFFFFFFFFu);
  EXPECT_EQ(mesh->GetFace(2)->GetVertexCount(), 2);
  EXPECT_EQ(ErrorNumber([&] { mesh->GetFace(3); }), 9);
  EXPECT_EQ(mesh->AllFaces().size(), 3u);

  const scene::Box box = mesh->GetBox();
  EXPECT_EQ(box.min, (scene::Vector{-1, -1, 1}));
  EXPECT_EQ(box.max, (scene::Vector{6, 6, 6}));
  mesh->Scale(2, 1, 1);
  EXPECT_EQ(mesh->FlatFace(a)->GetVertex(2), (scene::Vector{2, 1, 3}));
  mesh->SetColor(scene::CreateColorRGB(1, 0, 0));
  EXPECT_EQ(mesh->FlatFace(b)->GetColor(), scene::CreateColorRGB(1, 0, 0));

  stamp = mesh->GetStamp();
  mesh->DeleteFlatFace(a);
  EXPECT_NE(mesh->GetStamp(), stamp);
  mesh->DeleteFlatFace(a);  // already gone: nothing happens
  ASSERT_EQ(mesh->GetFaceCount(), 2);
  EXPECT_EQ(mesh->GetFace(1)->GetVertexCount(), 2) << "the later polygon moves up";
  EXPECT_EQ(mesh->GetBox().max, (scene::Vector{12, 6, 6}));
  // A copy is the mesh's polygon at the time; changing it changes nothing in the mesh.
  mesh->GetFace(1)->SetVertex(0, 100, 100, 100);
  EXPECT_EQ(mesh->GetBox().max, (scene::Vector{12, 6, 6}));
}

}  // namespace

namespace {

// Polygons whose points lie in the shared array are read there, not copied; the mesh never
// writes to that array, copies what it still draws before letting an array go, and holds none
// once its last flat polygon is gone.
TEST(FlatFaces, SharedPointsAreReadInPlaceAndNeverChangedByTheMesh) {
  using Points = std::vector<scene::MeshBuilder::FlatPoint>;
  auto store = std::make_shared<Points>(Points{{0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, 1}});
  auto mesh = scene::MeshBuilder::Create();
  mesh->ShareFlatPoints(store);
  const uint32_t inPlace = mesh->AddFlatFace(store->data(), 3, nullptr, nullptr);
  const scene::MeshBuilder::FlatPoint loose[] = {{5, 5, 5, 0, 0}, {6, 5, 5, 0, 0}, {6, 6, 5, 0, 0}};
  const uint32_t copied = mesh->AddFlatFace(loose, 3, nullptr, nullptr);
  EXPECT_EQ(mesh->Flat().points.size(), 3u) << "only the loose polygon is copied";
  // The owner appends (the array moves); the polygon is still read from it.
  for (int i = 0; i < 100; ++i) store->push_back({9, 9, 9, 0, 0});
  EXPECT_EQ(mesh->FlatFace(inPlace)->GetVertex(1), (scene::Vector{1, 0, 1}));

  mesh->Scale(2, 2, 2);
  EXPECT_EQ((*store)[1].x, 1) << "the owner's points are not scaled";
  EXPECT_EQ(mesh->FlatFace(inPlace)->GetVertex(1), (scene::Vector{2, 0, 2}));
  EXPECT_EQ(mesh->FlatFace(copied)->GetVertex(0), (scene::Vector{10, 10, 10}));

  // Sharing another array first copies the polygons read from the old one.
  auto next = std::make_shared<Points>(Points{{7, 7, 7, 0, 0}, {8, 7, 7, 0, 0}, {8, 8, 7, 0, 0}});
  mesh->ShareFlatPoints(next);
  const uint32_t later = mesh->AddFlatFace(next->data(), 3, nullptr, nullptr);
  store.reset();
  EXPECT_EQ(mesh->FlatFace(inPlace)->GetVertex(2), (scene::Vector{2, 2, 2}));
  EXPECT_EQ(mesh->FlatFace(later)->GetVertex(2), (scene::Vector{8, 8, 7}));
  EXPECT_EQ(mesh->GetBox().max, (scene::Vector{12, 12, 10}));

  for (uint32_t h : {inPlace, copied}) mesh->DeleteFlatFace(h);
  EXPECT_EQ(next.use_count(), 2) << "a polygon still reads the array";
  mesh->DeleteFlatFace(later);
  EXPECT_EQ(next.use_count(), 1) << "the last polygon gone, the mesh lets go of the array";
  EXPECT_EQ(mesh->GetFaceCount(), 0);
  EXPECT_EQ(mesh->AddFlatFace(loose, 3, nullptr, nullptr), 0u) << "handles count from 0 again";
}

}  // namespace
