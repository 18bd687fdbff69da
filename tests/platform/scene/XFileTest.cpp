// .x files: the file's own values come back from the mesh reader, hostile files harm nothing, and
// what we save reads back the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/scene/Face.h"
#include "platform/scene/Material.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Texture.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/FifoUnblocker.h"
#include "support/TempDir.h"
#include "support/Textures.h"

// Assimp 5.2 leaks its half-built scene when a truncated .x file makes it give up.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

namespace {

// googletest builds a new fixture object for each test, so temp_ is constructed again for each and
// outlives the test body that writes into it.
class XFiles : public ::testing::Test {
 protected:
  // The fixture world's sign: two faces, one textured, one grey.
  static std::string SignFile() { return QM_SIGN_X; }
  std::string TempDir() const { return temp_.Str(); }

 private:
  support::TempDir temp_{"qm_xfile"};
};

TEST_F(XFiles, LoadGivesTheFilesOwnPositionsWindingCoordinatesAndMaterials) {
  auto mesh = scene::MeshBuilder::Create();
  std::vector<std::string> asked;
  // The lookup runs while the mesh loads. asked records calls, not distinct names, so the count of
  // two below fails on a skipped lookup as well as on a repeated one.
  mesh->Load(SignFile(), [&](const std::string& name) {
    asked.push_back(name);
    return support::NamedTexture(name);
  });
  ASSERT_EQ(mesh->GetFaceCount(), 2);
  const auto& f = *mesh->GetFace(0);
  ASSERT_EQ(f.GetVertexCount(), 4);
  // As written: (-2,0,0) (-2,2,0) (0,2,0) (0,0,0) with (u,v) (0,1) (0,0) (1,0) (1,1).
  const scene::Vector pos[] = {{-2, 0, 0}, {-2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  // v must come through as written: a reader that turned it over, v to 1 - v, would give the first
  // corner (0,0) instead of (0,1).
  const float uv[][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.GetVertex(i), pos[i]) << i;
    // -1 is none of the expected coordinates, so an output left unwritten fails the comparison.
    float u = -1, v = -1;
    f.GetTextureCoordinates(i, u, v);
    EXPECT_FLOAT_EQ(u, uv[i][0]) << i;
    EXPECT_FLOAT_EQ(v, uv[i][1]) << i;
    EXPECT_EQ(f.GetVertexNormal(i), (scene::Vector{0, 0, -1})) << i;
  }
  // The stored normals above would pass even with the corners reversed; this one comes from the
  // corner order. The first two edges are (0,2,0) and (2,0,0), their cross product is (0,0,-4),
  // hence z = -1; the reverse order gives +1.
  EXPECT_NEAR(f.GetNormal().z, -1, 1e-6) << "the winding is the file's";
  EXPECT_EQ(f.GetTexture()->GetName(), "{FENCE.BMP");
  EXPECT_EQ(mesh->GetFace(1)->GetColor(), scene::CreateColorRGB(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(XFiles, MissingOrBrokenFilesRaise) {
  auto mesh = scene::MeshBuilder::Create();
  try {
    mesh->Load(TempDir() + "/none.x");
    // FAIL returns from the test and throws nothing, so the catch below can't swallow it.
    FAIL();
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrFileNotFound);
  }
  std::string dir = TempDir();
  // The stream is a temporary: it is flushed and closed at the end of this statement, before Load
  // opens the file. The text promises three vertices and stops within the first.
  std::ofstream(dir + "/bad.x") << "xof 0303txt 0032\nMesh {\n 3;\n 1;2;";
  try {
    mesh->Load(dir + "/bad.x");
    FAIL();
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrInvalidCall);
  }
  // The same mesh went through both failed loads, so neither may leave a partial face behind.
  EXPECT_EQ(mesh->GetFaceCount(), 0);
}

// Files that crash the parser, overflow its stack or make it grow without end: each costs only
// the reader process and comes back as the error for an unreadable mesh file, naming the file;
// the game goes on and reads a good file right after.
TEST_F(XFiles, HostileFilesAreRefusedWithoutHarmingTheGame) {
  const std::string dir = TempDir();
  // Each of the 100000 frames is closed again, so the braces balance and only the depth, in about
  // 1.2 MB of text, strains the parser.
  std::string nested = "xof 0303txt 0032\n";
  for (int i = 0; i < 100000; ++i) nested += "Frame f {\n";
  for (int i = 0; i < 100000; ++i) nested += "}\n";
  struct Case {
    const char* name;
    std::string text;
  };
  // The first case has three vertices but gives a bone weight to vertex 2000000000; the third
  // declares two billion vertices and lists three. In both, a count or index in the text goes far
  // beyond the data that follows.
  const Case cases[] = {
      {"weights_past_the_end.x",
       "xof 0303txt 0032\nMesh m {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n "
       "3;0,1,2;;\n"
       " SkinWeights {\n  \"bone\";\n  2;\n  0,\n  2000000000;\n  1.000000,\n  1.000000;\n"
       "  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n}\n"},
      {"nested_frames.x", nested},
      {"two_billion_vertices.x",
       "xof 0303txt 0032\nMesh m {\n 2000000000;\n 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 3;0,1,2;;\n}\n" +
           std::string(340, ' ')},
      {"not_a_mesh.x", "xof 0303txt 0032\nMesh {\n 3;\n 1;2;"},
      {"empty.x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.text;
    auto mesh = scene::MeshBuilder::Create();
    try {
      mesh->Load(path);
      // Unlike FAIL, this lets the remaining cases run.
      ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.number, platform::kErrInvalidCall);
      // rfind with position 0 matches only at the start, so the description may go on after the
      // path.
      EXPECT_EQ(e.description.rfind("Not a mesh file: " + path, 0), 0u) << e.description;
    }
    EXPECT_EQ(mesh->GetFaceCount(), 0);
  }
  auto good = scene::MeshBuilder::Create();
  good->Load(SignFile());
  EXPECT_EQ(good->GetFaceCount(), 2);
}

TEST_F(XFiles, MeshFilesThatAreNotPlainFilesAreRefused) {
  const std::string dir = TempDir();
  const std::string fifo = dir + "/fifo.x";
  // Opening a FIFO for reading normally blocks until a writer opens it, so the loader has to find
  // out what kind of file it has without waiting.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // /dev/zero never reaches an end, so reading it whole would not finish. The link's target
  // decides the refusal, while the message names the link.
  std::filesystem::create_symlink("/dev/zero", dir + "/zero.x");
  // Should the open block after all, a writer ends the wait so the test reports instead of hanging.
  support::FifoUnblocker unblock(fifo);
  for (const std::string& path : {fifo, dir + "/zero.x"}) {
    SCOPED_TRACE(path);
    try {
      scene::MeshBuilder::Create()->Load(path);
      ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.number, platform::kErrPathAccess);
      EXPECT_EQ(e.description, "Not a regular file: " + path);
    }
  }
}

TEST_F(XFiles, SaveThenLoadKeepsEveryValue) {
  auto original = scene::MeshBuilder::Create();
  auto material = scene::Material::Create();
  // The three channels of each colour differ, so a swapped channel shows up after loading.
  material->SetPower(5);
  material->SetSpecular(0.25f, 0.5f, 0.75f);
  material->SetEmissive(0.1f, 0.2f, 0.3f);
  struct MeshCase {
    std::vector<scene::Vector> pos;
    std::vector<std::pair<float, float>> uv;
    scene::Color color;
    const char* texture;
    bool withNormals;
  };
  // The cases cover texture with colour, normals with material, and colour alone. The coordinate
  // (2,-1) lies outside 0 to 1 and must be neither clamped nor wrapped.
  const MeshCase cases[] = {
      {{{0, 0, 5}, {0, 1.5f, 5}, {1, 1, 5}}, {{0, 1}, {0, 0}, {1, 0}}, 0xFFFF8000u, "a.bmp", false},
      {{{-3, 0.125f, -7}, {-3, 2, -7}, {4, 2, -6}, {4, 0, -6.5f}},
       {{0.1f, 0.9f}, {0.2f, 0.3f}, {0.4f, 0.5f}, {2, -1}},
       0xFFFFFFFFu,
       "{b.bmp",
       true},
      {{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, {{0, 0}, {0, 0}, {0, 0}}, 0xFF102030u, nullptr, false},
  };
  for (const MeshCase& s : cases) {
    auto f = scene::Face::Create();
    for (size_t i = 0; i < s.pos.size(); ++i) {
      if (s.withNormals) {
        // y runs 0, 0.25, 0.5, 0.75 over the corners, so each has its own normal and a mix-up
        // between corners is noticed.
        f->AddVertexAndNormal(s.pos[i].x, s.pos[i].y, s.pos[i].z, 0, static_cast<float>(i) / 4, -1);
      } else {
        f->AddVertex(s.pos[i].x, s.pos[i].y, s.pos[i].z);
      }
      f->SetTextureCoordinates(static_cast<int>(i), s.uv[i].first, s.uv[i].second);
    }
    f->SetColor(s.color);
    if (s.texture) f->SetTexture(support::NamedTexture(s.texture));
    if (s.withNormals) f->SetMaterial(material);
    original->AddFace(f);
  }
  std::string path = TempDir() + "/round.x";
  original->Save(path);
  auto back = scene::MeshBuilder::Create();
  back->Load(path, [](const std::string& name) { return support::NamedTexture(name); });
  // This must stop the test: the loop takes its indices from the original, and GetFace raises an
  // error past the last face.
  ASSERT_EQ(back->GetFaceCount(), original->GetFaceCount());
  for (int fi = 0; fi < original->GetFaceCount(); ++fi) {
    const auto& a = *original->GetFace(fi);
    const auto& b = *back->GetFace(fi);
    ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount()) << fi;
    for (int i = 0; i < a.GetVertexCount(); ++i) {
      // Exact comparison: values such as 0.1f have no short binary form, so the saved text needs
      // enough digits, nine significant ones at most, to give back the same float.
      EXPECT_EQ(a.GetVertex(i), b.GetVertex(i)) << fi << "/" << i;
      // A corner without a normal of its own answers with the face's normal, so for the first and
      // third faces this compares the winding.
      scene::Vector na = a.GetVertexNormal(i), nb = b.GetVertexNormal(i);
      EXPECT_NEAR(na.x, nb.x, 1e-6);
      EXPECT_NEAR(na.y, nb.y, 1e-6);
      EXPECT_NEAR(na.z, nb.z, 1e-6) << "normals keep their sign";
      float ua, va, ub, vb;
      a.GetTextureCoordinates(i, ua, va);
      b.GetTextureCoordinates(i, ub, vb);
      EXPECT_EQ(ua, ub);
      EXPECT_EQ(va, vb);
    }
    EXPECT_EQ(a.GetColor(), b.GetColor()) << fi;
    // The third face has no texture, so the pointer is tested before its name is read.
    EXPECT_EQ(a.GetTexture() ? a.GetTexture()->GetName() : "",
              b.GetTexture() ? b.GetTexture()->GetName() : "");
  }
  // Only the second face was given the material, so index 1 also relies on the file keeping the
  // face order.
  const auto& m = back->GetFace(1)->GetMaterial();
  ASSERT_TRUE(m);
  EXPECT_FLOAT_EQ(m->GetPower(), 5);
  EXPECT_EQ(m->GetSpecular(), (scene::Vector{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(m->GetEmissive(), (scene::Vector{0.1f, 0.2f, 0.3f}));
}

}  // namespace
