// The map reader: header kinds, block depth, face and light lines, numbers, errors, continuation.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "WorldFixture.h"
#include "platform/scene/Frame.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/FifoUnblocker.h"
#include "world/gBrush.h"
#include "world/gFace.h"
#include "world/gLight.h"
#include "world/gMap.h"
#include "world/gMesh.h"
#include "world/gTexture.h"
#include "world/modMeshFile.h"

using world::gMap;

namespace {

// Feeds map text to the reader, from memory or from files in a temporary folder, and checks the
// gMap, the world settings and the console lines that come out. Two tables drive the parameterised
// tests: one compares a tally of what was created, the other the error a bad line raises. The
// number and line splitting functions are also tested alone, and a later test holds the reader to
// the same answers. Chains of continuation files come next, and the shipped city is read last as a
// real example.
struct Counts {
  size_t lights, brushes, worldFaces, brushFaces, meshes;
  bool operator==(const Counts&) const = default;
};

// Faces inside brushes are summed over all brushes and kept apart from the world's own, so a face
// that lands in the wrong place shows up in two of the numbers.
Counts CountsOf(const gMap& map) {
  size_t brushFaces = 0;
  for (const auto& b : map.Brushes()) brushFaces += b->Faces.size();
  return {map.Lights().size(), map.Brushes().size(), map.Faces().size(), brushFaces,
          map.Meshes().size()};
}

// gtest finds this through the argument's namespace and uses it to print a tally in a failure
// message; without it the struct would show as raw bytes.
void PrintTo(const Counts& c, std::ostream* os) {
  *os << "lights " << c.lights << ", brushes " << c.brushes << ", world faces " << c.worldFaces
      << ", brush faces " << c.brushFaces << ", meshes " << c.meshes;
}

// One map text and the tally it must give. The name becomes part of the gtest name, so it has to
// be unique and made of letters, digits or underscores.
struct StructureCase {
  const char* name;
  std::vector<std::string> lines;
  Counts expected;
};

// The smallest face block: the texture line makes the face and the vertex goes into it. It must
// stay above the case table, since objects at namespace scope are initialised in the order they
// are written and the table copies this one while it is being built.
const std::vector<std::string> kFace = {"face", "{", "texture wall", "vertex 0 0 0 0 0", "}"};

// Strings the parts together in order, so a case can set whole blocks such as kFace between single
// lines.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class MapStructure : public WorldFixture, public ::testing::WithParamInterface<StructureCase> {};

TEST_P(MapStructure, CreatesWhatTheHeadersAndBlocksSay) {
  gMap map(ctx);
  Parse(map, GetParam().lines);
  EXPECT_EQ(CountsOf(map), GetParam().expected);
}

// The expected numbers follow the order of Counts: lights, brushes, world faces, brush faces,
// meshes. A header sets the kind for each block after it until another header changes it, so one
// `light` with two blocks gives two lights. A `mapbrush` puts its faces straight into the world
// and makes no brush, while a `brush` makes one and keeps its faces.
const StructureCase kStructureCases[] = {
    {"LongUpper", {"LIGHT", "{", "}"}, {1, 0, 0, 0, 0}},
    {"LongMixed", {"Light", "{", "}"}, {1, 0, 0, 0, 0}},
    {"Short", {"l", "{", "}"}, {1, 0, 0, 0, 0}},
    {"TwoBlocksAfterOneHeader", {"light", "{", "}", "{", "}"}, {2, 0, 0, 0, 0}},
    {"UnknownLineKeepsTheKind", {"light", "junk here", "{", "}"}, {1, 0, 0, 0, 0}},
    {"CameraBlock", {"camera", "{", "origin 1 2 3", "}"}, {0, 0, 0, 0, 0}},
    {"ShortCameraAfterLight", {"light", "{", "}", "c", "{", "}"}, {1, 0, 0, 0, 0}},
    {"BlockBeforeAnyHeader", {"{", "type point", "}"}, {0, 0, 0, 0, 0}},
    {"MapBrushWithOriginMakesNoBrush",
     Join({{"mapbrush", "{", "origin 1 2 3"}, kFace, {"}"}}),
     {0, 0, 1, 0, 0}},
    {"ShortMapBrush", Join({{"M", "{"}, kFace, {"}"}}), {0, 0, 1, 0, 0}},
    {"BrushFacesStayInTheBrush", Join({{"brush", "{"}, kFace, kFace, {"}"}}), {0, 1, 0, 2, 0}},
    {"ShortBrush", Join({{"B", "{"}, kFace, {"}"}}), {0, 1, 0, 1, 0}},
    {"NestedBrushBlockIsSkipped",
     Join({{"brush", "{", "b"}, {"{"}, kFace, {"}", "}"}}),
     {0, 1, 0, 0, 0}},
    {"MapBrushBrushLineKeepsFaceKind",
     {"m", "{", "face", "brush", "{", "t wall", "v 0 0 0 0 0", "}", "}"},
     {0, 0, 1, 0, 0}},
    {"MapBrushSubBlockWithoutFaceLine",
     {"m", "{", "brush", "{", "t wall", "}", "}"},
     {0, 0, 0, 0, 0}},
    {"Meshes",
     {"mesh", "{", "}", "x", "{", "}", "MAPMESH", "{", "}", "mx", "{", "}"},
     {0, 0, 0, 0, 4}},
    {"WorldBlockCreatesNothing", {"w", "{", "fd 10", "}"}, {0, 0, 0, 0, 0}},
    {"LfLineEndsReadLikeCrLf", {"light\n{\n}\nlight\n{\n}"}, {2, 0, 0, 0, 0}},
    {"MixedLineEnds",
     {"light\n{\r\n}\nm\n{", "face\n{\ntexture wall\nvertex 0 0 0 0 0\n}\n}"},
     {1, 0, 1, 0, 0}},
    {"LoneCrIsNoBreak", {"light\r{\r}\rlight", "{", "}"}, {0, 0, 0, 0, 0}},
    {"OnlyOneCrBelongsToTheBreak", {"light\r", "{", "}"}, {0, 0, 0, 0, 0}},
    {"ExtraCloseBraceHidesLaterBlocks", {"}", "light", "{", "}"}, {0, 0, 0, 0, 0}},
    {"MissingCloseBraceLeavesLastBlockUnread", {"light", "{", "}", "{", "type 1"}, {1, 0, 0, 0, 0}},
    // Never read, so its bad number is no error and its face is never made.
    {"UnclosedBlockWithABadNumberIsNotRead",
     {"l", "{", "}", "m", "{", "face", "{", "t wall", "v 1 x 2 3 4", "}"},
     {1, 0, 0, 0, 0}},
    {"UnclosedBlockAfterNestedClosedOnes",
     Join({{"m", "{"}, kFace, {"}", "b", "{"}, kFace, {"{", "}"}}),
     {0, 0, 1, 0, 0}},
    {"BraceNotFirstTokenIsNoBrace", {"light", "x {", "}"}, {0, 0, 0, 0, 0}},
    {"TextAfterBraceIgnored", {"light", "{ comment", "} more", "{", "}"}, {2, 0, 0, 0, 0}},
    {"IndentedWithSpacesStillReads", {"   light  ", "  {", "}   "}, {1, 0, 0, 0, 0}},
    {"EmptyLinesSkipped", {"light", "", "{", "", "}"}, {1, 0, 0, 0, 0}},
    // A brace followed by a tab or a lone CR is no lone brace: the block stays open to the end, so
    // none of it is read.
    {"BraceWithTabClosesNothing", {"light", "{", "}\t", "light", "{", "}"}, {0, 0, 0, 0, 0}},
    {"BraceWithLoneCrClosesNothing", {"light", "{", "}\r", "light", "{", "}"}, {0, 0, 0, 0, 0}},
    {"BracesInTextureNamesOpenNothing",
     {"m", "{", "face", "{", "t {fence", " {fence", "v 0 0 0 0 0", "}", "}"},
     {0, 0, 1, 0, 0}},
    {"IndentedLastBraceOpensAnUnreadBlock",
     {"light", "{", "}", "light", "   {   ", "type 1"},
     {1, 0, 0, 0, 0}},
};

// Names each test after its case, so a failure shows Short or Meshes in place of an index.
INSTANTIATE_TEST_SUITE_P(Reader, MapStructure, ::testing::ValuesIn(kStructureCases),
                         [](const auto& info) { return std::string(info.param.name); });

class MapReader : public WorldFixture {};

// The text goes to the parser as it stands, so that it ends right at the brace. The light closed
// before it still counts; the block opened by the last brace makes nothing.
TEST_F(MapReader, ABraceEndingTheTextWithoutABreakOpensAnUnreadBlock) {
  gMap map(ctx);
  modMeshFile::ParseMapText(map, "light\r\n{\r\n}\r\nlight\r\n{", "test.px", view);
  EXPECT_EQ(CountsOf(map), (Counts{1, 0, 0, 0, 0}));
}

// The inner braces in the first block neither end it nor hide anything: the origin between them
// and the range after them both reach the same light. Keywords match in upper, lower or mixed case
// and in their one-letter forms.
TEST_F(MapReader, LightLinesInLongAndShortFormsAndBracesInsideAreIgnored) {
  gMap map(ctx);
  Parse(map,
        {"light", "{", "TYPE spot", "Color 0.5 1 0.25", "{", "o 1 -2 3.5", "}", "r 40", "}", "l",
         "{", "t Bulb", "\ttype point", "c 1 1 1", "color 0 0 0", "origin 7 8 9", "range 3", "}"});
  ASSERT_EQ(map.Lights().size(), 2u);
  const auto& a = *map.Lights()[0];
  EXPECT_EQ(a.LightType, "spot");
  EXPECT_FLOAT_EQ(a.Red, 0.5f);
  EXPECT_FLOAT_EQ(a.Green, 1.0f);
  EXPECT_FLOAT_EQ(a.Blue, 0.25f);
  EXPECT_FLOAT_EQ(a.X, 1.0f);
  EXPECT_FLOAT_EQ(a.Y, -2.0f);
  EXPECT_FLOAT_EQ(a.z, 3.5f);
  EXPECT_FLOAT_EQ(a.Range, 40.0f);
  const auto& b = *map.Lights()[1];
  EXPECT_EQ(b.LightType, "Bulb")
      << "arguments keep their case; the tab-indented line matches nothing";
  EXPECT_FLOAT_EQ(b.Red, 0.0f) << "a later line overrides an earlier one";
  EXPECT_EQ((std::vector<float>{b.X, b.Y, b.z, b.Range}), (std::vector<float>{7, 8, 9, 3}));
}

TEST_F(MapReader, BrushOriginPlacesTheBrushRelativeToTheWorldFrame) {
  gMap map(ctx);
  Parse(map, {"brush", "{", "o 100 -5 7", "face", "{", "t wall", "v 0 0 0 0 0", "v 0 1 0 0 1",
              "v 1 1 0 1 1", "}", "}"});
  ASSERT_EQ(map.Brushes().size(), 1u);
  // Brush counts from 1, whereas Brushes() is an ordinary list starting at 0.
  auto brush = map.Brush(1);
  EXPECT_FALSE(brush->MapBrush);
  ASSERT_EQ(brush->Faces.size(), 1u);
  EXPECT_FALSE(brush->Faces[0]->MapFace);
  EXPECT_EQ(brush->Faces[0]->myParent, brush.get());
  map.LoadObject();
  ASSERT_TRUE(brush->Direct3DFrame());
  // Asked for relative to the map's frame, so the expected value is just the origin line, wherever
  // the map itself stands.
  scene::Vector p = brush->Direct3DFrame()->GetPosition(map.Direct3DFrame().get());
  EXPECT_EQ(p, (scene::Vector{100, -5, 7}));
  EXPECT_EQ(brush->BrushMeshBuilder()->GetFaceCount(), 1);
  // The brush's face went to the brush's own builder, and none of it leaked into the world's.
  EXPECT_EQ(map.MapMeshBuilder()->GetFaceCount(), 0);
}

// Of the five vertices only 7 8 9 survives. The first comes before any texture, the next two
// follow {invisible, and the last follows a second {invisible. So there is one face with one
// vertex.
TEST_F(MapReader, InvisibleTextureSkipsItsVerticesUntilTheNextTexture) {
  gMap map(ctx);
  Parse(map, {"mapbrush", "{", "face", "{", "vertex 9 9 9 9 9", "texture {invisible",
              "vertex 1 2 3 4 5", "vertex 1 2 3 4 5", "texture wall", "vertex 7 8 9 0.5 0.25",
              "t {invisible", "v 1 1 1 1 1", "}", "}"});
  ASSERT_EQ(map.Faces().size(), 1u) << "a vertex before any texture and {invisible start no face";
  const auto& face = *map.Faces()[0];
  ASSERT_EQ(face.VertexCount(), 1);
  world::VertexRecord v = face.Vertex(0);
  // The vertex record carries the position alone here; normal and texture coordinates stay zero.
  // The two last numbers of the line are reached through TexCoord instead.
  EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.nx, v.ny, v.nz, v.tu, v.tv}),
            (std::vector<float>{7, 8, 9, 0, 0, 0, 0, 0}));
  float u = 0, tv = 0;
  face.TexCoord(0, u, tv);
  EXPECT_FLOAT_EQ(u, 0.5f);
  EXPECT_FLOAT_EQ(tv, 0.25f);
  EXPECT_NE(face.Texture->FileName().find("wall.bmp"), std::string::npos);
}

