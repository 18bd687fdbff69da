// The world container, brushes and their movement, faces, meshes and lights in the scene graph.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "WorldFixture.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Light.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/toolkit/RuntimeError.h"
#include "world/gBrush.h"
#include "world/gFace.h"
#include "world/gLight.h"
#include "world/gMap.h"
#include "world/gMesh.h"
#include "world/gMotion.h"
#include "world/gTexture.h"

using world::gBrush;
using world::gMap;
using world::Vector;

namespace {

// Tests here work on a gMap built from the fixture's ctx and read what the map asked of the
// session from links, whose calls list records the requests in order. A face made by the map or a
// brush starts with no vertices, so a test that needs something drawn passes it through FillFace
// first.
class World : public WorldFixture {
 protected:
  // A face of three vertices with the fixture's wall texture.
  void FillFace(world::gFace& face, float z = 10) {
    face.Texture->SetFileName(ctx, "wall");
    // The three points run clockwise when seen from smaller z, so the normal points to -z. The z
    // argument moves the whole face, which lets a test with several faces tell their vertices
    // apart.
    face.AddVertex(0, 0, z, 0, 1);
    face.AddVertex(0, 1, z, 0, 0);
    face.AddVertex(1, 1, z, 1, 0);
  }
};

// Construction alone links the map's frame under the scene and its mesh to that frame. The camera
// brush exists from then on too, while Loaded stays false until LoadObject has run.
TEST_F(World, CreationSetsUpFrameMeshAndCameraBrush) {
  gMap map(ctx);
  EXPECT_EQ(map.Direct3DFrame()->GetParent(), ctx.FR_Scene);
  EXPECT_EQ(map.Direct3DFrame()->GetVisual(0), map.MapMeshBuilder());
  EXPECT_EQ(map.MapMeshBuilder()->GetQuality(), scene::kQualityGouraud);
  EXPECT_TRUE(map.MapMeshBuilder()->GetPerspective());
  const auto& cam = *map.CameraBrush();
  EXPECT_TRUE(cam.Motion->Moveable && cam.Motion->OnGround && cam.Motion->GravityEffected());
  EXPECT_TRUE(cam.CameraView);
  EXPECT_FALSE(cam.MapBrush);
  EXPECT_FALSE(map.Loaded());
}

TEST_F(World, EmptyWorldLoadsCameraAndCraft) {
  gMap map(ctx);
  // Starts visible so that the load has a console to put away: the call list then ends in
  // ToggleConsole and the flag reads false.
  links.consoleVisible = true;
  map.LoadObject();
  EXPECT_EQ(links.calls, (std::vector<std::string>{"NewPlayer", "CameraLoad", "PlayerLoad",
                                                   "CameraEnabled", "ToggleConsole"}));
  EXPECT_EQ(links.loadedOn, map.CameraBrush()->Direct3DFrame());
  EXPECT_EQ(map.CameraBrush()->Direct3DFrame()->GetParent(), map.Direct3DFrame());
  EXPECT_TRUE(map.Loaded());
  EXPECT_TRUE(map.MapMeshBuilder()->IsOptimized());
  EXPECT_FALSE(links.consoleVisible);
}

TEST_F(World, LoadOrderPutsFramesUnderTheWorldInCollectionOrderCameraLast) {
  gMap map(ctx);
  FillFace(*map.CreateFace());
  auto brush = map.CreateBrush();
  // Cleared before the load because a brush with MapBrush set gets no frame of its own, and the
  // child order below could not be checked.
  brush->MapBrush = false;
  auto light = map.CreateLight();
  light->LightType = "ambient";
  auto mesh = map.CreateMesh();
  mesh->FileName = ctx.DataPath + "\\Objects\\Shared\\lamp.x";
  map.LoadObject();
  const auto& root = map.Direct3DFrame();
  // Five objects take part but only four frames appear: the face has none and becomes a polygon of
  // the map mesh, counted further down.
  ASSERT_EQ(root->GetChildCount(), 4);
  EXPECT_EQ(root->GetChild(0), brush->Direct3DFrame());
  EXPECT_EQ(root->GetChild(1), light->LightFrame);
  EXPECT_EQ(root->GetChild(2), mesh->MeshFrame);
  EXPECT_EQ(root->GetChild(3), map.CameraBrush()->Direct3DFrame());
  EXPECT_EQ(map.MapMeshBuilder()->GetFaceCount(), 1);
  EXPECT_TRUE(map.Faces()[0]->Visible);
}

TEST_F(World, UnloadReleasesEverythingInOrderAndDropsTheCameraMotion) {
  gMap map(ctx);
  FillFace(*map.CreateFace());
  auto brush = map.CreateBrush();
  brush->MapBrush = false;
  FillFace(*brush->CreateFace());
  map.CreateLight()->LightType = "point";
  map.CreateMesh()->FileName = ctx.DataPath + "\\Objects\\Shared\\lamp.x";
  map.LoadObject();
  // Taken before the unload, which empties Faces(). Holding the face keeps it alive, so its
  // cleared texture and vertices can still be examined afterwards.
  auto face = map.Faces()[0];
  // Drops the calls the load recorded, so the comparison below sees the unload's calls alone and
  // in their order.
  links.calls.clear();
  map.UnloadObject();
  EXPECT_EQ(links.calls,
            (std::vector<std::string>{"CameraDisabled", "PlayerUnload", "CameraUnload"}));
  EXPECT_FALSE(map.Loaded());
  EXPECT_TRUE(map.Faces().empty() && map.Brushes().empty() && map.Lights().empty() &&
              map.Meshes().empty());
  EXPECT_EQ(map.Direct3DFrame()->GetChildCount(), 0);
  EXPECT_EQ(map.MapMeshBuilder()->GetFaceCount(), 0);
  // The camera brush outlives the unload, unlike the brushes in the collection, but gives up its
  // motion and player. Code that reaches for Motion after an unload must expect null.
  EXPECT_FALSE(map.CameraBrush()->Motion);
  EXPECT_FALSE(map.CameraBrush()->Player);
  EXPECT_FALSE(face->Texture) << "an unloaded face is cleared";
  EXPECT_EQ(face->VertexCount(), 0);
}

// With no load before it, the unload still disables and unloads the camera but makes no
// PlayerUnload call. The light created beforehand is dropped all the same.
TEST_F(World, UnloadOnAFreshWorldIsHarmless) {
  gMap map(ctx);
  map.CreateLight();
  map.UnloadObject();
  EXPECT_EQ(links.calls, (std::vector<std::string>{"CameraDisabled", "CameraUnload none"}));
  EXPECT_FALSE(map.Loaded());
  EXPECT_TRUE(map.Lights().empty());
  EXPECT_TRUE(map.CameraBrush()->Motion) << "a camera brush never loaded keeps its motion";
}

// The session's movement timer calls Tick: one step of the camera brush, only while loaded.
TEST_F(World, TickAdvancesTheCameraBrushWhileLoaded) {
  gMap map(ctx);
  map.CameraBrush()->Motion->VelocityX(3);
  map.Tick();  // not loaded yet: nothing moves
  Vector p;
  map.CameraBrush()->GetPosition(p, false);
  EXPECT_FLOAT_EQ(p.x, 0);
  map.LoadObject();
  // Set again after the load, so the expected step does not depend on the load keeping the earlier
  // velocity.
  map.CameraBrush()->Motion->VelocityX(3);
  // With the camera disabled the brush moves along its parent's axes, so one tick takes x from 0
  // to 3.
  links.cameraEnabled = false;
  map.Tick();
  map.CameraBrush()->GetPosition(p, false);
  EXPECT_FLOAT_EQ(p.x, 3);
  map.UnloadObject();
  map.Tick();  // unloaded: the brush has no motion left and is not stepped
}

TEST_F(World, BrushLookupIsOneBased) {
  gMap map(ctx);
  auto first = map.CreateBrush();
  EXPECT_EQ(map.Brush(1), first);
  // One brush makes 1 the sole valid index: 0 lies just below it, 2 just past it and -1 is
  // negative. ADD_FAILURE lets the loop go on to the remaining values, where FAIL would leave the
  // test at the first.
  for (int bad : {0, 2, -1}) {
    try {
      map.Brush(bad);
      ADD_FAILURE() << bad;
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.number, platform::kErrSubscript);
    }
  }
}

