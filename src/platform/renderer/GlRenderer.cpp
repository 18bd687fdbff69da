// The OpenGL 3.3 renderer: scene traversal, per-vertex lighting and fog, batches, transparency.
#include "platform/renderer/GlRenderer.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

#include "platform/toolkit/RuntimeError.h"

namespace gl {
namespace {

constexpr int kKeptHeap = 64 << 20;

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec3 aEmissive;
layout(location = 5) in uint aMask;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uView;
uniform mat4 uProj;
uniform bool uLighting;
uniform bool uCullLines;
uniform vec3 uCameraPos;
uniform int uLightCount;
uniform int uLightType[32];
uniform vec3 uLightColor[32];
uniform vec3 uLightPos[32];
uniform vec3 uLightDir[32];
uniform vec4 uLightAtten[32];
uniform vec2 uLightCone[32];
uniform int uFogMode;
uniform vec3 uFog;
out vec4 vColor;
flat out vec4 vFlatColor;
invariant gl_Position;  // the same depth as the depth-only pass gives
out vec2 vUV;
out float vFog;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vec4 eye = uView * world;
  gl_Position = uProj * eye;
  vUV = aUV;
  vec3 rgb = aColor.rgb;
  if (uLighting) {
    vec3 n = uNormalMat * aNormal;
    float nl = length(n);
    n = nl > 0.0 ? n / nl : n;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
      if ((aMask & (1u << uint(i))) == 0u) continue;
      int t = uLightType[i];
      if (t == 0) { sum += uLightColor[i]; continue; }
      vec3 L;
      float att = 1.0;
      if (t == 3) {
        L = -uLightDir[i];
      } else {
        vec3 d = uLightPos[i] - world.xyz;
        float dist = length(d);
        if (dist > uLightAtten[i].w) continue;
        L = dist > 0.0 ? d / dist : vec3(0.0);
        if (t != 4) {
          float den = uLightAtten[i].x + uLightAtten[i].y * dist + uLightAtten[i].z * dist * dist;
          att = den > 0.0 ? 1.0 / den : 1.0;
        }
        if (t == 2) {
          float c = dot(-L, uLightDir[i]);
          float cu = uLightCone[i].x, cp = uLightCone[i].y;
          att *= c >= cu ? 1.0 : (c <= cp ? 0.0 : (c - cp) / (cu - cp));
        }
      }
      sum += uLightColor[i] * max(dot(n, L), 0.0) * att;
    }
    rgb = clamp(aColor.rgb * sum + aEmissive, 0.0, 1.0);
  }
  // Wire frame keeps single-sided faces: the edges of a face turned away are moved out of
  // the depth range, where clipping drops them.
  if (uCullLines) {
    vec3 n = uNormalMat * aNormal;
    if (dot(n, world.xyz - uCameraPos) >= 0.0) gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
  }
  vColor = vec4(rgb, aColor.a);
  vFlatColor = vColor;
  float z = eye.z;
  if (uFogMode == 0) vFog = clamp((uFog.y - z) / max(uFog.y - uFog.x, 1e-6), 0.0, 1.0);
  else if (uFogMode == 1) vFog = clamp(exp(-uFog.z * z), 0.0, 1.0);
  else if (uFogMode == 2) vFog = clamp(exp(-(uFog.z * z) * (uFog.z * z)), 0.0, 1.0);
  else vFog = 1.0;
}
)";

// The fragment shader comes in variants, each with only what its draws need: a software
// rasteriser runs every instruction for every pixel. HOLES: the texture has keyed texels (the
// others have alpha 1 at every level, where dividing by it and the test change nothing). SHADE:
// 0 picks Gouraud or flat by uniform, 1 Gouraud, 2 flat. BLACK_FOG: the fog's colour is black.
const char* const kFragmentShader = R"(
in vec4 vColor;
flat in vec4 vFlatColor;
in vec2 vUV;
in float vFog;
uniform sampler2D uTexture;
uniform bool uGouraud;
uniform vec3 uFogColor;
out vec4 outColor;
void main() {
#if SHADE == 0
  vec4 c = uGouraud ? vColor : vFlatColor;
#elif SHADE == 1
  vec4 c = vColor;
#else
  vec4 c = vFlatColor;
#endif
  vec4 t = texture(uTexture, vUV);
#if HOLES
  // Keyed texels are stored black with alpha 0: below half they are holes, and dividing by
  // alpha undoes the darkening that filtering brings to the edge of a hole.
  if (t.a < 0.5) discard;
  vec3 rgb = c.rgb * (t.rgb / t.a);
#else
  vec3 rgb = c.rgb * t.rgb;
#endif
#if BLACK_FOG
  // mix(0, rgb, f) is rgb f to the bit, however the driver lowers it.
  outColor = vec4(rgb * vFog, c.a);
#else
  outColor = vec4(mix(uFogColor, rgb, vFog), c.a);
#endif
}
)";

// The depth-only pass: the position computed exactly as the full shader computes it.
const char* const kDepthVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProj;
invariant gl_Position;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vec4 eye = uView * world;
  gl_Position = uProj * eye;
}
)";

const char* const kDepthFragmentShader = R"(#version 330 core
void main() {}
)";

// A transparent vertex carries the light mask of the instance it came from.
struct StreamVertex {
  GpuVertex v;
  uint32_t mask;
};