// Four texture lines make four faces even though only the first has a vertex. The two `odd` faces
// resolve to the same file and size but hold separate texture objects.
TEST_F(MapReader, FacesOfOneTextureShareItsPathButEachGetsItsOwnWarning) {
  gMap map(ctx);
  // "odd" is a 24 x 20 bitmap in the fixture: every face's texture object warns about it.
  Parse(map,
        {"m", "{", "face", "{", "t odd", "v 0 0 0 0 0", "t wall", "t odd", "t missing", "}", "}"});
  ASSERT_EQ(map.Faces().size(), 4u);
  const auto& first = *map.Faces()[0]->Texture;
  const auto& again = *map.Faces()[2]->Texture;
  EXPECT_NE(&first, &again) << "each face keeps a texture object of its own";
  EXPECT_NE(first.FileName().find("odd.bmp"), std::string::npos);
  EXPECT_EQ(again.FileName(), first.FileName());
  EXPECT_EQ(again.Width(), 24);
  EXPECT_EQ(again.Height(), 20);
  EXPECT_NE(map.Faces()[1]->Texture->FileName().find("wall.bmp"), std::string::npos);
  // A name with no bitmap falls back to basic2.bmp, and the console check below shows that this
  // happens without a warning.
  EXPECT_NE(map.Faces()[3]->Texture->FileName().find("basic2.bmp"), std::string::npos);
  EXPECT_EQ(console, (std::vector<std::string>{"Warning!! Invalid Texture Size: odd",
                                               "Warning!! Invalid Texture Size: odd"}));
}

