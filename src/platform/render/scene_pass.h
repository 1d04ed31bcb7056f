// The 3D pass: every shaped object of the scene, lit by one directional light, through one camera.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/ref.h"
#include "platform/media/camera_math.h"
#include "platform/render/frame_stats.h"
#include "platform/render/gl_objects.h"

namespace cm {

class Engine;
class MeshCollider;

class ScenePass {
 public:
  ScenePass();
  ~ScenePass();
  ScenePass(const ScenePass&) = delete;
  ScenePass& operator=(const ScenePass&) = delete;

  // Collects the frame's shapes once; every camera of the frame then draws from that list.
  void gather(Engine& engine);
  // Clears and draws into the bound framebuffer, which is `size` pixels.
  void draw(const CameraView& view, glm::ivec2 size, FrameStats& stats);

 private:
  enum class Form { Box, Sphere, Mesh };
  struct Shape {
    Form form;
    glm::mat4 model;  // the shape's own frame in the world, without its size
    glm::vec3 scale;  // box size, or sphere radius on every axis
    float capOffset;  // half the straight middle of a capsule, else 0
    glm::vec4 color;
    Bounds bounds;            // world box for culling
    const VertexArray* mesh;  // Form::Mesh only
  };
  struct CachedMesh {
    Ref<MeshCollider> owner;
    std::size_t vertexCount = 0;
    std::size_t indexCount = 0;
    std::unique_ptr<VertexArray> array;
    Bounds bounds;  // of the vertices, in the collider's own axes
    bool seen = false;
  };
  void add(Form form, const glm::mat4& model, glm::vec3 scale, float capOffset, glm::vec4 color,
           glm::vec3 halfExtents, const VertexArray* mesh = nullptr);
  // `local` is the shape's extent in the model's frame, for its world box.
  void add(Form form, const glm::mat4& model, glm::vec3 scale, float capOffset, glm::vec4 color,
           const Bounds& local, const VertexArray* mesh);
  const VertexArray* meshOf(const MeshCollider& collider, Bounds& local);

  ShaderProgram program_;
  VertexArray box_, sphere_;
  std::vector<Shape> shapes_;
  std::unordered_map<const MeshCollider*, CachedMesh> meshes_;
  int uModel_, uNormal_, uViewProjection_, uScale_, uCapOffset_, uColor_, uLight_;
};

}  // namespace cm