struct SortedTriangle {
  float depth;
  const GpuMesh::Triangle* tri;
  const glm::mat4* world;
  uint32_t mask;
  int quality;
};

}  // namespace

GlRenderer::GlRenderer() {
  // llvmpipe keeps each frame's binned scene in 64 KB blocks it allocates while drawing and frees
  // when the frame is done, and every draw whose state differs from the last stores a state
  // record of some 28 KB there. By default glibc gives the top of the heap back to the kernel once
  // more than 128 KB of it is free, so each frame faulted all of it in again (at the start of the
  // city about 100 us a draw, a seventh of the frame). Keeping more freed memory than a scene may
  // take (36 MB) lets a frame reuse the last one's pages.
  mallopt(M_TRIM_THRESHOLD, kKeptHeap);
  // No program is compiled and no texture made here: a frame that draws no scene (the game's
  // first, under its menu) needs none, and the driver's compiling (its mipmaps are drawn by a
  // shader too) is most of a start. Each comes with its first use.
  glGenVertexArrays(1, &streamVao_);
  glGenBuffers(1, &streamVbo_);
  glBindVertexArray(streamVao_);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  SetVertexLayout(sizeof(StreamVertex));
  glEnableVertexAttribArray(5);
  glVertexAttribIPointer(5, 1, GL_UNSIGNED_INT, sizeof(StreamVertex),
                         reinterpret_cast<void*>(offsetof(StreamVertex, mask)));
  glBindVertexArray(0);
}

GlRenderer::~GlRenderer() {
  meshes_.clear();
  textures_.clear();
  glDeleteBuffers(1, &streamVbo_);
  glDeleteVertexArrays(1, &streamVao_);
}

glm::mat4 GlRenderer::ProjectionMatrix(const scene::Viewport& viewport) {
  const float n = viewport.GetFront(), f = viewport.GetBack(), field = viewport.GetField();
  const float w = static_cast<float>(viewport.GetWidth()),
              h = static_cast<float>(viewport.GetHeight());
  float sx = 1.0f / field, sy = 1.0f / field;
  if (viewport.GetUniformScaling()) {
    // The field spans the wider side; the other keeps square pixels.
    if (w >= h)
      sy = sx * w / h;
    else
      sx = sy * h / w;
  }
  glm::mat4 p(0.0f);
  p[0][0] = sx;
  p[1][1] = sy;
  p[2][2] = (f + n) / (f - n);
  p[2][3] = 1.0f;  // w = z: the camera looks along +z
  p[3][2] = -2.0f * f * n / (f - n);
  return p;
}

glm::mat4 GlRenderer::ViewMatrix(const scene::Viewport& viewport) {
  return glm::inverse(viewport.GetCamera()->GetWorldMatrix());
}

void GlRenderer::Clear(const scene::Viewport& viewport, const scene::Frame* scene, int flags) {
  const scene::Device& device = *viewport.GetDevice();
  // A scissored clear is a slow path on some drivers: only scissor a partial viewport.
  const bool partial = viewport.GetX() != 0 || viewport.GetY() != 0 ||
                       viewport.GetWidth() != device.GetWidth() ||
                       viewport.GetHeight() != device.GetHeight();
  if (partial) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.GetX(), device.GetHeight() - viewport.GetY() - viewport.GetHeight(),
              viewport.GetWidth(), viewport.GetHeight());
  }
  GLbitfield bits = 0;
  if (flags & scene::Viewport::kClearTarget) {
    const scene::Color bg = scene ? scene->GetSceneBackground() : 0xFF000000u;
    glClearColor(scene::ColorRed(bg), scene::ColorGreen(bg), scene::ColorBlue(bg), 1.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & scene::Viewport::kClearDepth) {
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (bits) glClear(bits);
  if (partial) glDisable(GL_SCISSOR_TEST);
}

GpuMesh& GlRenderer::Upload(const std::shared_ptr<scene::MeshBuilder>& mesh) {
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end() && it->second.gpu && it->second.owner.lock() == mesh &&
      it->second.gpu->Stamp() == mesh->GetStamp())
    return *it->second.gpu;
  // The buffers of meshes gone since go before new ones are made: a reloaded world's buffers
  // never sit beside the last one's.
  if (it != meshes_.end()) it->second.gpu.reset();
  std::erase_if(meshes_, [](const auto& kv) { return kv.second.owner.expired(); });
  MeshEntry& e = meshes_[mesh.get()];
  e.gpu = std::make_unique<GpuMesh>(*mesh, ++uploads_);
  e.owner = mesh;
  ++stats_.meshUploads;
  return *e.gpu;
}

GlRenderer::TextureEntry* GlRenderer::Entry(const std::shared_ptr<scene::Texture>& texture) {
  if (!texture) return nullptr;
  TextureEntry& e = textures_[texture.get()];
  if (!e.gpu || e.owner.lock() != texture || e.stamp != texture->GetStamp()) {
    e.gpu.reset();
    const scene::Image& image = texture->GetImage();
    e.gpu = std::make_unique<GpuTexture>(image);
    e.holes = std::any_of(image.argb.begin(), image.argb.end(),
                          [&](uint32_t p) { return image.IsKeyed(p); });
    e.owner = texture;
    e.stamp = texture->GetStamp();
    ++stats_.textureUploads;
  }
  return &e;
}