// Many faces of one name, loaded: whichever texture objects they get, every face warns, only the
// first face to reach the cache holds a material, and the polygons draw as that rule says. A brush
// face of the name comes first in the text but loads after the world's faces.
TEST_F(MapReader, ManyFacesOfOneNameWarnEachAndOnlyTheFirstLoadedHasAMaterial) {
  gMap map(ctx);
  // In the world block the names run wall, odd, odd, odd, wall, odd, wall, wall, which makes faces
  // 0 to 7. The checks below rely on these positions.
  Parse(map, {"brush", "{",     "face",   "{",     "t odd",  "v 0 0 0 0 0", "}",     "}",
              "m",     "{",     "face",   "{",     "t wall", "v 0 0 0 0 0", "t odd", "v 0 0 0 0 0",
              "t odd", "t odd", "t wall", "t odd", "t wall", "t wall",      "}",     "}"});
  ASSERT_EQ(map.Faces().size(), 8u);
  ASSERT_EQ(map.Brushes().size(), 1u);
  // One from the brush's face and four from world faces 1, 2, 3 and 5. All of them are there
  // before LoadObject runs, so the warnings belong to reading and not to loading.
  EXPECT_EQ(console, std::vector<std::string>(5, "Warning!! Invalid Texture Size: odd"));
  map.LoadObject();
  const auto brushFace = map.Brushes()[0]->Faces.at(0);
  // The world's faces load first: its first "wall" and first "odd" face create the cache entries.
  for (size_t i = 0; i < map.Faces().size(); ++i) {
    const auto& face = *map.Faces()[i];
    const bool creator = i == 0 || i == 1;
    SCOPED_TRACE(i);
    EXPECT_EQ(face.Texture->Direct3DMaterial != nullptr, creator);
    EXPECT_EQ(face.Texture->Surface != nullptr, creator);
    ASSERT_TRUE(face.Texture->Direct3DTexture);
    // Holds for faces without a material too: there both sides are null.
    EXPECT_EQ(face.DrawFace()->GetMaterial(), face.Texture->Direct3DMaterial);
    // Faces 1, 2, 3 and 5 are the `odd` ones and must share the texture of face 1; faces 0, 4, 6
    // and 7 share that of face 0.
    EXPECT_EQ(face.Texture->Direct3DTexture,
              map.Faces()[i == 1 || i == 2 || i == 3 || i == 5 ? 1 : 0]->Texture->Direct3DTexture);
  }
  // The brush's face was read first but loaded after the world's, so it finds the cache entry
  // already there: it shares the texture and gets no material.
  EXPECT_FALSE(brushFace->Texture->Direct3DMaterial);
  EXPECT_EQ(brushFace->Texture->Direct3DTexture, map.Faces()[1]->Texture->Direct3DTexture);
  EXPECT_EQ(brushFace->Texture->Width(), 24);
  EXPECT_EQ(map.Faces()[7]->Texture->FileName(), map.Faces()[0]->Texture->FileName());
  EXPECT_EQ(ctx.FR_Cache->GetVisualCount(), 2);
}