TEST_F(World, CreatedFacesInheritMapFlagsAndBrushFacesStayOutOfTheWorld) {
  gMap map(ctx);
  auto worldFace = map.CreateFace();
  EXPECT_TRUE(worldFace->MapFace);
  auto mapBrush = map.CreateBrush();  // MapBrush true by default
  auto framed = mapBrush->CreateBrush();
  EXPECT_TRUE(framed->MapBrush);
  // The flag is copied to a child when the child is created. Clearing it here leaves mapBrush as
  // it was, but the brush and face made from framed afterwards start with false.
  framed->MapBrush = false;
  auto grandChild = framed->CreateBrush();
  EXPECT_FALSE(grandChild->MapBrush);
  auto f1 = mapBrush->CreateFace();
  auto f2 = framed->CreateFace();
  EXPECT_TRUE(f1->MapFace);
  EXPECT_FALSE(f2->MapFace);
  EXPECT_EQ(f2->myParent, framed.get());
  EXPECT_EQ(framed->Face(1), f2);
  // Faces made through a brush belong to that brush even when their MapFace is true, so the map's
  // own collection holds just worldFace.
  EXPECT_EQ(map.Faces().size(), 1u);
}

TEST_F(World, MapFaceOfABrushDrawsIntoTheWorldMesh) {
  gMap map(ctx);
  auto brush = map.CreateBrush();
  brush->MapBrush = false;
  auto face = brush->CreateFace();
  // A face made by a framed brush starts with MapFace false. Setting it before the load sends the
  // polygon to the map mesh, which is why the brush's mesh stays at 0 faces.
  face->MapFace = true;
  FillFace(*face);
  map.LoadObject();
  EXPECT_EQ(map.MapMeshBuilder()->GetFaceCount(), 1);
  EXPECT_EQ(brush->BrushMeshBuilder()->GetFaceCount(), 0);
}