GpuTexture& GlRenderer::White() {
  if (!white_) {
    // Untextured faces sample plain white. A mipmapped texture filtered like the others (not
    // 1x1, which a software driver treats as a different sampler) lets them share the compiled
    // shader variant of textured faces: one compile fewer before the first scene.
    scene::Image white;
    white.width = white.height = 2;
    white.argb.assign(4, 0xFFFFFFFFu);
    white_ = std::make_unique<GpuTexture>(white);
  }
  return *white_;
}

GLuint GlRenderer::TextureId(const std::shared_ptr<scene::Texture>& texture) {
  const TextureEntry* e = Entry(texture);
  return e ? e->gpu->Id() : White().Id();
}

bool GlRenderer::HasHoles(const std::shared_ptr<scene::Texture>& texture) {
  const TextureEntry* e = Entry(texture);
  return e && e->holes;
}

void GlRenderer::BindTexture(const std::shared_ptr<scene::Texture>& texture, int textureQuality) {
  const TextureEntry* e = Entry(texture);
  GpuTexture& gpu = e ? *e->gpu : White();
  glBindTexture(GL_TEXTURE_2D, gpu.Id());
  gpu.SetQuality(textureQuality);
}

void GlRenderer::Prune() {
  std::erase_if(meshes_, [](const auto& kv) { return kv.second.owner.expired(); });
  std::erase_if(textures_, [](const auto& kv) { return kv.second.owner.expired(); });
}

GlRenderer::Variant& GlRenderer::MakeVariant(int key) {
  Variant& v = variants_[static_cast<size_t>(key)];
  const int shading = key & kShadeGeneral;
  std::string fragment = "#version 330 core\n#define HOLES ";
  fragment += key & kHoles ? '1' : '0';
  fragment += "\n#define SHADE ";
  fragment += shading == kShadeGeneral ? '0' : shading == kShadeFlat ? '2' : '1';
  fragment += "\n#define BLACK_FOG ";
  fragment += key & kBlackFog ? '1' : '0';
  fragment += '\n';
  fragment += kFragmentShader;
  v.program = std::make_unique<ShaderProgram>(kVertexShader, fragment.c_str());
  ShaderProgram& p = *v.program;
  Locations& loc = v.loc;
  loc.model = p.Uniform("uModel");
  loc.normalMat = p.Uniform("uNormalMat");
  loc.view = p.Uniform("uView");
  loc.proj = p.Uniform("uProj");
  loc.lighting = p.Uniform("uLighting");
  loc.cullLines = p.Uniform("uCullLines");
  loc.cameraPos = p.Uniform("uCameraPos");
  loc.lightCount = p.Uniform("uLightCount");
  loc.fogMode = p.Uniform("uFogMode");
  loc.fog = p.Uniform("uFog");
  loc.texture = p.Uniform("uTexture");
  loc.gouraud = p.Uniform("uGouraud");
  loc.fogColor = p.Uniform("uFogColor");
  for (int i = 0; i < kMaxLights; ++i) {
    std::string k = "[";
    k += std::to_string(i);
    k += ']';
    loc.lightType[i] = p.Uniform("uLightType" + k);
    loc.lightColor[i] = p.Uniform("uLightColor" + k);
    loc.lightPos[i] = p.Uniform("uLightPos" + k);
    loc.lightDir[i] = p.Uniform("uLightDir" + k);
    loc.lightAtten[i] = p.Uniform("uLightAtten" + k);
    loc.lightCone[i] = p.Uniform("uLightCone" + k);
  }
  v.frame = 0;
  return v;
}

int GlRenderer::VariantFor(const std::shared_ptr<scene::Texture>& texture, int quality) {
  if (!variantsOn_) return kShadeGeneral | kHoles;
  return (HasHoles(texture) ? kHoles : 0) | (blackFog_ ? kBlackFog : 0) |
         ((quality & scene::kShadeMask) == scene::kShadeFlat ? kShadeFlat : kShadeGouraud);
}

GlRenderer::Variant& GlRenderer::UseVariant(int key) {
  Variant& v = variants_[static_cast<size_t>(key)];
  if (!v.program) MakeVariant(key);
  if (&v != active_) {
    v.program->Use();
    active_ = &v;
    activeInstance_ = nullptr;
  }
  if (v.frame != frameSerial_) {
    // What every draw of this frame shares, sent to a variant when the frame first uses it.
    const Locations& loc = v.loc;
    glUniformMatrix4fv(loc.view, 1, GL_FALSE, glm::value_ptr(view_));
    glUniformMatrix4fv(loc.proj, 1, GL_FALSE, glm::value_ptr(proj_));
    glUniform1i(loc.texture, 0);
    glUniform1i(loc.cullLines, 0);
    glUniform3fv(loc.cameraPos, 1, glm::value_ptr(eye_));
    SetLightUniforms(loc);
    SetFogUniforms(loc, *scene_);
    v.frame = frameSerial_;
  }
  return v;
}

void GlRenderer::CollectLights(const scene::Frame& frame, const glm::mat4& parentWorld) {
  const glm::mat4 world = parentWorld * frame.GetLocalMatrix();
  for (int i = 0; i < frame.GetLightCount(); ++i)
    lights_.push_back({frame.GetLight(i).get(), world});
  for (int i = 0; i < frame.GetChildCount(); ++i) CollectLights(*frame.GetChild(i), world);
}