// The header picks the folder, Shared for `mesh` and Worlds for `mapmesh`, and the reader adds the
// .x ending. Both blocks use the same lines otherwise, in long or one-letter form.
TEST_F(MapReader, MeshLinesFillTheMeshWithPathsUnderTheirFolders) {
  gMap map(ctx);
  Parse(map, {"mesh", "{", "filename lamp", "origin 20 0 30", "scale 1 2 3", "rotate 0 90 0", "}",
              "mapmesh", "{", "F sign", "O 1 2 3", "S 2 2 2", "R 0 0 30", "f other", "}"});
  ASSERT_EQ(map.Meshes().size(), 2u);
  const auto& shared = *map.Meshes()[0];
  EXPECT_FALSE(shared.MapMesh);
  EXPECT_EQ(shared.FileName, ctx.DataPath + "\\Objects\\Shared\\lamp.x");
  EXPECT_EQ((std::vector<float>{shared.X, shared.Y, shared.z, shared.ScaleX, shared.ScaleY,
                                shared.ScaleZ, shared.RotateX, shared.RotateY, shared.RotateZ}),
            (std::vector<float>{20, 0, 30, 1, 2, 3, 0, 90, 0}));
  const auto& worldMesh = *map.Meshes()[1];
  EXPECT_TRUE(worldMesh.MapMesh);
  EXPECT_EQ(worldMesh.FileName, ctx.DataPath + "\\Objects\\Worlds\\other.x")
      << "the later line wins";
  EXPECT_FLOAT_EQ(worldMesh.RotateZ, 30.0f);
}

TEST_F(MapReader, WorldBlockSetsSettingsAndSceneFog) {
  gMap map(ctx);
  Parse(map, {"world", "{", "fogcolor 0.5 1 1.5", "FD 899.5", "vd 1200.5", "}"});
  // 0.5 -> 0, 1 -> 1, 1.5 -> 2 (clamped to full by the packing).
  EXPECT_EQ(static_cast<uint32_t>(static_cast<int32_t>(view.FogColor)),
            scene::CreateColorRGB(0, 1, 2));
  // The setting is a float holding the packed colour as a signed number, so it is cast to int32_t
  // first and to unsigned after that. With the top byte at FF the number stays within 24 bits,
  // here -16711681, and a float holds it exactly.
  EXPECT_EQ(static_cast<uint32_t>(static_cast<int32_t>(view.FogColor)), 0xFF00FFFFu);
  // Distances are rounded to whole numbers with halves going to the even side: 899.5 becomes 900,
  // and 1200.5 below becomes 1200.
  EXPECT_FLOAT_EQ(view.FogDistance, 900.0f);
  EXPECT_FLOAT_EQ(view.ViewDistance, 1200.0f);
  EXPECT_EQ(ctx.FR_Scene->GetSceneFogColor(), 0xFF00FFFFu);
  float start = 0, end = 0, density = 1;
  ctx.FR_Scene->GetSceneFogParams(start, end, density);
  // The fog starts at 1 and ends at the fog distance just read. Density starts at 1 above so that
  // the 0 must come from the scene.
  EXPECT_EQ((std::vector<float>{start, end, density}), (std::vector<float>{1, 900, 0}));
}

TEST_F(MapReader, WorldLinesInLongAndShortForms) {
  // Packed and converted in the same steps as the setting, so the two floats can be compared
  // exactly.
  const float blue = static_cast<float>(static_cast<int32_t>(scene::CreateColorRGB(0, 0, 1)));
  const struct {
    const char* line;
    // Points into the fixture's `view`, so one loop can check three different settings.
    float* setting;
    float expected;
  } cases[] = {
      {"fogcolor 0 0 1", &view.FogColor, blue},    {"FC 0 0 1", &view.FogColor, blue},
      {"fogdistance 10.5", &view.FogDistance, 10}, {"Fd 11.5", &view.FogDistance, 12},
      {"ViewDistance 2", &view.ViewDistance, 2},   {"vd 3", &view.ViewDistance, 3},
  };
  for (const auto& c : cases) {
    gMap map(ctx);
    *c.setting = -1;
    // The setting was put to -1 just before, a value none of the cases expects, so a keyword that
    // is not recognised leaves it there and fails.
    Parse(map, {"w", "{", c.line, "}"});
    EXPECT_EQ(*c.setting, c.expected) << c.line;
  }
}