TEST_F(World, FaceIsDrawnOnceWithItsTextureCoordinatesByIndex) {
  gMap map(ctx);
  auto face = map.CreateFace();
  face->Texture->SetFileName(ctx, "wall");
  face->AddVertex(0, 0, 5, 0.1f, 0.2f);
  face->AddVertex(0, 2, 5, 0.3f, 0.4f);
  face->AddVertex(3, 2, 5, 0.5f, 0.6f);
  face->TerminateDraw();  // not drawn yet: nothing happens
  face->LoadObject(map.Direct3DFrame());
  // Loading followed by InitializeDraw must leave one polygon in the map mesh, not two.
  face->InitializeDraw();
  EXPECT_EQ(map.MapMeshBuilder()->GetFaceCount(), 1);
  const auto drawnFace = face->DrawFace();  // the polygon as the map mesh holds it
  ASSERT_TRUE(drawnFace);
  const auto& drawn = *drawnFace;
  ASSERT_EQ(drawn.GetVertexCount(), 3);
  for (int i = 0; i < 3; ++i) {
    float u = 0, v = 0, eu = 0, ev = 0;
    drawn.GetTextureCoordinates(i, u, v);
    face->TexCoord(i, eu, ev);
    // Compared exactly because the coordinates should be carried over, not recomputed. All six
    // inputs differ, so a swapped u and v or a shifted vertex index would show.
    EXPECT_EQ(u, eu);
    EXPECT_EQ(v, ev);
  }
  Vector p;
  face->GetVertex(2, p);
  EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), (std::vector<float>{3, 2, 5}));
  Vector n;
  face->GetNormal(n);
  EXPECT_NEAR(n.z, -1.0f, 1e-6) << "clockwise from the front, as the map file wrote it";
  face->TerminateDraw();
  EXPECT_EQ(map.MapMeshBuilder()->GetFaceCount(), 0);
  EXPECT_FALSE(face->Drawn());
  EXPECT_FALSE(face->DrawFace());
}

TEST_F(World, ShowAllFacesSyncsBrushFacesOnly) {
  gMap map(ctx);
  auto brush = map.CreateBrush();
  brush->MapBrush = false;
  auto shown = brush->CreateFace();
  auto hidden = brush->CreateFace();
  FillFace(*shown);
  FillFace(*hidden);
  auto loose = map.CreateFace();
  FillFace(*loose);
  map.LoadObject();
  hidden->Visible = false;
  loose->Visible = false;
  shown->TerminateDraw();  // Visible but undrawn: drawn again
  // Brush faces are brought into line with Visible: shown is drawn again and hidden is taken out,
  // leaving 1 in the brush mesh. The loose face belongs to the map itself and stays drawn although
  // its Visible is false, so the map mesh also keeps 1.
  map.ShowAllFaces();
  EXPECT_TRUE(shown->Drawn());
  EXPECT_FALSE(hidden->Drawn());
  EXPECT_TRUE(loose->Drawn());
  EXPECT_EQ(brush->BrushMeshBuilder()->GetFaceCount(), 1);
  EXPECT_EQ(map.MapMeshBuilder()->GetFaceCount(), 1);
}

// ---- movement ----

class Movement : public World {
 protected:
  // The map is loaded here because the camera brush's movement needs a frame in the scene graph.
  // The tests reach that frame both through the brush and directly, to set a starting orientation.
  void SetUp() override {
    World::SetUp();
    map = std::make_unique<gMap>(ctx);
    map->LoadObject();
    cam = map->CameraBrush();
    frame = cam->Direct3DFrame();
  }
  void TearDown() override {
    // The map was built on the fixture's ctx, so it goes before the base class takes the fixture
    // down.
    map.reset();
    World::TearDown();
  }
  // Turns the brush to face +x with +y up, which puts its own x axis along the parent's -z. Own
  // axes and parent axes then give different results for the same input.
  void Yaw90() { frame->SetOrientation(nullptr, {1, 0, 0}, {0, 1, 0}); }
  std::unique_ptr<gMap> map;
  std::shared_ptr<gBrush> cam;
  std::shared_ptr<scene::Frame> frame;
};

