// .x mesh files: read by the mesh reader process (Assimp, fenced off from the game), saved by us.
#include "platform/scene/XFile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "platform/scene/MeshData.h"
#include "platform/system/DataFile.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/RuntimeError.h"

// Moves meshes between .x files and a MeshBuilder. Load opens the file, checks its size and passes
// the descriptor to a separate reader process; LoadAnswer decodes what comes back and builds faces
// from it. Save needs no process: it gathers the faces into parallel lists, writes them as text in
// memory and only then opens the target file. The MeshBuilder methods at the end forward to these.
extern char** environ;

namespace scene {

namespace {

// What one material of the model becomes, made once and shared by the faces that use it. The
// diffuse colour is kept apart because it goes on the face, not into the Material.
struct MaterialOf {
  Color color = 0xFFFFFFFFu;
  std::shared_ptr<Material> material;
  std::shared_ptr<Texture> texture;
};

MaterialOf MakeMaterial(const meshdata::MaterialData& m,
                        const MeshBuilder::TextureLoader& loadTexture) {
  MaterialOf out;
  out.color = CreateColorRGBA(m.Diffuse[0], m.Diffuse[1], m.Diffuse[2], m.Diffuse[3]);
  auto material = Material::Create();
  material->SetPower(m.Power);
  material->SetSpecular(m.Specular[0], m.Specular[1], m.Specular[2]);
  material->SetEmissive(m.Emissive[0], m.Emissive[1], m.Emissive[2]);
  out.material = material;
  // Stays null without a loader or a name, and LoadAnswer then sets no texture on the face.
  if (loadTexture && !m.TextureName.empty()) out.texture = loadTexture(m.TextureName);
  return out;
}

// Takes the first place that holds an executable helper. The last resort is returned without a
// check, so a missing helper shows up as a failed spawn with its path in the message.
std::string MeshReaderPath() {
  std::string beside = platform::ExecutableDir() + kMeshReaderName;
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  // Installed, the game is in <prefix>/games and its helper in <prefix>/lib/games/quillmere.
  std::string installed = platform::ExecutableDir() + "../lib/games/quillmere/" + kMeshReaderName;
  if (::access(installed.c_str(), X_OK) == 0) return installed;
#ifdef QM_MESH_READER_PATH
  // Tests and benchmarks run from the build tree, away from the program folder.
  return QM_MESH_READER_PATH;
#else
  return beside;
#endif
}

// Owns a descriptor and closes it at the end of the scope; -1 means there is nothing to close. Do
// not copy one, as both copies would close the same number.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Runs the mesh reader on the open file `in` and returns its answer; raises 5 when it cannot be
// started, stops on a signal, runs past the time limit or answers more than the limit.
std::string RunMeshReader(int in, const std::string& shown) {
  const std::string reader = MeshReaderPath();
  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the reader. The duplicate made on its
  // standard output below does not inherit the flag, so that one stays open.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    platform::Raise(platform::kErrInvalidCall, "Cannot start the mesh reader");
  Fd readEnd{pipeFds[0]}, writeEnd{pipeFds[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The reader starts with default signal handling and nothing blocked, whatever the game set.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const std::string memory = std::to_string(kMeshReaderMemory),
                    seconds = std::to_string(kMeshReaderCpuSeconds);
  // The reader insists on exactly these two arguments, memory first and then seconds. The strings
  // are named locals so that their pointers stay valid through the spawn.
  char* argv[] = {const_cast<char*>(reader.c_str()), const_cast<char*>(memory.c_str()),
                  const_cast<char*>(seconds.c_str()), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, reader.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) platform::Raise(platform::kErrInvalidCall, "Cannot start the mesh reader " + reader);
  ::close(writeEnd.fd);
  // While our copy of the write end was open, the pipe could never report its end, even after the
  // reader had exited. The -1 stops the Fd from closing the same number again.
  writeEnd.fd = -1;

  std::string answer, why;
  // Fixed once, before the loop, so a reader that trickles out its answer gains no extra time. The
  // steady clock ignores changes to the system time.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kMeshReaderWallSeconds);
  char buf[1 << 16];
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      why = "reading it took longer than " + std::to_string(kMeshReaderWallSeconds) + " s";
      break;
    }
    pollfd p{readEnd.fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout comes back as 0 and returns to the top, where the deadline test ends the loop.
    if (ready <= 0) continue;
    ssize_t n = ::read(readEnd.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
    // Tested after each piece, so the answer can pass the limit by at most one buffer, 65536
    // bytes.
    if (answer.size() > kMeshAnswerLimit) {
      why = "the model is larger than the game takes";
      break;
    }
  }
  // Whatever state the reader is in now, it is not needed any more.
  if (!why.empty()) ::kill(pid, SIGKILL);
  int status = 0;
  // Collects the child on the failure paths too, otherwise it would stay behind as a zombie. A
  // signal may interrupt the wait, hence the loop.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A reason found earlier wins: after our own SIGKILL the status also shows a signal, which would
  // hide the real cause.
  if (why.empty() && WIFSIGNALED(status))
    why = "the reader stopped on signal " + std::to_string(WTERMSIG(status));
  if (why.empty() && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) why = "the reader failed";
  if (!why.empty())
    platform::Raise(platform::kErrInvalidCall, "Not a mesh file: " + shown + " (" + why + ")");
  return answer;
}

// Nine significant digits bring any finite float back exactly; 0.1f is written as 0.100000001.
std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// The text .x form escapes nothing: a quote in a texture name would end the string early.
std::string QuoteFree(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != '"') out += c;
  }
  return out;
}

}  // namespace

void XFile::Load(MeshBuilder& mesh, const std::string& path,
                 const MeshBuilder::TextureLoader& loadTexture) {
  const std::string real = platform::ResolvePath(path);
  const std::string shown = platform::ShownPath(path);
  uint64_t size = 0;
  Fd in{platform::OpenRegularFile(real, shown, size)};
  if (size > platform::kMeshFileLimit) {
    platform::Raise(platform::kErrPathAccess, "File too large: " + shown + " has " +
                                                  std::to_string(size) + " bytes, at most " +
                                                  std::to_string(platform::kMeshFileLimit) +
                                                  " are read");
  }
  // `in` keeps the file open until the reader has finished with it as standard input.
  LoadAnswer(mesh, RunMeshReader(in.fd, shown), shown, loadTexture);
}

void XFile::LoadAnswer(MeshBuilder& mesh, std::string_view answer, const std::string& shown,
                       const MeshBuilder::TextureLoader& loadTexture) {
  meshdata::Model model;
  std::string why;
  // An answer shorter than two bytes also compares unequal, so the substr(2) in the other branch
  // always has its two bytes to skip. A refusal's reason is cut to 200 bytes for the message.
  if (answer.compare(0, 2, "OK") != 0) {
    why = answer.size() > 2 ? std::string(answer.substr(2, 200)) : "no answer";
  } else {
    // The result can be ignored because `why` starts empty and Decode fills it whenever it fails.
    meshdata::Decode(answer.substr(2), model, why);
  }
  if (!why.empty())
    platform::Raise(platform::kErrInvalidCall, "Not a mesh file: " + shown + " (" + why + ")");

  std::vector<MaterialOf> materials;
  materials.reserve(model.Materials.size());
  for (const auto& m : model.Materials) materials.push_back(MakeMaterial(m, loadTexture));
  for (const meshdata::MeshData& m : model.Meshes) {
    // The pointer stays valid because `materials` is complete by now and no longer grows.
    const MaterialOf* mat = m.Material < materials.size() ? &materials[m.Material] : nullptr;
    const size_t vertices = m.Positions.size() / 3;
    size_t next = 0;
    for (uint32_t count : m.FaceSizes) {
      auto face = Face::Create();
      for (uint32_t k = 0; k < count; ++k) {
        // `next` runs on across the faces of a mesh and moves even for an index that is then
        // skipped; otherwise the following faces would read the wrong entries. With sizes 3 and 4,
        // the second face starts at entry 3.
        const uint32_t idx = m.FaceIndices[next++];
        // With 4 vertices, index 4 is left out, so a triangle that names it is still added but
        // with two vertices.
        if (idx >= vertices) continue;
        const float* p = &m.Positions[idx * 3];
        if (!m.Normals.empty()) {
          const float* n = &m.Normals[idx * 3];
          face->AddVertexAndNormal(p[0], p[1], p[2], n[0], n[1], n[2]);
        } else {
          face->AddVertex(p[0], p[1], p[2]);
        }
        if (!m.TexCoords.empty()) {
          // Uses the face's own last vertex rather than k, which runs ahead once an index has been
          // skipped: for 9, 0, 1 with 4 vertices, k is 1 when the face's vertex 0 is added.
          face->SetTextureCoordinates(face->GetVertexCount() - 1, m.TexCoords[idx * 2],
                                      m.TexCoords[idx * 2 + 1]);
        }
      }
      if (mat) {
        face->SetColor(mat->color);
        face->SetMaterial(mat->material);
        if (mat->texture) face->SetTexture(mat->texture);
      }
      mesh.AddFace(face);
    }
  }
}

// Corners are not shared between faces: each gets its own position, normal and texture pair under
// one common number. Two triangles with a common edge are written as six vertices, 0 1 2 and 3 4
// 5.
void XFile::Save(const MeshBuilder& mesh, const std::string& path) {
  const auto faces = mesh.AllFaces();
  std::vector<Vector> positions, normals;
  std::vector<std::pair<float, float>> uvs;
  std::vector<std::vector<int>> polygons;
  // Faces that look the same share one material entry.
  using Key = std::tuple<Color, float, float, float, float, float, float, float, std::string>;
  std::map<Key, int> materialIndex;
  std::vector<Key> materialList;
  std::vector<int> faceMaterial;
  for (const auto& face : faces) {
    std::vector<int> poly;
    for (int i = 0; i < face->GetVertexCount(); ++i) {
      poly.push_back(static_cast<int>(positions.size()));
      positions.push_back(face->GetVertex(i));
      normals.push_back(face->GetVertexNormal(i));
      float u = 0, v = 0;
      face->GetTextureCoordinates(i, u, v);
      uvs.emplace_back(u, v);
    }
    polygons.push_back(std::move(poly));
    const auto& m = face->GetMaterial();
    // A face without a material is saved with zero power, specular and emissive.
    Vector specular = m ? m->GetSpecular() : Vector{};
    Vector emis = m ? m->GetEmissive() : Vector{};
    // Textures are compared by their cleaned names, so two different textures with the same name
    // share an entry.
    Key key{face->GetColor(),
            m ? m->GetPower() : 0.0f,
            specular.x,
            specular.y,
            specular.z,
            emis.x,
            emis.y,
            emis.z,
            face->GetTexture() ? QuoteFree(face->GetTexture()->GetName()) : std::string()};
    // The map only finds duplicates; the list keeps the order of first use, which the face numbers
    // refer to. Faces looking like A, B, A give the list A, B and the numbers 0, 1, 0.
    auto it = materialIndex.find(key);
    if (it == materialIndex.end()) {
      it = materialIndex.emplace(key, static_cast<int>(materialList.size())).first;
      materialList.push_back(key);
    }
    faceMaterial.push_back(it->second);
  }

  std::ostringstream out;
  out << "xof 0303txt 0032\n\n";
  // Writes a count and then the items, with commas between them and a semicolon after the last.
  // Items bring their own closing semicolon, so a position ends in ";," or, as the last one, in
  // ";;".
  auto writeList = [&out](size_t count, auto&& item) {
    out << " " << count << ";\n";
    for (size_t i = 0; i < count; ++i) out << "  " << item(i) << (i + 1 < count ? ",\n" : ";\n");
    if (count == 0) out << "  ;\n";
  };
  auto writeFaces = [&](void) {
    writeList(polygons.size(), [&](size_t i) {
      std::string s = std::to_string(polygons[i].size());
      for (size_t k = 0; k < polygons[i].size(); ++k) {
        // A semicolon follows the size and commas separate the indices: a triangle becomes
        // "3;0,1,2;" and an empty face "0;;".
        s += k ? ',' : ';';
        s += std::to_string(polygons[i][k]);
      }
      if (polygons[i].empty()) s += ';';
      s += ';';
      return s;
    });
  };
  out << "Mesh Map {\n";
  writeList(positions.size(), [&](size_t i) {
    return Num(positions[i].x) + ";" + Num(positions[i].y) + ";" + Num(positions[i].z) + ";";
  });
  writeFaces();
  out << " MeshNormals {\n";
  writeList(normals.size(), [&](size_t i) {
    return Num(normals[i].x) + ";" + Num(normals[i].y) + ";" + Num(normals[i].z) + ";";
  });
  // The same polygons serve again here because normals and positions are numbered alike.
  writeFaces();
  out << " }\n MeshTextureCoords {\n";
  writeList(uvs.size(),
            [&](size_t i) { return Num(uvs[i].first) + ";" + Num(uvs[i].second) + ";"; });
  out << " }\n MeshMaterialList {\n  " << materialList.size() << ";\n  " << faceMaterial.size()
      << ";\n";
  for (size_t i = 0; i < faceMaterial.size(); ++i) {
    out << "  " << faceMaterial[i] << (i + 1 < faceMaterial.size() ? ",\n" : ";\n");
  }
  if (faceMaterial.empty()) out << "  ;\n";
  // The get<> numbers follow the order of Key: 0 colour, 1 power, 2 to 4 specular, 5 to 7
  // emissive, 8 texture name. Reordering Key means renumbering them here.
  for (const Key& k : materialList) {
    Color c = std::get<0>(k);
    out << "  Material {\n   " << Num(ColorRed(c)) << ";" << Num(ColorGreen(c)) << ";"
        << Num(ColorBlue(c)) << ";" << Num(ColorAlpha(c)) << ";;\n   " << Num(std::get<1>(k))
        << ";\n   " << Num(std::get<2>(k)) << ";" << Num(std::get<3>(k)) << ";"
        << Num(std::get<4>(k)) << ";;\n   " << Num(std::get<5>(k)) << ";" << Num(std::get<6>(k))
        << ";" << Num(std::get<7>(k)) << ";;\n";
    if (!std::get<8>(k).empty())
      out << "   TextureFilename {\n    \"" << std::get<8>(k) << "\";\n   }\n";
    out << "  }\n";
  }
  out << " }\n}\n";

  std::string real = platform::ResolvePath(path);
  // Opening empties an existing file, so it waits until the whole text has been built.
  std::ofstream file(real, std::ios::binary | std::ios::trunc);
  if (!file) platform::Raise(platform::kErrPathAccess);
  const std::string text = out.str();
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  // Closing flushes what is still buffered, so a full disk may show up only now; the stream's
  // state covers both the write and the close.
  if (!file) platform::Raise(platform::kErrPathAccess);
}

}  // namespace scene

namespace scene {

// Touch comes after XFile::Load has added its last face.
void MeshBuilder::Load(const std::string& path, const TextureLoader& loadTexture) {
  XFile::Load(*this, path, loadTexture);
  Touch();
}

void MeshBuilder::Save(const std::string& path) const { XFile::Save(*this, path); }

}  // namespace scene