// A world block with no lines changes no setting, yet still hands the current ones to the scene.
// The values set here beforehand must therefore turn up as the scene's fog colour and end.
TEST_F(MapReader, EmptyWorldBlockStillAppliesTheFog) {
  gMap map(ctx);
  view.FogDistance = 777;
  view.FogColor = static_cast<float>(static_cast<int32_t>(scene::CreateColorRGB(0, 0, 1)));
  Parse(map, {"w", "{", "}"});
  EXPECT_EQ(ctx.FR_Scene->GetSceneFogColor(), 0xFF0000FFu);
  float start = 0, end = 0, density = 1;
  ctx.FR_Scene->GetSceneFogParams(start, end, density);
  EXPECT_FLOAT_EQ(end, 777.0f);
}

// Halves go to the even neighbour, so 1.5 and 2.5 both give 2. The last two cases need the
// rounding done before the value is narrowed to a float: neighbouring floats near 2.5 are about
// 0.00000024 apart, so 2.50000001 would collapse to 2.5 and come out as 2.
TEST(MapNumbers, WholeNumbersRoundHalvesToEven) {
  const std::pair<const char*, float> cases[] = {{"0.5", 0},
                                                 {"1", 1},
                                                 {"1.5", 2},
                                                 {"2.5", 2},
                                                 {"-0.5", 0},
                                                 {"-1.5", -2},
                                                 {"3.49", 3},
                                                 {"+7.", 7},
                                                 // just past a half, closer than a single can tell
                                                 {"2.50000001", 3},
                                                 {"-0.50000001", -1}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(modMeshFile::ParseWholeNumber(text), expected) << text;
}

// Two errors are told apart: 13 for text that is no plain decimal and 6 for a number too large for
// a float. 1e400 gives 13 because the exponent form is refused before its size matters.
TEST(MapNumbers, OnlyPlainDecimalsAreNumbers) {
  // The last entry lies exactly halfway between the largest float and the next power of two.
  // Rounding to even would take it out of range, so it is the smallest magnitude that must be
  // refused.
  const std::pair<const char*, int> bad[] = {{"", 13},
                                             {"-", 13},
                                             {".", 13},
                                             {"1,5", 13},
                                             {"1e5", 13},
                                             {"0x10", 13},
                                             {"1.2.3", 13},
                                             {"abc", 13},
                                             {"1e400", 13},
                                             {"9999999999999999999999999999999999999999", 6},
                                             {"-340282356779733661637539395458142568448", 6}};
  // 400 digits go past the range of a double as well, not only that of a float.
  const std::string huge(400, '9');
  for (const auto& [text, number] : bad) {
    try {
      modMeshFile::ParseNumber(text);
      // Records the failure without leaving the test, so the rest of the list is still tried.
      ADD_FAILURE() << "accepted " << text;
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.number, number) << text;
    }
  }
  EXPECT_THROW(modMeshFile::ParseNumber(huge), platform::RuntimeError);
  EXPECT_FLOAT_EQ(modMeshFile::ParseNumber("-12.25"), -12.25f);
  EXPECT_FLOAT_EQ(modMeshFile::ParseNumber("7."), 7.0f);
  EXPECT_FLOAT_EQ(modMeshFile::ParseNumber("+0.125"), 0.125f);
  EXPECT_FLOAT_EQ(modMeshFile::ParseNumber(".5"), 0.5f);
}

// Short numbers take a quick path, long ones the general one: both round exactly like the
// platform's correctly rounded reading (strtod) and then to a single, and keep the sign of zero.
TEST(MapNumbers, ValuesMatchACorrectlyRoundedRead) {
  // Several of these sit on rounding edges. 16777217 is halfway between two floats and goes down
  // to 16777216, while -16777219 goes away from zero to -16777220, the even side each time. The
  // 39-digit number is the largest float itself and must still be accepted.
  const char* tokens[] = {"0.1",
                          "-0",
                          "-0.0",
                          "0.30000000000000004",
                          "16777217",
                          "-16777219",
                          "999999999999999",
                          "99999999999999.95",
                          "1234567890123456",
                          "0.000000000000000000000001",
                          "3.000000000000000000000000000001",
                          "340282346638528859811704183484516925440",
                          "+0.7000000000000001",
                          "1.00000005960464477539"};
  for (const char* t : tokens) {
    const float expected = static_cast<float>(std::strtod(t, nullptr));
    const float got = modMeshFile::ParseNumber(t);
    EXPECT_EQ(got, expected) << t;
    // -0 and 0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(got), std::signbit(expected)) << t;
  }
}