TEST_F(Movement, ZeroMotionWritesNothing) {
  // A scaled, tilted transform that any position or orientation write would change.
  glm::mat4 odd =
      glm::rotate(glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4)), 0.7f, glm::vec3(1, 0.2f, 0));
  odd[3] = glm::vec4(1.1f, 2.2f, 3.3f, 1);
  frame->SetLocalMatrix(odd);
  // Both camera states are tried because MoveBrush treats the camera's body differently from any
  // other brush. The matrix is compared exactly: even rewriting an equivalent orientation would
  // lose the scale.
  for (bool cameraOn : {true, false}) {
    links.cameraEnabled = cameraOn;
    cam->AdvanceBrush();
    cam->MoveBrush({}, {}, {});
    EXPECT_EQ(frame->GetLocalMatrix(), odd) << "camera " << cameraOn;
  }
  EXPECT_EQ(
      std::count_if(links.calls.begin(), links.calls.end(),
                    [](const std::string& c) { return c.rfind("CameraAddRotation", 0) == 0; }),
      0);
}

struct TranslationCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  bool cameraEnabled;
  bool cameraView;
  Vector velocity;
  Vector expected;  // from the origin, the brush facing +x
};

class Translation : public Movement, public ::testing::WithParamInterface<TranslationCase> {};

// Movement along the brush's own axes needs both the enabled camera and CameraView; with either
// missing, the velocity is applied along the parent's axes. For example, after Yaw90 a velocity of
// {2, 0, 0} ends at z = -2 in the first mode, because the brush's x axis points to -z, while {0,
// 0, 10} stays on z in the second.
TEST_P(Translation, MovesInOwnAxesOnlyAsTheEnabledCamerasBody) {
  const auto& c = GetParam();
  links.cameraEnabled = c.cameraEnabled;
  cam->CameraView = c.cameraView;
  Yaw90();
  cam->MoveBrush(c.velocity, {}, {});
  Vector p;
  cam->GetPosition(p, false);
  EXPECT_NEAR(p.x, c.expected.x, 1e-4);
  EXPECT_NEAR(p.y, c.expected.y, 1e-4);
  EXPECT_NEAR(p.z, c.expected.z, 1e-4);
}

const TranslationCase kTranslations[] = {
    {"CameraBodyForwardFollowsHeading", true, true, {0, 0, 10}, {10, 0, 0}},
    {"CameraBodySidewaysFollowsHeading", true, true, {2, 0, 0}, {0, 0, -2}},
    {"CameraBodyUpIsStraightUp", true, true, {0, 5, 0}, {0, 5, 0}},
    {"CameraDisabledUsesParentAxes", false, true, {0, 0, 10}, {0, 0, 10}},
    {"NotCameraViewUsesParentAxes", true, false, {2, 5, 10}, {2, 5, 10}},
};

