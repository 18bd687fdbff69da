// Draws a scene graph with OpenGL 3.3 into the bound framebuffer.
#pragma once
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/renderer/GpuMesh.h"
#include "platform/renderer/GpuTexture.h"
#include "platform/renderer/OcclusionBuffer.h"
#include "platform/renderer/ShaderProgram.h"
#include "platform/scene/DeviceBackend.h"
#include "platform/scene/Viewport.h"

namespace gl {

// Rules:
// - Needs a current OpenGL 3.3 core context for its whole life, the same one every call.
// - Draws into whatever framebuffer is bound; the device's height places viewports (their y
//   counts from the top).
// - Per-vertex lighting and fog; faces are single-sided (clockwise from the front); meshes
//   and textures are uploaded on first use and again only after they change.
// - At most kMaxLights lights take part in a frame: ambient and directional ones first, then
//   the others in scene order; the rest are left out.
// - Batches wholly outside the view (beside it, behind the camera or past the back clipping
//   distance) are not drawn, and nor are batches wholly hidden behind the solid polygons nearer
//   to the camera (found on the CPU in a coarse depth buffer, see OcclusionBuffer); a batch is
//   drawn in runs of the polygons that may show, each kept by a scissor to where it may show.
//   The draws go nearest first only where two of them cannot meet at one depth, and keep the
//   scene's order elsewhere, so the picture is the one drawing everything would give, pixel for
//   pixel.
class GlRenderer : public scene::DeviceBackend {
 public:
  static constexpr int kMaxLights = 32;

  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void Clear(const scene::Viewport& viewport, const scene::Frame* scene, int flags) override;
  void Render(const scene::Viewport& viewport, const scene::Frame& scene) override;

  // Camera space (x right, y up, z forward) to GL clip space, with the viewport's front and
  // back planes and field of view.
  static glm::mat4 ProjectionMatrix(const scene::Viewport& viewport);
  static glm::mat4 ViewMatrix(const scene::Viewport& viewport);

  struct Stats {
    int drawCalls = 0;
    int meshUploads = 0;
    int textureUploads = 0;
    int triangles = 0;
    int batchesCulled = 0;  // outside the view
    int batchesHidden = 0;  // inside it, behind nearer solid polygons
  };
  // What the last Render did.
  const Stats& LastStats() const { return stats_; }

  // Off: every batch is drawn, mesh by mesh in scene order (tests compare the two pictures).
  void SetCulling(bool on) { culling_ = on; }
  // Off: batches hidden behind nearer ones are drawn too (still only with culling on).
  void SetOcclusion(bool on) { occlusion_ = on; }
  // How the depth-only pass before the full one is chosen: where it pays is where hidden
  // batches are not left out.
  enum class Prepass { kNever, kAlways, kWherePays };
  void SetDepthPrepass(Prepass p) { prepass_ = p; }
  // Off: every draw uses the one shader that handles holes and both shadings by itself, instead
  // of the variant made for its texture and shading (tests compare the two pictures).
  void SetShaderVariants(bool on) { variantsOn_ = on; }

  // The opaque draws of the last Render, in order (benchmarks replay them with bare GL calls:
  // glDrawElementsBaseVertex(primitive, count, indexType, indices, baseVertex) on the vao).
  struct DrawRecord {
    GLuint vao;
    GLuint texture;
    GLenum primitive;
    GLenum indexType;
    const void* indices;
    GLsizei count;
    GLint baseVertex;
    glm::mat4 model;
  };
  void SetRecordDraws(bool on) { recordDraws_ = on; }
  const std::vector<DrawRecord>& LastDraws() const { return draws_; }

  // The uploaded form of a mesh, uploading it when needed. The benchmark draws these
  // buffers by hand with Program() to measure what the renderer itself costs: the shader of
  // textures without holes in Gouraud shading, with the uniforms the last frame gave it.
  GpuMesh& Upload(const std::shared_ptr<scene::MeshBuilder>& mesh);
  GLuint TextureId(const std::shared_ptr<scene::Texture>& texture);
  ShaderProgram& Program() {
    if (!variants_[kShadeGouraud].program) MakeVariant(kShadeGouraud);
    return *variants_[kShadeGouraud].program;
  }

 private:
  struct MeshEntry {
    std::weak_ptr<scene::MeshBuilder> owner;
    std::unique_ptr<GpuMesh> gpu;
  };
  struct TextureEntry {
    std::weak_ptr<scene::Texture> owner;
    uint64_t stamp = 0;
    std::unique_ptr<GpuTexture> gpu;
    bool holes = false;  // some texels are keyed
  };
  struct Instance {
    GpuMesh* mesh;
    glm::mat4 world;
    uint32_t mask;
    int quality;
  };
  // One opaque batch to draw (none: the instance's wire frame), with its nearest depth in front
  // of the camera.
  struct Item {
    const Instance* inst;
    const GpuMesh::Batch* batch;
    float depth;
    // The batch's indices drawn: all of them, or a run of polygons of it that may show.
    GLint first = 0;
    GLsizei count = 0;
    // The rectangles of the viewport where it may show, scissors_[firstRect..+rects); the whole
    // viewport when there are none.
    uint32_t firstRect = 0, rects = 0;
    // Once tested: the tiles it may show in, and 1/w of its nearest and farthest points.
    bool tested = false;
    OcclusionBuffer::Region region{0, 0, -1, -1};
    float qNear = 0, qFar = 0;
  };
  // Pixels of the viewport: x, y from the lower left, width, height.
  struct Rect {
    int x, y, width, height;
  };
  // Uniform locations, looked up once.
  struct Locations {
    GLint model, normalMat, view, proj, lighting, cullLines, cameraPos, lightCount, fogMode, fog,
        texture, gouraud, fogColor;
    GLint lightType[kMaxLights], lightColor[kMaxLights], lightPos[kMaxLights], lightDir[kMaxLights],
        lightAtten[kMaxLights], lightCone[kMaxLights];
  };
  // A run of sorted transparent triangles drawn with one call.
  struct Run {
    std::shared_ptr<scene::Texture> texture;
    int quality;
    GLint first;
    GLsizei count;
  };
  // What the transparent stream was built from; unchanged, the stream is drawn again as it is.
  struct TransparentKey {
    uint64_t upload;  // the copy's, not its address: a new copy may take a freed one's
    glm::mat4 world;
    uint32_t mask;
    int quality;
    bool operator==(const TransparentKey&) const = default;
  };
  // Tiles a draw of its own costs about as much as the rasterising of (rough, from llvmpipe).
  static constexpr int64_t kTilesPerDraw = 128;
  // The keys of the shader variants: holes or none, the shading, and fog of black or another.
  enum : int { kHoles = 1, kShadeGouraud = 2, kShadeFlat = 4, kShadeGeneral = 6, kBlackFog = 8 };
  struct Variant {
    std::unique_ptr<ShaderProgram> program;
    Locations loc{};
    uint64_t frame = 0;  // the frame whose shared uniforms it holds
  };
  struct LightInfo {
    const scene::Light* light;
    glm::mat4 world;
  };