// A number on a map line reads as the number parser reads it alone, in the middle of the line or
// at its end; what the parser refuses stops the reader with the same error.
TEST_F(MapReader, NumbersOnALineReadAsTheParserReadsThemAlone) {
  const char* tokens[] = {"0.1",
                          "-0",
                          "+7.",
                          ".5",
                          "-12.25",
                          "999999999999999",
                          "99999999999999.95",
                          "1234567890123456",
                          "0.30000000000000004",
                          "1e5",
                          "1.2.3",
                          "-",
                          ".",
                          "1,5",
                          "7x",
                          "9999999999999999999999999999999999999999"};
  for (const char* t : tokens) {
    float expected = 0;
    // Stays 0 when the parser accepts the token, which makes "no error" one more value for the
    // line to match.
    int error = 0;
    try {
      expected = modMeshFile::ParseNumber(t);
    } catch (const platform::RuntimeError& e) {
      error = e.number;
    }
    // The same token is tried as the first number, where it ends at a space, and as the last,
    // where it ends with the line.
    for (bool last : {false, true}) {
      SCOPED_TRACE(testing::Message() << '"' << t << (last ? "\" last" : "\" first"));
      const std::string line =
          last ? std::string("v 0 0 0 0 ") + t : "v " + std::string(t) + " 0 0 0 0";
      // A new map for each try, so face 0 below is the one made from this line.
      gMap map(ctx);
      int got = 0;
      try {
        Parse(map, {"m", "{", "face", "{", "t wall", line, "}", "}"});
      } catch (const platform::RuntimeError& e) {
        got = e.number;
      }
      EXPECT_EQ(got, error);
      // After an error there is no value to compare, and a difference between the two errors has
      // already been reported above.
      if (got != 0 || error != 0) continue;
      const auto& face = *map.Faces().at(0);
      float u = 0, v = 0;
      face.TexCoord(0, u, v);
      // The first number on a vertex line is x and the last is the second texture coordinate.
      const float value = last ? v : face.Vertex(0).x;
      EXPECT_EQ(value, expected);
      EXPECT_EQ(std::signbit(value), std::signbit(expected));
    }
  }
}

TEST(MapText, TokensSplitAtEverySingleSpaceAndLinesAtLfOrCrLf) {
  // Two spaces in a row leave an empty token between them. As an empty text is no number, a
  // doubled space on a number line ends in error 13, which the DoubleSpace case relies on.
  EXPECT_EQ(modMeshFile::SplitTokens("v 1  2"), (std::vector<std::string>{"v", "1", "", "2"}));
  // Only spaces are trimmed: a tab-indented line keeps its tab and matches no keyword.
  EXPECT_EQ(modMeshFile::SplitLines("a\r\n b \r\nc\nd\r\n\tt \r\n"),
            (std::vector<std::string>{"a", "b", "c", "d", "\tt", ""}));
  // A CR ends a line only right before an LF, and only one of them: the rest is the line's text.
  EXPECT_EQ(modMeshFile::SplitLines("x\ry \r\r\n\n \r\n\r"),
            (std::vector<std::string>{"x\ry \r", "", "", "\r"}));
}

// A map text with one bad line, the error number it must raise and a piece of the message, which
// gives the line. Lines count from 1, and empty ones count too.
struct BadLineCase {
  const char* name;
  std::vector<std::string> lines;
  int number;
  const char* where;
};

class MapBadLine : public WorldFixture, public ::testing::WithParamInterface<BadLineCase> {};

// Each case makes exactly one light before its bad line, so the last check can show that an error
// does not undo what was already made.
TEST_P(MapBadLine, StopsWithTheErrorNamingFileAndLine) {
  gMap map(ctx);
  try {
    Parse(map, GetParam().lines);
    FAIL() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, GetParam().number);
    EXPECT_NE(e.description.find("test.px"), std::string::npos) << e.description;
    EXPECT_NE(e.description.find(GetParam().where), std::string::npos) << e.description;
  }
  EXPECT_EQ(map.Lights().size(), 1u) << "the light made before the bad line stays";
}

// 9 stands for a missing argument, 13 for a token that is no number and 6 for one too large. In
// NotANumber the bad line is inside the light's own block, and the light still counts, so it
// exists before its lines are read.
const BadLineCase kBadLines[] = {
    {"FourNumberVertex",
     {"l", "{", "}", "m", "{", "face", "{", "t wall", "v 1 2 3 4", "}", "}"},
     9,
     "line 9"},
    {"DoubleSpace", {"l", "{", "}", "brush", "{", "origin 1  2 3", "}"}, 13, "line 6"},
    {"NotANumber", {"l", "{", "color 1 x 1", "}"}, 13, "line 3"},
    {"MissingTextureName",
     {"l", "{", "}", "m", "", "{", "f", "{", "texture", "}", "}"},
     9,
     "line 9"},
    {"FogDistanceTooLarge", {"l", "{", "}", "world", "{", "fd 99999999999", "}"}, 6, "line 6"},
};