INSTANTIATE_TEST_SUITE_P(Brush, Translation, ::testing::ValuesIn(kTranslations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Movement, CameraBodyHandsPitchToTheCameraAndStaysUpright) {
  links.cameraEnabled = true;
  // Starting from a tilt shows that MoveBrush itself sets the body upright; from a level start,
  // the checks on up and dir.y would pass even if it left the tilt alone.
  frame->SetOrientation(nullptr, {0, 0.6f, 0.8f}, {0, 0.8f, -0.6f});  // tilted nose-up beforehand
  cam->MoveBrush({}, {0.00001f, 0.00001f, 0.00001f}, {0.3f, 0.5f, 0.2f});
  ASSERT_FALSE(links.calls.empty());
  // The x angle of 0.3 goes to the camera as a rotation about x, with the small axis component
  // passed on unscaled. The y and z components are absent from this call.
  EXPECT_EQ(links.calls.back(), "CameraAddRotation 1 0.000010 0.000000 0.000000 0.300000");
  scene::Vector dir, up;
  frame->GetOrientation(map->Direct3DFrame().get(), dir, up);
  EXPECT_EQ(up, (scene::Vector{0, 1, 0}));
  EXPECT_NEAR(dir.y, 0.0f, 1e-6);
}

TEST_F(Movement, CameraBrushWithCameraDisabledTurnsItselfAboutThreeAxes) {
  links.cameraEnabled = false;
  cam->MoveBrush({}, {1, 0, 0}, {0.5f, 0, 0});
  scene::Vector dir, up;
  frame->GetOrientation(nullptr, dir, up);
  // Pitch about its own x by 0.5: the nose turns down (left-handed, x right, y up, z forward).
  EXPECT_NEAR(dir.y, -std::sin(0.5f), 1e-5);
  EXPECT_NEAR(dir.z, std::cos(0.5f), 1e-5);
  // With the camera disabled the brush takes the pitch itself and none may be passed to the camera
  // as well. A result of 0 from rfind means the text begins with that name.
  for (const auto& c : links.calls) EXPECT_NE(c.rfind("CameraAddRotation", 0), 0u) << c;
}

TEST_F(Movement, RotationsAreAboutTheFramesOwnAxesAndOnlyTheAxisSignCounts) {
  links.cameraEnabled = false;
  scene::Vector reference, dir, up;
  // Facing +x, a pitch about the parent's x would leave the heading alone; about the brush's
  // own x it tips the nose out of the horizontal.
  Yaw90();
  cam->MoveBrush({}, {1, 0, 0}, {0.5f, 0, 0});
  frame->GetOrientation(nullptr, reference, up);
  EXPECT_NEAR(reference.x, std::cos(0.5f), 1e-5);
  // Only the size of the tilt is checked here. The signed value is kept in reference, and the two
  // later turns must match it.
  EXPECT_NEAR(std::fabs(reference.y), std::sin(0.5f), 1e-5);
  Yaw90();
  // Each turn starts again from Yaw90, so the results can be compared. The axis component gives
  // only its sign: 0.00001 with angle 0.5 turns by the full 0.5, and -1 with -0.5 below gives the
  // same turn because the two signs cancel.
  cam->MoveBrush({}, {0.00001f, 0, 0}, {0.5f, 0, 0});
  frame->GetOrientation(nullptr, dir, up);
  EXPECT_NEAR(dir.y, reference.y, 1e-5) << "a tiny axis component turns as far as a unit one";
  Yaw90();
  cam->MoveBrush({}, {-1, 0, 0}, {-0.5f, 0, 0});
  frame->GetOrientation(nullptr, dir, up);
  EXPECT_NEAR(dir.y, reference.y, 1e-5) << "negative axis and negative angle: the same turn";
}

TEST_F(Movement, ChildrenAdvanceWhenTheParentIsNotMoveable) {
  // Made directly instead of through the map, so the map's collection does not hold it and the
  // test must load and unload it itself.
  auto parent = std::make_shared<gBrush>(map.get());
  parent->MapBrush = false;
  // Created after MapBrush was cleared on the parent, so the child inherits false and gets a frame
  // whose position can be read.
  auto child = parent->CreateBrush();
  child->Motion->Moveable = true;
  child->Motion->VelocityX(1.5f);
  parent->Motion->VelocityX(100);  // not Moveable: ignored
  parent->LoadObject(map->Direct3DFrame());
  parent->AdvanceBrush();
  parent->AdvanceBrush();
  Vector pp, cp;
  parent->GetPosition(pp, false);
  child->GetPosition(cp, false);
  EXPECT_FLOAT_EQ(pp.x, 0);
  // Two advances of 1.5 each. The parent's own velocity of 100 adds nothing, which also shows that
  // the child was not carried along.
  EXPECT_FLOAT_EQ(cp.x, 3.0f);
  parent->UnloadObject(map->Direct3DFrame());
}

TEST_F(Movement, PositionsRelativeOrAbsoluteAndResetToTheOrigin) {
  // Raising the map's frame by 10 separates the two readings: y = 2 relative to the map becomes 12
  // in absolute terms.
  map->Direct3DFrame()->SetPosition(nullptr, 0, 10, 0);
  cam->SetPosition({1, 2, 3}, false);
  Vector rel, abs;
  cam->GetPosition(rel, false);
  cam->GetPosition(abs, true);
  EXPECT_EQ((std::vector<float>{rel.x, rel.y, rel.z, abs.x, abs.y, abs.z}),
            (std::vector<float>{1, 2, 3, 1, 12, 3}));
  cam->X = 7;
  Yaw90();
  // Reset returns the brush to its stored X, Y and Z and to the default orientation. The position
  // set earlier, {1, 2, 3}, is discarded, and only the stored X of 7 remains.
  cam->Reset();
  Vector dir, up, p;
  cam->GetOrientation(dir, up, false);
  cam->GetPosition(p, false);
  EXPECT_NEAR(dir.z, 1, 1e-6);
  EXPECT_NEAR(up.y, 1, 1e-6);
  EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), (std::vector<float>{7, 0, 0}));
}

