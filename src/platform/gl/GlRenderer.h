// Draws a scene graph with OpenGL 3.3 into the bound framebuffer.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/gl/GpuMesh.h"
#include "platform/gl/GpuTexture.h"
#include "platform/gl/ShaderProgram.h"
#include "platform/rm/DeviceBackend.h"
#include "platform/rm/Viewport.h"

namespace gl {

// Rules:
// - Needs a current OpenGL 3.3 core context for its whole life, the same one every call.
// - Draws into whatever framebuffer is bound; the device's height places viewports (their y
//   counts from the top).
// - Per-vertex lighting and fog; faces are single-sided (clockwise from the front); meshes
//   and textures are uploaded on first use and again only after they change.
// - At most kMaxLights lights take part in a frame: ambient and directional ones first, then
//   the others in scene order; the rest are left out.
class GlRenderer : public rm::DeviceBackend {
 public:
  static constexpr int kMaxLights = 32;

  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void Clear(const rm::Viewport& viewport, const rm::Frame* scene, int flags) override;
  void Render(const rm::Viewport& viewport, const rm::Frame& scene) override;

  // Camera space (x right, y up, z forward) to GL clip space, with the viewport's front and
  // back planes and field of view.
  static glm::mat4 ProjectionMatrix(const rm::Viewport& viewport);
  static glm::mat4 ViewMatrix(const rm::Viewport& viewport);

  struct Stats {
    int drawCalls = 0;
    int meshUploads = 0;
    int textureUploads = 0;
    int triangles = 0;
  };
  // What the last Render did.
  const Stats& LastStats() const { return stats_; }

  // The uploaded form of a mesh, uploading it when needed. The benchmark draws these
  // buffers by hand with Program() to measure what the renderer itself costs.
  GpuMesh& Upload(const std::shared_ptr<rm::MeshBuilder>& mesh);
  GLuint TextureId(const std::shared_ptr<rm::Texture>& texture);
  ShaderProgram& Program() { return *program_; }

 private:
  struct MeshEntry {
    std::weak_ptr<rm::MeshBuilder> owner;
    std::unique_ptr<GpuMesh> gpu;
  };
  struct TextureEntry {
    std::weak_ptr<rm::Texture> owner;
    uint64_t stamp = 0;
    std::unique_ptr<GpuTexture> gpu;
  };
  struct Instance {
    GpuMesh* mesh;
    glm::mat4 world;
    uint32_t mask;
    int quality;
  };
  struct LightInfo {
    const rm::Light* light;
    glm::mat4 world;
  };

  void CollectLights(const rm::Frame& frame, const glm::mat4& parentWorld);
  void CollectMeshes(const rm::Frame& frame, const glm::mat4& parentWorld, uint32_t mask, int deviceQuality);
  void SetLightUniforms();
  void SetFogUniforms(const rm::Frame& scene);
  void DrawOpaque(const Instance& inst, int textureQuality);
  void DrawTransparent(int renderMode, int textureQuality);
  void BindTexture(const std::shared_ptr<rm::Texture>& texture, int textureQuality);
  void Prune();

  std::unique_ptr<ShaderProgram> program_;
  GLuint white_ = 0;
  GLuint streamVao_ = 0, streamVbo_ = 0;
  std::unordered_map<const rm::MeshBuilder*, MeshEntry> meshes_;
  std::unordered_map<const rm::Texture*, TextureEntry> textures_;
  std::vector<LightInfo> lights_;
  std::vector<Instance> instances_;
  glm::mat4 view_{1.0f};
  Stats stats_;
  int frameCounter_ = 0;
};

}  // namespace gl