INSTANTIATE_TEST_SUITE_P(Reader, MapBadLine, ::testing::ValuesIn(kBadLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Binary mode keeps the line ends exactly as given. The stream is a temporary and closes at the
// end of the statement, so the file is complete before a reader opens it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST_F(MapReader, FixtureMapReadsItsContinuationUpToTheFirstGap) {
  gMap map(ctx);
  view = modMeshFile::LoadMapFile(map, ctx.DataPath + "\\Objects\\Worlds\\city.px", false);
  // city.px: two lights, two map faces (one per mapbrush), one brush, two meshes;
  // city.px1: one light and one map face; city.px3 comes after a gap and is not read.
  ASSERT_EQ(CountsOf(map), (Counts{3, 1, 3, 1, 2}));
  // The third light is the one from city.px1, which shows that a continuation adds to the lists
  // behind what the first file made.
  EXPECT_EQ(map.Lights()[2]->LightType, "1");
  EXPECT_FLOAT_EQ(view.FogDistance, 900);
  EXPECT_EQ(console, (std::vector<std::string>{"Warning!! Invalid Texture Size: odd"}));
}

// a.px, a.px1 and a.px2 give one light each, and a.px4 is left out because a.px3 does not exist.
// In the second chain b.px2 exists but stays unread behind the empty b.px1. Both chains go into
// one map, so the second count also shows that loading starts afresh.
TEST_F(MapReader, ContinuationFilesStopAtAGapOrAnEmptyText) {
  std::string dir = TempDir();
  const std::string light = Crlf({"light", "{", "}"});
  WriteFile(dir + "/a.px", light);
  WriteFile(dir + "/a.px1", light);
  WriteFile(dir + "/a.px2", light);
  WriteFile(dir + "/a.px4", light);
  WriteFile(dir + "/b.px", light);
  WriteFile(dir + "/b.px1", "");
  WriteFile(dir + "/b.px2", light);
  gMap map(ctx);
  modMeshFile::LoadMapFile(map, dir + "/a.px", false);
  EXPECT_EQ(map.Lights().size(), 3u);
  modMeshFile::LoadMapFile(map, dir + "/b.px", false);
  EXPECT_EQ(map.Lights().size(), 1u) << "the world is emptied first; an empty .px1 ends the chain";
}

// The files of a chain are read one after another into the same memory: each is read whole,
// however much longer than the one before, and nothing of a longer one before shows through.
TEST_F(MapReader, ContinuationFilesOfEveryLengthAreReadWholeAndAlone) {
  std::string dir = TempDir();
  // Makes `n` triangles in one face block. Triangle i has x = at + i at each corner and y = 0, 1
  // and 2, so a vertex tells which triangle and corner it came from.
  auto faces = [](int n, int at) {
    std::vector<std::string> lines{"mapbrush", "{", "face", "{"};
    for (int i = 0; i < n; ++i) {
      lines.push_back("texture wall");
      for (int k = 0; k < 3; ++k)
        lines.push_back("vertex " + std::to_string(at + i) + " " + std::to_string(k) + " 0 0 1");
    }
    lines.insert(lines.end(), {"}", "}"});
    return Crlf(lines);
  };
  WriteFile(dir + "/g.px", faces(1, 0));
  // About forty times the length of the file before it, so the memory used for the first can't
  // simply be taken as large enough.
  WriteFile(dir + "/g.px1", faces(40, 100));
  // Shorter than the one before, and its block never closes: had the rest of the longer text
  // stayed readable after it, the block would close there and its face would be read.
  WriteFile(dir + "/g.px2", Crlf({"mapbrush", "{", "face", "{", "texture wall", "vertex 7 7 7 0 0",
                                  "vertex 8 8 8 0 0", "vertex 9 9 9 0 0"}));
  gMap map(ctx);
  modMeshFile::LoadMapFile(map, dir + "/g.px", false);
  // One face from the first file and forty from the second. A forty-second would mean that the
  // open block of the third had been read.
  ASSERT_EQ(map.Faces().size(), 41u);
  EXPECT_EQ(map.Faces()[0]->Vertex(0).x, 0);
  for (int i = 0; i < 40; ++i) {
    const auto& face = *map.Faces()[static_cast<size_t>(i + 1)];
    ASSERT_EQ(face.VertexCount(), 3);
    // Corner 2 is the last one written for its triangle, so this fails if a triangle was cut short
    // or mixed with another.
    EXPECT_EQ(face.Vertex(2).x, 100 + i);
    EXPECT_EQ(face.Vertex(2).y, 2);
  }
}

// The path asked for differs from the file on disk in both its separator and its case. The reader
// has to find Bad.px and its continuation all the same, and the message must give the name as it
// is on disk.
TEST_F(MapReader, ErrorsNameTheFileAsWrittenOnThisSystem) {
  std::string dir = TempDir();
  WriteFile(dir + "/Bad.px", Crlf({"light", "{", "}"}));
  WriteFile(dir + "/Bad.px1", Crlf({"light", "{", "range far", "}"}));
  gMap map(ctx);
  try {
    // The game's own form of a path: backslashes and another case.
    modMeshFile::LoadMapFile(map, dir + "\\bad.px", false);
    FAIL() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.description, "Type mismatch in " + dir + "/Bad.px1, line 3");
  }
}

// A continuation file that is a FIFO would block the game for good: it is an error naming it.
TEST_F(MapReader, ContinuationThatIsNotAPlainFileIsAnErrorNamingIt) {
  std::string dir = TempDir();
  WriteFile(dir + "/f.px", Crlf({"light", "{", "}"}));
  const std::string fifo = dir + "/f.px1";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  support::FifoUnblocker unblock(fifo);
  gMap map(ctx);
  try {
    modMeshFile::LoadMapFile(map, dir + "/f.px", false);
    // Not FAIL, which would return here and skip the check on the light below.
    ADD_FAILURE() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrPathAccess);
    EXPECT_EQ(e.description, "Not a regular file: " + fifo);
  }
  EXPECT_EQ(map.Lights().size(), 1u) << "what the first file made stays";
}

// The block in c.px1 has no header. If the kind `light` carried over from the first file, it would
// make a second light.
TEST_F(MapReader, KindStartsEmptyInEveryContinuationFile) {
  std::string dir = TempDir();
  WriteFile(dir + "/c.px", Crlf({"light", "{", "}"}));
  WriteFile(dir + "/c.px1", Crlf({"{", "}"}));
  gMap map(ctx);
  modMeshFile::LoadMapFile(map, dir + "/c.px", false);
  EXPECT_EQ(map.Lights().size(), 1u);
}