TEST_F(World, MapBrushGetSetDoNothingWhileResetAndMoveNeedAFrame) {
  gMap map(ctx);
  auto brush = map.CreateBrush();
  brush->LoadObject(map.Direct3DFrame());
  // Non-zero values make it visible that GetPosition leaves its output alone when the brush has no
  // frame. A caller must therefore not rely on the vector having been filled.
  Vector v{4, 5, 6};
  brush->GetPosition(v, true);
  EXPECT_EQ((std::vector<float>{v.x, v.y, v.z}), (std::vector<float>{4, 5, 6}));
  brush->SetPosition({1, 1, 1}, false);
  EXPECT_FALSE(brush->Direct3DFrame());
  EXPECT_THROW(brush->Reset(), platform::RuntimeError);
  EXPECT_THROW(brush->MoveBrush({1, 0, 0}, {}, {}), platform::RuntimeError);
}

// ---- meshes and lights ----

struct RotationCase {
  const char* name;
  Vector degrees;
  scene::Vector axis;
  // In radians and never negative, while the degrees above may be: a turn of -20 about y reads
  // back as a positive angle about {0, -1, 0}.
  float angle;
};

class MeshRotation : public World, public ::testing::WithParamInterface<RotationCase> {};

// Rotations are considered in the order x, y, z and the first non-zero one is used alone. With
// {90, 45, 0} the frame turns 90 degrees about x and the 45 is ignored, so a mesh cannot combine
// two turns this way.
TEST_P(MeshRotation, OnlyTheFirstNonZeroRotationApplies) {
  gMap map(ctx);
  auto mesh = map.CreateMesh();
  mesh->FileName = ctx.DataPath + "\\Objects\\Shared\\lamp.x";
  // Scale has to be given, since an unset one shrinks the mesh to a point.
  mesh->ScaleX = mesh->ScaleY = mesh->ScaleZ = 1;
  mesh->X = 5;
  mesh->RotateX = GetParam().degrees.x;
  mesh->RotateY = GetParam().degrees.y;
  mesh->RotateZ = GetParam().degrees.z;
  map.LoadObject();
  scene::Vector axis;
  // Starts at a value no case expects, so a GetRotation that wrote nothing would fail even the
  // case without rotation.
  float angle = -1;
  mesh->MeshFrame->GetRotation(map.Direct3DFrame().get(), axis, angle);
  EXPECT_NEAR(angle, GetParam().angle, 1e-5);
  // A zero angle has no meaningful axis, so the axis is compared only when there is a turn.
  if (GetParam().angle > 0) {
    EXPECT_NEAR(axis.x, GetParam().axis.x, 1e-5);
    EXPECT_NEAR(axis.y, GetParam().axis.y, 1e-5);
    EXPECT_NEAR(axis.z, GetParam().axis.z, 1e-5);
  }
  EXPECT_EQ(mesh->MeshFrame->GetPosition(nullptr), (scene::Vector{5, 0, 0}));
  EXPECT_EQ(mesh->MeshFrame->GetZbufferMode(), 1);
}

const RotationCase kRotations[] = {
    {"XWinsOverY", {90, 45, 0}, {1, 0, 0}, 90 * 3.1416f / 180},
    {"ZAlone", {0, 0, 30}, {0, 0, 1}, 30 * 3.1416f / 180},
    {"YBeforeZ", {0, -20, 30}, {0, -1, 0}, 20 * 3.1416f / 180},
    {"None", {0, 0, 0}, {0, 0, 1}, 0},
};