  void CollectLights(const scene::Frame& frame, const glm::mat4& parentWorld);
  void CollectMeshes(const scene::Frame& frame, const glm::mat4& parentWorld, uint32_t mask,
                     int deviceQuality);
  Variant& MakeVariant(int key);
  int VariantFor(const std::shared_ptr<scene::Texture>& texture, int quality);
  // Makes the variant current, with this frame's shared uniforms.
  Variant& UseVariant(int key);
  void SetLightUniforms(const Locations& loc);
  void SetFogUniforms(const Locations& loc, const scene::Frame& scene);
  void DrawOpaque(const Instance& inst, int textureQuality);
  void DrawWire(const Instance& inst);
  // The variant current with the instance's matrices, lighting and shading.
  void UseInstance(const Instance& inst, int key);
  void CollectVisible(const glm::mat4& viewProj);
  // Drops the items hidden behind the solid polygons of the others.
  void DropHidden(const scene::Viewport& viewport, const glm::mat4& viewProj);
  // Puts the items nearest first where that cannot change a pixel: two that may cover the same
  // pixel at the same depth keep their order.
  void OrderNearestFirst();
  void DrawDepthPrepass(const glm::mat4& proj);
  // The texture's uploaded entry, uploading it when it is new or changed; nullptr for none.
  TextureEntry* Entry(const std::shared_ptr<scene::Texture>& texture);
  bool HasHoles(const std::shared_ptr<scene::Texture>& texture);
  // The texture untextured faces sample, made at its first use.
  GpuTexture& White();
  // Indices first..first+count of the batch.
  void DrawBatch(const Instance& inst, const GpuMesh::Batch& b, GLint first, GLsizei count,
                 int textureQuality);
  // Draws the item where it may show: `draw` once for each of its rectangles, or once.
  template <class Draw>
  void EachRect(const Item& it, Draw draw);
  // Where the item may show (`all`, or `bands` of it), as few rectangles as pay for their draws.
  void KeepRects(Item& it, const OcclusionBuffer::Region& all,
                 std::vector<OcclusionBuffer::Region>& bands, int width, int height);
  void DrawTransparent(int renderMode, int textureQuality);
  void BindTexture(const std::shared_ptr<scene::Texture>& texture, int textureQuality);
  void Prune();

  std::array<Variant, 16> variants_;
  bool variantsOn_ = true;
  Variant* active_ = nullptr;
  const Instance* activeInstance_ = nullptr;  // whose uniforms the current variant holds
  uint64_t frameSerial_ = 0;
  const scene::Frame* scene_ = nullptr;  // while a frame is drawn
  bool blackFog_ = false;                // its fog's colour is black
  bool culling_ = true;
  bool occlusion_ = true;
  Prepass prepass_ = Prepass::kWherePays;
  OcclusionBuffer occluders_;
  std::vector<glm::vec4> clipCorners_;
  int viewportOrigin_[2] = {0, 0};  // in window coordinates
  std::vector<Rect> scissors_;
  std::vector<OcclusionBuffer::Region> bands_, runBands_;
  std::vector<Item> shown_;
  std::vector<std::vector<uint32_t>> after_;  // OrderNearestFirst's: who must wait for whom
  std::vector<uint32_t> waiting_;
  std::unique_ptr<ShaderProgram> depthProgram_;
  GLint depthModel_ = -1, depthView_ = -1, depthProj_ = -1;
  std::vector<const Item*> prepassItems_;
  bool recordDraws_ = false;
  std::vector<DrawRecord> draws_;
  std::vector<Item> items_;
  std::vector<TransparentKey> transparentKey_;
  glm::mat4 transparentView_{0.0f};
  int transparentMode_ = -1;
  std::vector<Run> runs_;
  std::unique_ptr<GpuTexture> white_;
  GLuint streamVao_ = 0, streamVbo_ = 0;
  // Keyed by address; each entry also holds its mesh weakly, so a new mesh at a freed one's
  // address is never taken for it.
  std::unordered_map<const scene::MeshBuilder*, MeshEntry> meshes_;
  uint64_t uploads_ = 0;
  std::unordered_map<const scene::Texture*, TextureEntry> textures_;
  std::vector<LightInfo> lights_;
  std::vector<Instance> instances_;
  glm::mat4 view_{1.0f}, proj_{1.0f};
  glm::vec3 eye_{0.0f};
  Stats stats_;
  int frameCounter_ = 0;
};

}  // namespace gl