void GlRenderer::CollectMeshes(const scene::Frame& frame, const glm::mat4& parentWorld,
                               uint32_t mask, int deviceQuality) {
  if (!(frame.GetTraversalOptions() & scene::Frame::kRender)) return;
  const glm::mat4 world = parentWorld * frame.GetLocalMatrix();
  // Lights enabled for this subtree join here.
  for (size_t i = 0; i < lights_.size(); ++i) {
    const scene::Light* l = lights_[i].light;
    if (l->IsRestricted() && l->GetEnableFrame().get() == &frame) mask |= 1u << i;
  }
  for (int i = 0; i < frame.GetVisualCount(); ++i) {
    auto mesh = std::dynamic_pointer_cast<scene::MeshBuilder>(frame.GetVisual(i));
    if (!mesh) continue;
    GpuMesh& gpu = Upload(mesh);
    instances_.push_back(
        {&gpu, world, mask, scene::CombineQuality(deviceQuality, mesh->GetQuality())});
  }
  for (int i = 0; i < frame.GetChildCount(); ++i)
    CollectMeshes(*frame.GetChild(i), world, mask, deviceQuality);
}

void GlRenderer::SetLightUniforms(const Locations& loc) {
  glUniform1i(loc.lightCount, static_cast<GLint>(lights_.size()));
  for (size_t i = 0; i < lights_.size(); ++i) {
    const scene::Light& l = *lights_[i].light;
    const glm::mat4& w = lights_[i].world;
    const glm::vec3 pos(w[3]);
    glm::vec3 dir(w[2]);
    const float dl = glm::length(dir);
    dir = dl > 0 ? dir / dl : glm::vec3(0, 0, 1);
    const scene::Vector c = l.GetColor();
    const float range =
        std::isfinite(l.GetRange()) ? l.GetRange() : std::numeric_limits<float>::max();
    glUniform1i(loc.lightType[i], static_cast<int>(l.GetType()));
    glUniform3f(loc.lightColor[i], c.x, c.y, c.z);
    glUniform3fv(loc.lightPos[i], 1, glm::value_ptr(pos));
    glUniform3fv(loc.lightDir[i], 1, glm::value_ptr(dir));
    glUniform4f(loc.lightAtten[i], l.GetConstantAttenuation(), l.GetLinearAttenuation(),
                l.GetQuadraticAttenuation(), range);
    glUniform2f(loc.lightCone[i], std::cos(l.GetUmbra() / 2),
                std::cos(std::max(l.GetPenumbra(), l.GetUmbra()) / 2));
  }
}

void GlRenderer::SetFogUniforms(const Locations& loc, const scene::Frame& scene) {
  float start, end, density;
  scene.GetSceneFogParams(start, end, density);
  const int mode = scene.GetSceneFogEnable() ? scene.GetSceneFogMode() : -1;
  glUniform1i(loc.fogMode, mode);
  glUniform3f(loc.fog, start, end, density);
  const scene::Color fc = scene.GetSceneFogColor();
  glUniform3f(loc.fogColor, scene::ColorRed(fc), scene::ColorGreen(fc), scene::ColorBlue(fc));
}