INSTANTIATE_TEST_SUITE_P(World, MeshRotation, ::testing::ValuesIn(kRotations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(World, MeshWithoutScaleCollapsesToAPoint) {
  gMap map(ctx);
  auto mesh = map.CreateMesh();
  mesh->FileName = ctx.DataPath + "\\Objects\\Shared\\lamp.x";
  map.LoadObject();
  scene::Box box = mesh->MeshBuilder->GetBox();
  // The box still contains points, all of them at the origin. Without this check, an empty mesh
  // could be mistaken for a collapsed one.
  ASSERT_FALSE(box.Empty());
  EXPECT_EQ(box.min, (scene::Vector{0, 0, 0}));
  EXPECT_EQ(box.max, (scene::Vector{0, 0, 0}));
}

TEST_F(World, MissingMeshFileFailsTheLoad) {
  gMap map(ctx);
  map.CreateMesh()->FileName = ctx.DataPath + "\\Objects\\Shared\\nothing.x";
  try {
    map.LoadObject();
    FAIL() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrFileNotFound);
  }
  // The error leaves LoadObject before the map counts as loaded, so a caller that catches it still
  // sees an unloaded map.
  EXPECT_FALSE(map.Loaded());
}

struct LightCase {
  const char* type;
  // False means the type text is not recognised and no light is made; the two fields below are
  // then not read.
  bool exists;
  scene::LightType platformType;
  bool attenuated;
};

class LightTypes : public World, public ::testing::WithParamInterface<LightCase> {};

TEST_P(LightTypes, TypeTextPicksThePlatformLight) {
  gMap map(ctx);
  auto light = map.CreateLight();
  light->LightType = GetParam().type;
  light->X = 1;
  light->Y = 2;
  light->z = 3;
  light->Red = 0.5f;
  light->Range = 50;
  map.LoadObject();
  ASSERT_TRUE(light->LightFrame);
  EXPECT_EQ(light->LightFrame->GetPosition(ctx.FR_Scene.get()), (scene::Vector{1, 2, 3}));
  // Unrecognised text is not an error: the load succeeds and the frame is placed at the light's
  // position, but it carries no light.
  if (!GetParam().exists) {
    EXPECT_FALSE(light->LightObject);
    EXPECT_EQ(light->LightFrame->GetLightCount(), 0);
    return;
  }
  ASSERT_TRUE(light->LightObject);
  const auto& l = *light->LightObject;
  EXPECT_EQ(light->LightFrame->GetLight(0).get(), &l);
  EXPECT_EQ(l.GetType(), GetParam().platformType);
  EXPECT_EQ(l.GetColor(), (scene::Vector{0.5f, 0, 0}));
  EXPECT_EQ(l.GetEnableFrame(), map.Direct3DFrame());
  if (GetParam().attenuated) {
    EXPECT_EQ(
        (std::vector<float>{l.GetConstantAttenuation(), l.GetLinearAttenuation(), l.GetRange()}),
        (std::vector<float>{1.0f, 2.0f, 0.8f}));
  } else {
    // A newly created light supplies the reference values, so this branch checks that attenuation
    // and range were left untouched without repeating the platform's defaults here.
    scene::Light defaults = *scene::Light::Create(scene::LightType::Point, 1, 1, 1);
    EXPECT_EQ(l.GetLinearAttenuation(), defaults.GetLinearAttenuation());
    EXPECT_EQ(l.GetConstantAttenuation(), defaults.GetConstantAttenuation());
    EXPECT_EQ(l.GetRange(), defaults.GetRange());
  }
}

// The text must match exactly, as a lower-case word or its digit. A capital letter in "Spot" or
// the trailing space in "point " is enough to get no light, and "bulb" and "4" give a point light
// that keeps its default attenuation.
const LightCase kLights[] = {
    {"ambient", true, scene::LightType::Ambient, true},
    {"0", true, scene::LightType::Ambient, true},
    {"directional", true, scene::LightType::Directional, true},
    {"1", true, scene::LightType::Directional, true},
    {"point", true, scene::LightType::Point, true},
    {"2", true, scene::LightType::Point, true},
    {"spot", true, scene::LightType::Spot, true},
    {"3", true, scene::LightType::Spot, true},
    {"bulb", true, scene::LightType::Point, false},
    {"4", true, scene::LightType::Point, false},
    {"Spot", false, scene::LightType::Spot, false},
    {"", false, scene::LightType::Spot, false},
    {"5", false, scene::LightType::Spot, false},
    {"point ", false, scene::LightType::Spot, false},
};

INSTANTIATE_TEST_SUITE_P(World, LightTypes, ::testing::ValuesIn(kLights), [](const auto& info) {
  std::string n = info.param.type;
  for (char& c : n) {
    // The cast matters because isalnum is undefined for negative char values. Replaced characters
    // and the empty text could make names clash or carry too little, so the index is added: "point
    // " becomes Tpoint_13 and the empty text T11.
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return "T" + n + std::to_string(info.index);
});

// The world's faces keep their vertices one after another in a shared array; a face that grows
// after another one has must keep its own vertices, in order, and its records written whole.
TEST_F(World, FacesGrowingInTurnsKeepTheirOwnVertices) {
  gMap map(ctx);
  auto a = map.CreateFace();
  auto b = map.CreateBrush()->CreateFace();
  a->AddVertex(1, 2, 3, 0.5f, 0.25f);
  // Every field has a different value, so a record written short or in the wrong order would show.
  // SetVertex leaves the pair given to AddVertex alone: TexCoord still returns 0.5 and 0.25 while
  // tu and tv read 3 and 2.
  world::VertexRecord whole{9, 8, 7, 6, 5, 4, 3, 2};
  a->SetVertex(0, whole);
  b->AddVertex(10, 20, 30, 1, 1);
  a->AddVertex(4, 5, 6, 0.75f, 1);
  b->AddVertex(40, 50, 60, 0, 0);
  a->AddVertex(7, 8, 9, 0, 0.5f);
  ASSERT_EQ(a->VertexCount(), 3);
  ASSERT_EQ(b->VertexCount(), 2);
  // Flattens a face to ten floats a vertex: the eight of its record, then the pair from TexCoord.
  // Vertices that were only added have zeros for the normal and for tu and tv.
  auto all = [](const world::gFace& f) {
    std::vector<float> out;
    for (int32_t i = 0; i < f.VertexCount(); ++i) {
      const world::VertexRecord r = f.Vertex(i);
      float u = 0, v = 0;
      f.TexCoord(i, u, v);
      out.insert(out.end(), {r.x, r.y, r.z, r.nx, r.ny, r.nz, r.tu, r.tv, u, v});
    }
    return out;
  };
  EXPECT_EQ(all(*a), (std::vector<float>{9, 8, 7, 6, 5, 4, 3, 2, 0.5f,  0.25f,  //
                                         4, 5, 6, 0, 0, 0, 0, 0, 0.75f, 1,      //
                                         7, 8, 9, 0, 0, 0, 0, 0, 0,     0.5f}));
  EXPECT_EQ(all(*b), (std::vector<float>{10, 20, 30, 0, 0, 0, 0, 0, 1, 1,  //
                                         40, 50, 60, 0, 0, 0, 0, 0, 0, 0}));
  map.UnloadObject();
  EXPECT_EQ(a->VertexCount(), 0) << "an unloaded face is cleared";
  // Clearing leaves no vertex 0, so the read throws instead of returning data from the shared
  // array.
  EXPECT_THROW(a->Vertex(0), platform::RuntimeError);
}

TEST_F(World, AFaceKeptAfterItsWorldIsGoneStillReads) {
  std::shared_ptr<world::gFace> kept;
  {
    gMap map(ctx);
    kept = map.CreateFace();
    FillFace(*kept, 4);
    // Adds many more vertices after the kept face's three, so the face must still find its own
    // after the shared storage has grown, and then after the map is gone.
    for (int i = 0; i < 10000; ++i) map.CreateFace()->AddVertex(1, 1, 1, 1, 1);
  }
  ASSERT_EQ(kept->VertexCount(), 3);
  EXPECT_EQ(kept->Vertex(2).z, 4);
  EXPECT_NE(kept->Texture->FileName().find("wall.bmp"), std::string::npos);
}

}  // namespace

namespace {

// The map mesh reads the world's face vertices where they are: a loaded world holds them once.
// Changing a drawn face changes the face, not the polygon drawn from it, until it is drawn
// again; an unloaded world's vertices are not kept by its mesh.
TEST_F(World, MapMeshReadsTheFacesVerticesInPlaceAndDrawnPolygonsStayAsDrawn) {
  gMap map(ctx);
  std::vector<std::shared_ptr<world::gFace>> faces;
  for (int i = 0; i < 3; ++i) {
    faces.push_back(map.CreateFace());
    FillFace(*faces.back(), 10.0f + static_cast<float>(i));
  }
  map.LoadObject();
  // Held by reference so that the last check, made after the unload, reads the mesh's present
  // state and not a copy from this point.
  const auto& flat = map.MapMeshBuilder()->Flat();
  EXPECT_EQ(map.MapMeshBuilder()->GetFaceCount(), 3);
  EXPECT_TRUE(flat.points.empty()) << "no copy of the faces' vertices";
  ASSERT_TRUE(flat.sharedPoints);

  world::VertexRecord moved{4, 5, 6, 0, 0, 0, 0, 0};
  // The two readers now differ: Vertex gives the face's new record at once, while GetVertex on a
  // drawn face gives the polygon as drawn, still at z = 10 + 1 = 11. A change reaches the picture
  // only after TerminateDraw and InitializeDraw, in that order.
  faces[1]->SetVertex(2, moved);
  EXPECT_EQ(faces[1]->Vertex(2).x, 4);
  Vector p;
  faces[1]->GetVertex(2, p);
  EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), (std::vector<float>{1, 1, 11}))
      << "the drawn polygon is as it was drawn";
  faces[0]->GetVertex(2, p);
  EXPECT_EQ(p.z, 10) << "its neighbours too";
  faces[1]->TerminateDraw();
  faces[1]->InitializeDraw();
  faces[1]->GetVertex(2, p);
  EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), (std::vector<float>{4, 5, 6}));

  map.UnloadObject();
  EXPECT_EQ(map.MapMeshBuilder()->GetFaceCount(), 0);
  EXPECT_FALSE(flat.sharedPoints) << "the mesh lets the unloaded world's vertices go";
}

}  // namespace