TEST_F(MapReader, ErrorInAContinuationFileNamesThatFile) {
  std::string dir = TempDir();
  WriteFile(dir + "/d.px", Crlf({"light", "{", "}"}));
  WriteFile(dir + "/d.px1", Crlf({"", "light", "{", "origin 1 2", "}"}));
  gMap map(ctx);
  try {
    modMeshFile::LoadMapFile(map, dir + "/d.px", false);
    FAIL() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, 9);
    EXPECT_NE(e.description.find("d.px1, line 4"), std::string::npos) << e.description;
  }
}

// Only the first file has to exist. A missing continuation simply ends the chain, as the tests
// above show.
TEST_F(MapReader, MissingFirstFileRaisesFileNotFound) {
  gMap map(ctx);
  try {
    modMeshFile::LoadMapFile(map, TempDir() + "/none.px", false);
    FAIL() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrFileNotFound);
  }
}

TEST_F(MapReader, ProgressShowsTheMessageAndOneFrameBeforeReading) {
  std::string dir = TempDir();
  WriteFile(dir + "/e.px", Crlf({"light", "{", "}"}));
  gMap map(ctx);
  // Made by hand so that the final count proves something: loading empties the map first, and the
  // one light left is the file's.
  map.CreateLight();
  modMeshFile::LoadMapFile(map, dir + "/e.px", true);
  EXPECT_EQ(console, (std::vector<std::string>{"Loading Map..."}));
  // One frame, so that the message can be seen while the reading goes on.
  EXPECT_EQ(std::count(links.calls.begin(), links.calls.end(), "RenderFrame"), 1);
  EXPECT_EQ(map.Lights().size(), 1u);
}

}  // namespace

namespace {

// The shipped city saved by an editor that writes LF reads exactly as the CR LF original.
TEST_F(MapReader, ShippedCityReadsTheSameWithLfLineEnds) {
  std::ifstream in(std::string(QM_SHIPPED_DATA) + "/Objects/Worlds/city.px", std::ios::binary);
  std::string crlf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With no CR LF in the shipped file the two texts would be the same and the comparison would
  // prove nothing.
  ASSERT_NE(crlf.find("\r\n"), std::string::npos);
  std::string lf;
  for (size_t i = 0; i < crlf.size(); ++i) {
    // Drops a CR only when an LF follows, just as the reader treats breaks; a lone CR stays in the
    // text.
    if (!(crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n')) lf += crlf[i];
  }
  // Turns a map into one string of its counts, texture paths, vertex positions and some of the
  // mesh values, so two maps can be compared in a single check, order included.
  auto describe = [](const gMap& map) {
    std::ostringstream out;
    PrintTo(CountsOf(map), &out);
    auto faces = [&out](const auto& list) {
      for (const auto& f : list) {
        out << "|" << f->Texture->FileName();
        for (int32_t i = 0; i < f->VertexCount(); ++i)
          out << " " << f->Vertex(i).x << "," << f->Vertex(i).y << "," << f->Vertex(i).z;
      }
    };
    faces(map.Faces());
    for (const auto& b : map.Brushes()) faces(b->Faces);
    for (const auto& m : map.Meshes())
      out << "|" << m->FileName << " " << m->X << " " << m->ScaleY << " " << m->RotateY;
    return out.str();
  };
  // Set before the parsing, as the texture and mesh paths are built from it.
  ctx.DataPath = QM_SHIPPED_DATA;
  gMap fromCrlf(ctx), fromLf(ctx);
  modMeshFile::ParseMapText(fromCrlf, crlf, "city.px");
  modMeshFile::ParseMapText(fromLf, lf, "city.px");
  // Two empty maps would also be equal, so the city must first prove to have been read.
  EXPECT_GT(fromLf.Faces().size(), 500u);
  EXPECT_EQ(describe(fromLf), describe(fromCrlf));
}

TEST_F(MapReader, ShippedCityReadsAndLoadsWithoutWarnings) {
  ctx.DataPath = QM_SHIPPED_DATA;
  gMap map(ctx);
  modMeshFile::LoadMapFile(map, ctx.DataPath + "\\Objects\\Worlds\\city.px", false);
  map.LoadObject();
  // front() is evaluated only when the check fails, that is when there is at least one line, so an
  // empty console is no problem here.
  EXPECT_TRUE(console.empty()) << console.front();
  EXPECT_GT(map.Faces().size(), 500u);
  EXPECT_FALSE(map.Brushes().empty());
  EXPECT_GE(map.Lights().size(), 2u);
  EXPECT_FALSE(map.Meshes().empty());
  // Each world face is added to the map's builder exactly once; brush faces are not counted here.
  EXPECT_EQ(map.MapMeshBuilder()->GetFaceCount(), static_cast<int>(map.Faces().size()));
  // The start (the origin) is on a street: no building face stands within 200 units of it.
  for (const auto& face : map.Faces()) {
    // The limits start the wrong way round, so the first vertex replaces both.
    float minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < face->VertexCount(); ++i) {
      minY = std::min(minY, face->Vertex(i).y);
      maxY = std::max(maxY, face->Vertex(i).y);
    }
    if (maxY - minY < 1) continue;  // ground and roofs
    for (int i = 0; i < face->VertexCount(); ++i) {
      // Measured at the corners as |x| + |z|, leaving the height out: a corner at x 150 and z -100
      // counts as 250.
      EXPECT_GT(std::fabs(face->Vertex(i).x) + std::fabs(face->Vertex(i).z), 200.0f);
    }
  }
}

}  // namespace