void GlRenderer::UseInstance(const Instance& inst, int key) {
  const Locations& loc = UseVariant(key).loc;
  if (activeInstance_ == &inst) return;
  activeInstance_ = &inst;
  glUniformMatrix4fv(loc.model, 1, GL_FALSE, glm::value_ptr(inst.world));
  const glm::mat3 nm = glm::inverseTranspose(glm::mat3(inst.world));
  glUniformMatrix3fv(loc.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
  glVertexAttribI4ui(5, inst.mask, 0, 0, 0);
  glUniform1i(loc.lighting, (inst.quality & scene::kLightMask) != scene::kLightOff ? 1 : 0);
  glUniform1i(loc.gouraud, (inst.quality & scene::kShadeMask) != scene::kShadeFlat ? 1 : 0);
}

void GlRenderer::DrawBatch(const Instance& inst, const GpuMesh::Batch& b, GLint first,
                           GLsizei count, int textureQuality) {
  const GLenum prim =
      (inst.quality & scene::kFillMask) == scene::kFillPoints ? GL_POINTS : GL_TRIANGLES;
  UseInstance(inst, VariantFor(b.texture, inst.quality));
  BindTexture(b.texture, textureQuality);
  const GpuMesh& mesh = *inst.mesh;
  glDrawElementsBaseVertex(prim, count, mesh.IndexType(), mesh.IndexOffset(first), b.baseVertex);
  ++stats_.drawCalls;
  stats_.triangles += count / 3;
  if (recordDraws_)
    draws_.push_back({mesh.TriangleVao(), TextureId(b.texture), prim, mesh.IndexType(),
                      mesh.IndexOffset(first), count, b.baseVertex, inst.world});
}

void GlRenderer::DrawWire(const Instance& inst) {
  // Wire frame: the polygon edges in the faces' own colour, no texture, no lighting.
  const Locations& loc = UseVariant(variantsOn_ ? kShadeFlat : kShadeGeneral | kHoles).loc;
  activeInstance_ = nullptr;  // the uniforms below are the wire frame's own
  glUniformMatrix4fv(loc.model, 1, GL_FALSE, glm::value_ptr(inst.world));
  const glm::mat3 nm = glm::inverseTranspose(glm::mat3(inst.world));
  glUniformMatrix3fv(loc.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
  glVertexAttribI4ui(5, inst.mask, 0, 0, 0);
  glUniform1i(loc.lighting, 0);
  glUniform1i(loc.gouraud, 0);
  glUniform1i(loc.cullLines, 1);
  glBindTexture(GL_TEXTURE_2D, White().Id());
  glBindVertexArray(inst.mesh->LineVao());
  glDrawArrays(GL_LINES, 0, inst.mesh->LineVertexCount());
  glUniform1i(loc.cullLines, 0);
  ++stats_.drawCalls;
}

void GlRenderer::DrawOpaque(const Instance& inst, int textureQuality) {
  if ((inst.quality & scene::kFillMask) == scene::kFillWireframe) {
    DrawWire(inst);
    return;
  }
  glBindVertexArray(inst.mesh->TriangleVao());
  for (const auto& b : inst.mesh->Batches()) DrawBatch(inst, b, b.first, b.count, textureQuality);
}

void GlRenderer::CollectVisible(const glm::mat4& viewProj) {
  items_.clear();
  scissors_.clear();
  for (const Instance& inst : instances_) {
    if ((inst.quality & scene::kFillMask) == scene::kFillWireframe) {
      items_.push_back({&inst, nullptr, 0});
      continue;
    }
    const glm::mat4 m = viewProj * inst.world;
    for (const auto& b : inst.mesh->Batches()) {
      // The box's corners in clip space: wholly past one side of the view volume, it is out.
      // The projection keeps the camera's depth in w, so the smallest w is the nearest depth.
      int outside[6] = {0, 0, 0, 0, 0, 0};
      float nearest = std::numeric_limits<float>::max();
      for (int c = 0; c < 8; ++c) {
        const glm::vec4 p = m * glm::vec4(c & 1 ? b.hi.x : b.lo.x, c & 2 ? b.hi.y : b.lo.y,
                                          c & 4 ? b.hi.z : b.lo.z, 1);
        outside[0] += p.x > p.w;
        outside[1] += p.x < -p.w;
        outside[2] += p.y > p.w;
        outside[3] += p.y < -p.w;
        outside[4] += p.z > p.w;
        outside[5] += p.z < -p.w;
        nearest = std::min(nearest, p.w);
      }
      if (std::find(std::begin(outside), std::end(outside), 8) != std::end(outside)) {
        ++stats_.batchesCulled;
        continue;
      }
      items_.push_back({&inst, &b, std::max(nearest, 0.0f), b.first, b.count});
    }
  }
}

void GlRenderer::DropHidden(const scene::Viewport& viewport, const glm::mat4& viewProj) {
  // The GPU's fronts run clockwise in window coordinates, which keep the clip space's turn.
  const int width = viewport.GetWidth(), height = viewport.GetHeight();
  occluders_.Begin(width, height, viewport.GetFront(), viewport.GetBack(), true);
  auto clip = [this](const glm::mat4& m, const glm::vec3* corners, int count) {
    clipCorners_.clear();
    for (int i = 0; i < count; ++i) clipCorners_.push_back(m * glm::vec4(corners[i], 1.0f));
    return clipCorners_.data();
  };
  // Only what surely writes depth over all of itself hides: solid fill, no keyed texels. Every
  // kind is tested, as every kind may be hidden.
  auto solid = [](const Item& it) {
    return it.batch && (it.inst->quality & scene::kFillMask) == scene::kFillSolid;
  };
  const Instance* current = nullptr;
  glm::mat4 m(1.0f);
  for (const Item& it : items_) {
    if (!solid(it) || it.batch->occluderCount == 0 || HasHoles(it.batch->texture)) continue;
    if (it.inst != current) m = viewProj * (current = it.inst)->world;
    const GpuMesh& mesh = *it.inst->mesh;
    for (uint32_t k = 0; k < it.batch->occluderCount; ++k) {
      int count = 0;
      const glm::vec3* corners = mesh.Occluder(it.batch->occluderFirst + k, count);
      occluders_.AddOccluder(clip(m, corners, count), count);
    }
  }
  current = nullptr;
  shown_.clear();
  for (const Item& it : items_) {
    if (!solid(it)) {
      shown_.push_back(it);
      continue;
    }
    if (it.inst != current) m = viewProj * (current = it.inst)->world;
    const GpuMesh& mesh = *it.inst->mesh;
    const GpuMesh::Batch& b = *it.batch;
    const size_t before = shown_.size();
    if (!mesh.AllOccluders()) {
      glm::vec4 box[8];
      for (int c = 0; c < 8; ++c)
        box[c] = m * glm::vec4(c & 1 ? b.hi.x : b.lo.x, c & 2 ? b.hi.y : b.lo.y,
                               c & 4 ? b.hi.z : b.lo.z, 1);
      occluders_.StartTest();
      occluders_.TestBox(box);
      if (!occluders_.Visible().Empty()) {
        occluders_.VisibleBands(bands_);
        shown_.push_back(it);
        shown_.back().qNear = occluders_.TestedNearest();
        shown_.back().qFar = occluders_.TestedFarthest();
        KeepRects(shown_.back(), occluders_.Visible(), bands_, width, height);
      }
    } else {
      // Polygon by polygon: the hidden ones are left out, and the others drawn in runs whose
      // rectangles each bound where the run may show.
      Item run = it;
      OcclusionBuffer::Region runRegion{0, 0, -1, -1};
      int runPolygons = 0;
      auto close = [&] {
        if (runPolygons == 0) return;
        shown_.push_back(run);
        if (runPolygons > 1) runBands_.clear();
        KeepRects(shown_.back(), runRegion, runBands_, width, height);
        runPolygons = 0;
      };
      auto area = [](const OcclusionBuffer::Region& r) {
        return static_cast<int64_t>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
      };
      GLint first = b.first;
      for (uint32_t k = 0; k < b.occluderCount; ++k) {
        int count = 0;
        const glm::vec3* corners = mesh.Occluder(b.occluderFirst + k, count);
        const auto indices = static_cast<GLsizei>(3 * std::max(count - 2, 0));
        occluders_.StartTest();
        occluders_.TestPolygon(clip(m, corners, count), count);
        const OcclusionBuffer::Region& r = occluders_.Visible();
        if (r.Empty()) {
          close();
        } else {
          const OcclusionBuffer::Region joined{
              std::min(runRegion.x0, r.x0), std::min(runRegion.y0, r.y0),
              std::max(runRegion.x1, r.x1), std::max(runRegion.y1, r.y1)};
          // A run grows while that adds fewer tiles than a draw of its own costs.
          if (runPolygons > 0 && area(joined) - area(runRegion) - area(r) < kTilesPerDraw) {
            run.count += indices;
            runRegion = joined;
            run.qNear = std::max(run.qNear, occluders_.TestedNearest());
            run.qFar = std::min(run.qFar, occluders_.TestedFarthest());
            ++runPolygons;
          } else {
            close();
            run.first = first;
            run.count = indices;
            runRegion = r;
            run.qNear = occluders_.TestedNearest();
            run.qFar = occluders_.TestedFarthest();
            runPolygons = 1;
            occluders_.VisibleBands(runBands_);
          }
        }
        first += indices;
      }
      close();
    }
    if (shown_.size() == before) ++stats_.batchesHidden;
  }
  items_.swap(shown_);
}

void GlRenderer::KeepRects(Item& it, const OcclusionBuffer::Region& all,
                           std::vector<OcclusionBuffer::Region>& bands, int width, int height) {
  const int t = OcclusionBuffer::kTile;
  auto pixels = [&](const OcclusionBuffer::Region& r) {
    const int x = r.x0 * t, y = r.y0 * t;
    return Rect{x, y, std::min(width, (r.x1 + 1) * t) - x, std::min(height, (r.y1 + 1) * t) - y};
  };
  auto area = [](const Rect& r) { return static_cast<int64_t>(r.width) * r.height; };
  const Rect one = pixels(all);
  it.tested = true;
  it.region = all;
  it.firstRect = static_cast<uint32_t>(scissors_.size());
  it.rects = 0;
  // Bands above one another with the same columns are one rectangle.
  size_t merged = 0;
  for (size_t i = 0; i < bands.size(); ++i) {
    if (merged > 0 && bands[merged - 1].x0 == bands[i].x0 && bands[merged - 1].x1 == bands[i].x1 &&
        bands[merged - 1].y1 + 1 == bands[i].y0) {
      bands[merged - 1].y1 = bands[i].y1;
    } else {
      bands[merged++] = bands[i];
    }
  }
  bands.resize(merged);
  int64_t bandArea = 0;
  for (const auto& b : bands) bandArea += area(pixels(b));
  // Each more draw runs the vertices and the setup again: it pays only for enough pixels left
  // out.
  const int64_t perDraw = kTilesPerDraw * t * t + 512 * static_cast<int64_t>(it.count / 3);
  if (bands.size() > 1 && area(one) - bandArea > perDraw * static_cast<int64_t>(bands.size() - 1)) {
    for (const auto& b : bands) scissors_.push_back(pixels(b));
    it.rects = static_cast<uint32_t>(bands.size());
  } else if (area(one) < static_cast<int64_t>(width) * height) {
    scissors_.push_back(one);
    it.rects = 1;
  }
}

void GlRenderer::OrderNearestFirst() {
  const size_t n = items_.size();
  // Every pair is weighed: a frame of thousands of draws keeps the scene's order.
  if (n < 2 || n > 1024) return;
  for (const Item& it : items_)
    if (!it.tested) return;
  auto overlap = [](const OcclusionBuffer::Region& a, const OcclusionBuffer::Region& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
  };
  after_.resize(n);
  waiting_.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    after_[i].clear();
    const Item& a = items_[i];
    for (size_t j = i + 1; j < n; ++j) {
      const Item& b = items_[j];
      // Drawn in either order, two things give the same pixels unless both may reach a pixel at
      // the same depth. That holds for drawings with keyed texels too: where a hole discards the
      // nearer one's fragment, the farther one's is tested against the same depth either way.
      if (overlap(a.region, b.region) && !occluders_.Before(a.qFar, b.qNear) &&
          !occluders_.Before(b.qFar, a.qNear)) {
        after_[i].push_back(static_cast<uint32_t>(j));
        ++waiting_[j];
      }
    }
  }
  // Of what may go next, the nearest; among equals, the scene's order.
  auto later = [this](uint32_t a, uint32_t b) {
    const float ka = items_[a].qNear, kb = items_[b].qNear;
    return ka != kb ? ka < kb : a > b;
  };
  std::vector<uint32_t> ready;
  for (uint32_t i = 0; i < n; ++i)
    if (waiting_[i] == 0) ready.push_back(i);
  std::make_heap(ready.begin(), ready.end(), later);
  shown_.clear();
  while (!ready.empty()) {
    std::pop_heap(ready.begin(), ready.end(), later);
    const uint32_t i = ready.back();
    ready.pop_back();
    shown_.push_back(items_[i]);
    for (uint32_t j : after_[i]) {
      if (--waiting_[j] == 0) {
        ready.push_back(j);
        std::push_heap(ready.begin(), ready.end(), later);
      }
    }
  }
  items_.swap(shown_);
}

template <class Draw>
void GlRenderer::EachRect(const Item& it, Draw draw) {
  // Pixels outside are hidden behind polygons nearer than the item: leaving them out of the
  // draw spares rasterising them and changes none of them.
  if (it.rects == 0) {
    draw();
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  // Recorded once: a replay draws the whole item, unscissored.
  const bool record = recordDraws_;
  for (uint32_t i = 0; i < it.rects; ++i) {
    const Rect& r = scissors_[it.firstRect + i];
    glScissor(viewportOrigin_[0] + r.x, viewportOrigin_[1] + r.y, r.width, r.height);
    draw();
    recordDraws_ = false;
  }
  recordDraws_ = record;
  glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::DrawDepthPrepass(const glm::mat4& proj) {
  // Only solid batches whose every texel is drawn: a hole must not hide what is behind it.
  prepassItems_.clear();
  for (const Item& it : items_)
    if (it.batch && (it.inst->quality & scene::kFillMask) == scene::kFillSolid &&
        !HasHoles(it.batch->texture))
      prepassItems_.push_back(&it);
  if (prepassItems_.empty()) return;
  std::stable_sort(prepassItems_.begin(), prepassItems_.end(),
                   [](const Item* a, const Item* b) { return a->depth < b->depth; });
  if (!depthProgram_) {
    depthProgram_ = std::make_unique<ShaderProgram>(kDepthVertexShader, kDepthFragmentShader);
    depthModel_ = depthProgram_->Uniform("uModel");
    depthView_ = depthProgram_->Uniform("uView");
    depthProj_ = depthProgram_->Uniform("uProj");
  }
  depthProgram_->Use();
  glUniformMatrix4fv(depthView_, 1, GL_FALSE, glm::value_ptr(view_));
  glUniformMatrix4fv(depthProj_, 1, GL_FALSE, glm::value_ptr(proj));
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  const Instance* current = nullptr;
  for (const Item* it : prepassItems_) {
    if (it->inst != current) {
      current = it->inst;
      glUniformMatrix4fv(depthModel_, 1, GL_FALSE, glm::value_ptr(current->world));
      glBindVertexArray(current->mesh->TriangleVao());
    }
    const GpuMesh& mesh = *current->mesh;
    EachRect(*it, [&] {
      glDrawElementsBaseVertex(GL_TRIANGLES, it->count, mesh.IndexType(),
                               mesh.IndexOffset(it->first), it->batch->baseVertex);
    });
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  active_ = nullptr;
}

void GlRenderer::DrawTransparent(int renderMode, int textureQuality) {
  // The sorted stream stays valid while the camera, the meshes and their places stay the same.
  std::vector<TransparentKey> key;
  for (const Instance& inst : instances_)
    if ((inst.quality & scene::kFillMask) == scene::kFillSolid && !inst.mesh->Transparent().empty())
      key.push_back({inst.mesh->Upload(), inst.world, inst.mask, inst.quality});
  if (key.empty()) return;
  if (key != transparentKey_ || view_ != transparentView_ || renderMode != transparentMode_) {
    transparentKey_ = key;
    transparentView_ = view_;
    transparentMode_ = renderMode;
    runs_.clear();
    std::vector<SortedTriangle> tris;
    for (const Instance& inst : instances_) {
      if ((inst.quality & scene::kFillMask) != scene::kFillSolid) continue;
      const glm::mat4 toEye = view_ * inst.world;
      for (const auto& t : inst.mesh->Transparent()) {
        glm::vec3 c(0.0f);
        for (const auto& v : t.v) c += glm::vec3(v.position[0], v.position[1], v.position[2]);
        const float depth = (toEye * glm::vec4(c / 3.0f, 1.0f)).z;
        tris.push_back({depth, &t, &inst.world, inst.mask, inst.quality});
      }
    }
    if (renderMode & scene::Device::kSortedTransparency)
      std::stable_sort(tris.begin(), tris.end(),
                       [](const auto& a, const auto& b) { return a.depth > b.depth; });

    // Into world space, so that one buffer holds triangles of every instance.
    std::vector<StreamVertex> stream;
    stream.reserve(tris.size() * 3);
    for (const auto& st : tris) {
      const glm::mat3 nm = glm::inverseTranspose(glm::mat3(*st.world));
      for (const auto& v : st.tri->v) {
        StreamVertex sv{v, st.mask};
        const glm::vec4 p =
            *st.world * glm::vec4(v.position[0], v.position[1], v.position[2], 1.0f);
        const glm::vec3 n = nm * glm::vec3(v.normal[0], v.normal[1], v.normal[2]);
        sv.v.position[0] = p.x, sv.v.position[1] = p.y, sv.v.position[2] = p.z;
        sv.v.normal[0] = n.x, sv.v.normal[1] = n.y, sv.v.normal[2] = n.z;
        stream.push_back(sv);
      }
    }
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream.size() * sizeof(StreamVertex)),
                 stream.data(), GL_STREAM_DRAW);
    // Runs of triangles that share texture and shading go in one draw.
    size_t start = 0;
    while (start < tris.size()) {
      size_t end = start + 1;
      while (end < tris.size() && tris[end].tri->texture == tris[start].tri->texture &&
             tris[end].quality == tris[start].quality)
        ++end;
      runs_.push_back({tris[start].tri->texture, tris[start].quality, static_cast<GLint>(start * 3),
                       static_cast<GLsizei>((end - start) * 3)});
      start = end;
    }
  }
  if (runs_.empty()) return;

  glBindVertexArray(streamVao_);
  const glm::mat4 id(1.0f);
  const glm::mat3 id3(1.0f);
  const bool blend = renderMode & scene::Device::kBlendedTransparency;
  if (blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  }
  for (const Run& r : runs_) {
    const Locations& loc = UseVariant(VariantFor(r.texture, r.quality)).loc;
    activeInstance_ = nullptr;  // the stream is in world space, under no instance's matrices
    glUniformMatrix4fv(loc.model, 1, GL_FALSE, glm::value_ptr(id));
    glUniformMatrix3fv(loc.normalMat, 1, GL_FALSE, glm::value_ptr(id3));
    glUniform1i(loc.lighting, (r.quality & scene::kLightMask) != scene::kLightOff ? 1 : 0);
    glUniform1i(loc.gouraud, (r.quality & scene::kShadeMask) != scene::kShadeFlat ? 1 : 0);
    BindTexture(r.texture, textureQuality);
    glDrawArrays(GL_TRIANGLES, r.first, r.count);
    ++stats_.drawCalls;
    stats_.triangles += r.count / 3;
  }
  if (blend) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
}

void GlRenderer::Render(const scene::Viewport& viewport, const scene::Frame& scene) {
  stats_ = {};
  const scene::Device& device = *viewport.GetDevice();
  lights_.clear();
  instances_.clear();
  CollectLights(scene, glm::mat4(1.0f));
  if (static_cast<int>(lights_.size()) > kMaxLights) {
    // Too many for one pass: ambient and directional lights reach everything, so they stay.
    std::stable_partition(lights_.begin(), lights_.end(), [](const LightInfo& l) {
      return l.light->GetType() == scene::LightType::Ambient ||
             l.light->GetType() == scene::LightType::Directional;
    });
    lights_.resize(kMaxLights);
  }
  uint32_t rootMask = 0;
  for (size_t i = 0; i < lights_.size(); ++i)
    if (!lights_[i].light->IsRestricted()) rootMask |= 1u << i;
  CollectMeshes(scene, glm::mat4(1.0f), rootMask, device.GetQuality());

  view_ = ViewMatrix(viewport);
  proj_ = ProjectionMatrix(viewport);
  const glm::mat4& proj = proj_;
  viewportOrigin_[0] = viewport.GetX();
  viewportOrigin_[1] = device.GetHeight() - viewport.GetY() - viewport.GetHeight();
  glViewport(viewportOrigin_[0], viewportOrigin_[1], viewport.GetWidth(), viewport.GetHeight());
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Fronts run clockwise as the viewer sees them.
  glFrontFace(GL_CW);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glDisable(GL_BLEND);
  if (device.GetDither())
    glEnable(GL_DITHER);
  else
    glDisable(GL_DITHER);

  // The variants take this frame's shared uniforms when they are first used in it.
  ++frameSerial_;
  active_ = nullptr;
  activeInstance_ = nullptr;
  eye_ = glm::vec3(viewport.GetCamera()->GetWorldMatrix()[3]);
  scene_ = &scene;
  blackFog_ = (scene.GetSceneFogColor() & 0xFFFFFFu) == 0;
  glActiveTexture(GL_TEXTURE0);

  const int tq = device.GetTextureQuality();
  draws_.clear();
  if (!culling_) {
    for (const Instance& inst : instances_) DrawOpaque(inst, tq);
  } else {
    CollectVisible(proj * view_);
    if (occlusion_) {
      DropHidden(viewport, proj * view_);
      OrderNearestFirst();
    }
    // Without hidden batches left out and the rest drawn nearest first, the depth-only pass
    // spares more shading than it costs; with them it does not (city_bench, both places).
    if (prepass_ == Prepass::kAlways || (prepass_ == Prepass::kWherePays && !occlusion_))
      DrawDepthPrepass(proj);
    const Instance* current = nullptr;
    for (const Item& it : items_) {
      if (!it.batch) {
        DrawWire(*it.inst);
        current = nullptr;
        continue;
      }
      if (it.inst != current) glBindVertexArray((current = it.inst)->mesh->TriangleVao());
      EachRect(it, [&] { DrawBatch(*it.inst, *it.batch, it.first, it.count, tq); });
    }
  }
  DrawTransparent(device.GetRenderMode(), tq);

  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glUseProgram(0);
  active_ = nullptr;
  activeInstance_ = nullptr;
  scene_ = nullptr;
  if (++frameCounter_ % 64 == 0) Prune();
}

}  // namespace gl
