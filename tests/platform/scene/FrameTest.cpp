// Frames: transforms relative to other frames, rotations, upright orientation, ordering.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/ExpectError.h"

using scene::Combine;
using scene::Frame;
using scene::Vector;

using support::ErrorNumber;

namespace {

constexpr float kHalfPi = 1.5707963f;

void ExpectNear(Vector a, Vector b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// root -> a (at (10,0,0), turned 90 degrees right about y) -> b (at (0,0,5) in a)
struct Nested {
  std::shared_ptr<Frame> root = Frame::Create();
  std::shared_ptr<Frame> a = Frame::Create(root);
  std::shared_ptr<Frame> b = Frame::Create(a);
  Nested() {
    a->SetPosition(nullptr, 10, 0, 0);
    a->AddRotation(Combine::Before, 0, 1, 0, kHalfPi);
    b->SetPosition(nullptr, 0, 0, 5);
  }
};

}  // namespace

TEST(Frame, PositionsThroughNestedFrames) {
  Nested n;
  // a's forward is world +x after turning right, so b lies 5 ahead of a along x.
  ExpectNear(n.b->GetPosition(n.root.get()), {15, 0, 0});
  ExpectNear(n.b->GetPosition(nullptr), {0, 0, 5});
  ExpectNear(n.b->GetPosition(n.a.get()), {0, 0, 5});
  ExpectNear(n.b->GetPosition(n.b.get()), {0, 0, 0});
  // Relative to a sibling of a at (0, 0, 10).
  auto c = Frame::Create(n.root);
  c->SetPosition(nullptr, 0, 0, 10);
  ExpectNear(n.b->GetPosition(c.get()), {15, 0, -10});

  // Setting in world coordinates lands there and reads back in a's axes.
  n.b->SetPosition(n.root.get(), 10, 3, -2);
  ExpectNear(n.b->GetPosition(n.root.get()), {10, 3, -2});
  ExpectNear(n.b->GetPosition(nullptr), {2, 3, 0});
  // Relative to itself: a step along its own forward, which is world +x.
  n.b->SetPosition(n.b.get(), 0, 0, 4);
  ExpectNear(n.b->GetPosition(n.root.get()), {14, 3, -2});
}

TEST(Frame, OrientationThroughNestedFrames) {
  Nested n;
  Vector dir, up;
  n.b->GetOrientation(n.root.get(), dir, up);
  ExpectNear(dir, {1, 0, 0});
  ExpectNear(up, {0, 1, 0});

  // Look along world -z with world +x as up; relative to a (turned right) that is along +x.
  n.b->SetOrientation(n.root.get(), {0, 0, -3}, {2, 0, 0});
  n.b->GetOrientation(n.root.get(), dir, up);
  ExpectNear(dir, {0, 0, -1});
  ExpectNear(up, {1, 0, 0});
  n.b->GetOrientation(nullptr, dir, up);
  ExpectNear(dir, {1, 0, 0});
  ExpectNear(up, {0, 0, 1});
  // The position is not touched by an orientation change.
  ExpectNear(n.b->GetPosition(n.root.get()), {15, 0, 0});
}

TEST(Frame, CombineBeforeTurnsAboutOwnAxesAfterAboutParentAxes) {
  struct Case {
    Combine combine;
    Vector forward, up, position;
  };
  // Start: at (0,0,10), turned 90 degrees right (forward +x); then pitch 90 degrees about x.
  const Case cases[] = {
      // Own x axis is world -z: the nose goes down, the position stays.
      {Combine::Before, {0, -1, 0}, {1, 0, 0}, {0, 0, 10}},
      // Parent's x axis: forward (along x) is unchanged, up tips to +z, the position swings.
      {Combine::After, {1, 0, 0}, {0, 0, 1}, {0, -10, 0}},
  };
  for (const Case& c : cases) {
    auto root = Frame::Create();
    auto f = Frame::Create(root);
    f->SetPosition(nullptr, 0, 0, 10);
    f->AddRotation(Combine::Before, 0, 1, 0, kHalfPi);
    f->AddRotation(c.combine, 0.00001f, 0, 0, kHalfPi);  // only the direction of the axis counts
    Vector dir, up;
    f->GetOrientation(nullptr, dir, up);
    SCOPED_TRACE(static_cast<int>(c.combine));
    ExpectNear(dir, c.forward);
    ExpectNear(up, c.up);
    ExpectNear(f->GetPosition(nullptr), c.position);
  }
}

TEST(Frame, RotationWithZeroAxisOrAngleChangesNothing) {
  auto f = Frame::Create();
  f->AddRotation(Combine::Before, 0, 1, 0, 0.3f);
  const glm::mat4 before = f->GetLocalMatrix();
  f->AddRotation(Combine::Before, 0, 0, 0, 0.5f);
  f->AddRotation(Combine::After, 0, 1, 0, 0);
  EXPECT_EQ(f->GetLocalMatrix(), before);
}

TEST(Frame, UprightCorrectionGivesExactlyUp) {
  auto root = Frame::Create();
  auto parent = Frame::Create(root);
  parent->AddRotation(Combine::Before, 1, 0.3f, 0.2f, 0.4f);  // a tilted parent must not matter
  auto body = Frame::Create(parent);
  for (int step = 0; step < 50; ++step) {
    body->AddRotation(Combine::Before, 0, 0.00001f, 0, 0.37f);
    body->AddRotation(Combine::Before, 0, 0, -0.00001f, 0.05f);
    body->AddRotation(Combine::Before, 0.00001f, 0, 0, 0.02f);
    Vector dir, up;
    body->GetOrientation(nullptr, dir, up);
    body->SetOrientation(nullptr, dir, {0, 1, 0});
    Vector dir2, up2;
    body->GetOrientation(nullptr, dir2, up2);
    ASSERT_EQ(up2, (Vector{0, 1, 0})) << "step " << step;
    // The heading is kept: the forward only loses its vertical part.
    const float h = std::hypot(dir.x, dir.z);
    ExpectNear(dir2, {dir.x / h, 0, dir.z / h});
  }
}

TEST(Frame, OrientationRejectsParallelOrZeroVectors) {
  auto f = Frame::Create();
  EXPECT_EQ(ErrorNumber([&] { f->SetOrientation(nullptr, {0, 2, 0}, {0, 1, 0}); }), 5);
  EXPECT_EQ(ErrorNumber([&] { f->SetOrientation(nullptr, {0, 0, 0}, {0, 1, 0}); }), 5);
  EXPECT_EQ(ErrorNumber([&] { f->SetOrientation(nullptr, {0, 0, 1}, {0, 0, 0}); }), 5);
}

TEST(Frame, GetRotationGivesAxisAndAngle) {
  struct Case {
    Vector axis;
    float angle;
    Vector wantAxis;
    float wantAngle;
  };
  const Case cases[] = {
      {{1, 2, 2}, 0.7f, {1 / 3.f, 2 / 3.f, 2 / 3.f}, 0.7f},
      {{0, 1, 0}, -0.5f, {0, -1, 0}, 0.5f},  // the angle comes back positive, the axis flips
      {{0, 0, 5}, 3.0f, {0, 0, 1}, 3.0f},
  };
  for (const Case& c : cases) {
    auto f = Frame::Create();
    f->AddScale(Combine::Before, 2, 2, 2);  // scale is not rotation
    f->AddRotation(Combine::Before, c.axis.x, c.axis.y, c.axis.z, c.angle);
    Vector axis;
    float angle = -1;
    f->GetRotation(nullptr, axis, angle);
    ExpectNear(axis, c.wantAxis);
    EXPECT_NEAR(angle, c.wantAngle, 1e-4f);
  }
  // Relative to a reference the rotations compose; none at all reads as angle 0 about z.
  Nested n;
  n.b->AddRotation(Combine::Before, 0, 1, 0, 0.25f);
  Vector axis;
  float angle;
  n.b->GetRotation(n.root.get(), axis, angle);
  ExpectNear(axis, {0, 1, 0});
  EXPECT_NEAR(angle, kHalfPi + 0.25f, 1e-4f);
  n.a->GetRotation(n.a.get(), axis, angle);
  EXPECT_EQ(angle, 0);
  ExpectNear(axis, {0, 0, 1});
}

TEST(Frame, ScaleBeforeScalesChildrenInOwnAxes) {
  auto root = Frame::Create();
  auto f = Frame::Create(root);
  f->SetPosition(nullptr, 1, 0, 0);
  f->AddRotation(Combine::Before, 0, 1, 0, kHalfPi);
  f->AddScale(Combine::Before, 1, 1, 3);
  auto child = Frame::Create(f);
  child->SetPosition(nullptr, 0, 0, 2);
  ExpectNear(child->GetPosition(root.get()), {7, 0, 0});
  ExpectNear(f->GetPosition(nullptr), {1, 0, 0});
}

TEST(Frame, ChildrenAndVisualsKeepInsertionOrder) {
  auto root = Frame::Create();
  auto c1 = Frame::Create(root), c2 = Frame::Create(root), c3 = Frame::Create(root);
  ASSERT_EQ(root->GetChildCount(), 3);
  EXPECT_EQ(root->GetChild(0), c1);
  EXPECT_EQ(root->GetChild(2), c3);

  c2->SetPosition(nullptr, 4, 5, 6);
  root->DeleteChild(c2);
  ASSERT_EQ(root->GetChildCount(), 2);
  EXPECT_EQ(root->GetChild(0), c1);
  EXPECT_EQ(root->GetChild(1), c3);
  EXPECT_EQ(c2->GetParent(), nullptr);
  ExpectNear(c2->GetPosition(nullptr), {4, 5, 6});
  root->DeleteChild(c2);  // no longer a child: nothing happens
  EXPECT_EQ(root->GetChildCount(), 2);
  EXPECT_EQ(ErrorNumber([&] { root->GetChild(2); }), 9);

  auto m1 = scene::MeshBuilder::Create(), m2 = scene::MeshBuilder::Create(),
       m3 = scene::MeshBuilder::Create();
  m1->SetName("a.x");
  m2->SetName("b.bmp");
  m3->SetName("c.x");
  for (auto& m : {m1, m2, m3, m2}) root->AddVisual(m);
  ASSERT_EQ(root->GetVisualCount(), 3);
  EXPECT_EQ(root->GetVisual(1)->GetName(), "b.bmp");
  root->DeleteVisual(m1);
  ASSERT_EQ(root->GetVisualCount(), 2);
  EXPECT_EQ(root->GetVisual(0), m2);
  EXPECT_EQ(root->GetVisual(1), m3);
  EXPECT_EQ(ErrorNumber([&] { root->GetVisual(-1); }), 9);
}

TEST(Frame, ParentOwnsChildrenAndReparentingKeepsLocalTransform) {
  std::weak_ptr<Frame> grandchild;
  auto other = Frame::Create();
  other->SetPosition(nullptr, 100, 0, 0);
  {
    auto root = Frame::Create();
    auto child = Frame::Create(root);
    grandchild = Frame::Create(child);
    EXPECT_EQ(grandchild.lock()->GetScene(), root);
    EXPECT_TRUE(grandchild.lock()->IsUnder(root.get()));
    EXPECT_EQ(ErrorNumber([&] { grandchild.lock()->AddChild(root); }), 5);
    child->SetPosition(nullptr, 1, 2, 3);
    other->AddChild(child);
    EXPECT_EQ(root->GetChildCount(), 0);
    ExpectNear(child->GetPosition(other.get()), {1, 2, 3});
    ExpectNear(child->GetPosition(nullptr), {1, 2, 3});
  }
  ASSERT_FALSE(grandchild.expired());  // now under `other`
  other.reset();
  EXPECT_TRUE(grandchild.expired());
}

TEST(Frame, LightsAndSceneSettings) {
  auto root = Frame::Create();
  auto map = Frame::Create(root);
  auto l1 = scene::Light::Create(scene::LightType::Point, 1, 0.5f, 0);
  auto l2 = scene::Light::Create(scene::LightType::Ambient, 0.2f, 0.2f, 0.2f);
  map->AddLight(l1);
  map->AddLight(l2);
  map->AddLight(l1);
  ASSERT_EQ(map->GetLightCount(), 2);
  EXPECT_EQ(map->GetLight(0), l1);
  map->DeleteLight(l1);
  EXPECT_EQ(map->GetLight(0), l2);

  EXPECT_FALSE(l1->IsRestricted());
  l1->SetEnableFrame(map);
  EXPECT_TRUE(l1->IsRestricted());
  EXPECT_EQ(l1->GetEnableFrame(), map);
  l1->SetEnableFrame(nullptr);
  EXPECT_FALSE(l1->IsRestricted());

  root->SetSceneFogColor(scene::CreateColorRGB(1, 0.5f, 0));
  EXPECT_EQ(root->GetSceneFogColor(), 0xFFFF8000u);
  root->SetSceneFogParams(1, 3000, 0);
  float s, e, d;
  root->GetSceneFogParams(s, e, d);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 3000);
  EXPECT_EQ(d, 0);
}
