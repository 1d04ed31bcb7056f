// The 3D pass: renderers' boxes, colliders where nothing renders, characters with a facing marker.
#include "platform/render/scene_pass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/engine.h"
#include "platform/media/mesh_renderer.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/render/for_each.h"
#include "platform/render/gl.h"
#include "platform/render/shape_meshes.h"

namespace cm {
namespace {

// Scaling comes before the cap offset, so a capsule's ends stay round however long it is. With a
// scale of 0.3 and an offset of 0.6, a vertex at y = 1 with aCap 1 ends at 0.3 + 0.6 = 0.9. The
// three inputs match the {3, 3, 1} layout of the vertex arrays, seven floats to a vertex.
const char* const vertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aCap;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform mat4 uViewProjection;
uniform vec3 uScale;
uniform float uCapOffset;
out vec3 vNormal;
void main() {
  vec3 local = aPosition * uScale + vec3(0.0, aCap * uCapOffset, 0.0);
  vNormal = uNormal * aNormal;
  gl_Position = uViewProjection * uModel * vec4(local, 1.0);
}
)";

// Brightness runs from 0.45 for a face edge-on to the light up to 1.0 for one square to it. uLight
// must have length 1 for that range to hold.
const char* const fragmentShader = R"(
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uLight;
out vec4 fragColor;
void main() {
  // Both sides lit alike: mesh windings from scene files are not to be trusted.
  float facing = abs(dot(normalize(vNormal), uLight));
  fragColor = vec4(uColor.rgb * (0.45 + 0.55 * facing), uColor.a);
}
)";

// Colours for what has no renderer of its own: the look of a level built from its colliders.
constexpr glm::vec4 staticColor{0.62f, 0.6f, 0.57f, 1.0f};
constexpr glm::vec4 groundColor{0.3f, 0.3f, 0.32f, 1.0f};
// Takes the place of staticColor when the collider is attached to a rigidbody; characterColor in
// turn goes before both.
constexpr glm::vec4 bodyColor{0.2f, 0.38f, 0.78f, 1.0f};
constexpr glm::vec4 characterColor{0.86f, 0.56f, 0.3f, 1.0f};
constexpr glm::vec4 markerColor{0.12f, 0.12f, 0.14f, 1.0f};
constexpr glm::vec4 skyColor{0.56f, 0.7f, 0.86f, 1.0f};
// Towards the light: high and a little from the side, so walls facing different ways differ in shade.
const glm::vec3 lightDirection = glm::normalize(glm::vec3(0.35f, 1.0f, -0.55f));
// A standing capsule at least this tall is taken for a character and gets a facing marker.
constexpr float characterHeight = 1.0f;

// Scale is left out on purpose: shapes placed with this bring their size along separately. Mesh
// colliders and renderers use localToWorld instead, because their vertices and sizes are in the
// object's own space.
glm::mat4 Pose(const SceneObject& object) {
  return glm::translate(glm::mat4(1.0f), object.position()) * glm::mat4_cast(object.rotation());
}

// Children count too, so a collider on a parent is not drawn over the visible model below it. Only
// the one renderer the search returns is asked; if that is hidden, the collider is drawn.
bool DrawnByRenderer(const SceneObject& object) {
  const MeshRenderer* renderer = object.getComponentInChildren<MeshRenderer>();
  return renderer && renderer->isVisible();
}

glm::mat4 CapsuleAxis(int axis) {
  // The unit sphere's halves part along y; turn that onto the capsule's axis.
  if (axis == 0) return glm::rotate(glm::mat4(1.0f), -glm::half_pi<float>(), glm::vec3(0, 0, 1));
  // A quarter turn about x takes +y to +z; the one above, about z, takes +y to +x. Any other axis
  // value leaves the capsule standing along y.
  if (axis == 2) return glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(1, 0, 0));
  return glm::mat4(1.0f);
}

// A point 5 units ahead of the camera has z = 5 after the move and turn, and -5 after the flip.
// The flip also reverses the winding of triangles on screen, one more reason why draw leaves
// culling off.
glm::mat4 ViewMatrix(const CameraView& view) {
  // Scene cameras look along +z; GL's eye space looks along -z, so the depth axis flips.
  const glm::mat4 toCamera =
      glm::mat4_cast(glm::inverse(view.rotation)) * glm::translate(glm::mat4(1.0f), -view.position);
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * toCamera;
}

glm::mat4 ProjectionMatrix(const CameraView& view) {
  const float aspect = view.effectiveAspect();
  // A perspective near plane of 0 would break the depth mapping, so it is kept at 0.001 or more.
  // The far plane always stays beyond it: near 0.3 with far 0.1 gives a far of 0.3003.
  const float nearClip = std::max(view.nearClip, 1e-3f);
  const float farClip = std::max(view.farClip, nearClip * 1.001f);
  if (view.orthographic) {
    const float s = view.orthographicSize;
    // The unclamped near value is used here, since an orthographic volume may start at or behind
    // the camera. orthographicSize is half the height: 5 at an aspect of 2 shows 20 by 10 units.
    return glm::ortho(-s * aspect, s * aspect, -s, s, view.nearClip, farClip);
  }
  // The tangent of half the angle grows without limit towards 180 degrees and is 0 at 0, so both
  // ends are cut off.
  return glm::perspective(glm::radians(std::clamp(view.fieldOfView, 0.01f, 179.0f)), aspect, nearClip,
                          farClip);
}

}  // namespace

// Uniform locations are looked up once, as they stay fixed for a linked program. One sphere mesh
// serves spheres and capsules alike, told apart only by the cap offset.
ScenePass::ScenePass()
    : program_(vertexShader, fragmentShader),
      box_({3, 3, 1}),
      sphere_({3, 3, 1}),
      uModel_(program_.uniform("uModel")),
      uNormal_(program_.uniform("uNormal")),
      uViewProjection_(program_.uniform("uViewProjection")),
      uScale_(program_.uniform("uScale")),
      uCapOffset_(program_.uniform("uCapOffset")),
      uColor_(program_.uniform("uColor")),
      uLight_(program_.uniform("uLight")) {
  const ShapeMesh box = UnitBox();
  box_.upload(box.vertices, box.indices);
  const ShapeMesh sphere = UnitSphere(16, 6);
  sphere_.upload(sphere.vertices, sphere.indices);
}

ScenePass::~ScenePass() = default;

// For shapes centred on the model's origin. The half extents must already hold the full size,
// because `scale` is applied in the shader and is not part of `model`.
void ScenePass::add(Form form, const glm::mat4& model, glm::vec3 scale, float capOffset, glm::vec4 color,
                    glm::vec3 halfExtents, const VertexArray* mesh) {
  Bounds local{-halfExtents, halfExtents};
  add(form, model, scale, capOffset, color, local, mesh);
}

// All eight corners are transformed, because a turned box reaches further than its sides: a unit
// box turned 45 degrees about y reaches 0.707 along x and z instead of 0.5. The bits of `corner`
// pick the sides, so 5 is max x, min y, max z. The mesh pointer is only borrowed and must last
// until the shape is drawn.
void ScenePass::add(Form form, const glm::mat4& model, glm::vec3 scale, float capOffset, glm::vec4 color,
                    const Bounds& local, const VertexArray* mesh) {
  Bounds world{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(std::numeric_limits<float>::lowest())};
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 p((corner & 1) ? local.max.x : local.min.x, (corner & 2) ? local.max.y : local.min.y,
                      (corner & 4) ? local.max.z : local.min.z);
    const glm::vec3 w(model * glm::vec4(p, 1.0f));
    world.min = glm::min(world.min, w);
    world.max = glm::max(world.max, w);
  }
  shapes_.push_back({form, model, scale, capOffset, color, world, mesh});
}

// The address alone does not identify a collider, as a new one may be allocated where an old one
// was, so the owner is compared too. The two counts stand for the contents: moving vertices
// without changing either count keeps the mesh already uploaded.
const VertexArray* ScenePass::meshOf(const MeshCollider& collider, Bounds& local) {
  CachedMesh& cached = meshes_[&collider];
  const bool current = cached.array && cached.owner.get() == &collider &&
                       cached.vertexCount == collider.vertices.size() &&
                       cached.indexCount == collider.triangles.size();
  if (!current) {
    // Flat-shaded triangles, each with its own normal; indices outside the vertex list are skipped.
    std::vector<float> vertices;
    // Starts inside out, so the first vertex sets both ends.
    Bounds box{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(std::numeric_limits<float>::lowest())};
    const auto count = static_cast<int>(collider.vertices.size());
    // One or two indices left over at the end make no triangle and are ignored.
    for (std::size_t i = 0; i + 2 < collider.triangles.size(); i += 3) {
      const int a = collider.triangles[i], b = collider.triangles[i + 1], c = collider.triangles[i + 2];
      if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
      const glm::vec3 p[3] = {collider.vertices[static_cast<std::size_t>(a)],
                              collider.vertices[static_cast<std::size_t>(b)],
                              collider.vertices[static_cast<std::size_t>(c)]};
      glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
      // A triangle with no area has a zero cross product, and normalising that would give NaN;
      // straight up is used instead.
      n = glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec3(0, 1, 0);
      for (const glm::vec3& v : p) {
        // Corners are not shared between triangles, which lets each face keep its own normal and
        // makes an index list unnecessary. The trailing 0 is the cap value, so the cap offset does
        // not move mesh vertices.
        vertices.insert(vertices.end(), {v.x, v.y, v.z, n.x, n.y, n.z, 0.0f});
        box.min = glm::min(box.min, v);
        box.max = glm::max(box.max, v);
      }
    }
    // Without a single valid triangle the box would still be inside out, and those huge values
    // must not reach the culling test.
    if (vertices.empty()) box = Bounds{};
    cached.owner = Ref<MeshCollider>(const_cast<MeshCollider*>(&collider));
    cached.vertexCount = collider.vertices.size();
    cached.indexCount = collider.triangles.size();
    cached.array = std::make_unique<VertexArray>(std::vector<int>{3, 3, 1});
    cached.array->upload(vertices);
    cached.bounds = box;
  }
  cached.seen = true;
  local = cached.bounds;
  // The array is held through a unique_ptr, so the pointer stays good while the map grows. It
  // lasts at least until the end of a later gather that does not mark this entry as seen.
  return cached.array.get();
}

// Builds the list of shapes once a frame, in world space, for every camera to draw from. Renderers
// come first, then colliders, then character controllers, and the later two skip objects that a
// visible renderer already shows.
void ScenePass::gather(Engine& engine) {
  shapes_.clear();
  // meshOf sets the mark again for each mesh collider still drawn; entries left unmarked are
  // erased at the end.
  for (auto& [key, cached] : meshes_) cached.seen = false;

  ForEachComponent<MeshRenderer>(engine, [&](MeshRenderer& renderer) {
    if (!renderer.isVisible()) return;
    const glm::mat4 model =
        renderer.object().localToWorld() * glm::translate(glm::mat4(1.0f), renderer.center);
    // The size keeps its sign for drawing, while the bounds take its absolute value.
    add(Form::Box, model, renderer.size, 0.0f, renderer.color, glm::abs(renderer.size) * 0.5f);
    return;
  });

  ForEachComponent<Collider>(engine, [&](Collider& collider) {
    if (!collider.enabled() || collider.isTrigger) return;
    const SceneObject& object = collider.object();
    if (DrawnByRenderer(object)) return;
    if (const auto* mesh = dynamic_cast<const MeshCollider*>(&collider)) {
      Bounds local;
      const VertexArray* array = meshOf(*mesh, local);
      // Mesh vertices are in the object's space, so the full matrix places them and the shader's
      // own scale stays 1.
      add(Form::Mesh, object.localToWorld(), glm::vec3(1.0f), 0.0f, groundColor, local, array);
      return;
    }
    cm::Shape shape;
    try {
      shape = collider.shape();
    } catch (const std::invalid_argument&) {
      return;  // a collider with a bad size is not in the world either
    }
    const bool onBody = collider.attachedRigidbody() != nullptr;
    const glm::mat4 frame = Pose(object) * glm::translate(glm::mat4(1.0f), shape.center);
    switch (shape.type) {
      case ShapeType::Box:
        add(Form::Box, frame, shape.halfExtents * 2.0f, 0.0f, onBody ? bodyColor : staticColor,
            shape.halfExtents);
        break;
      case ShapeType::Sphere:
        add(Form::Sphere, frame, glm::vec3(shape.radius), 0.0f, onBody ? bodyColor : staticColor,
            glm::vec3(shape.radius));
        break;
      case ShapeType::Capsule: {
        // Half the height less the round end: height 1.8 and radius 0.3 give 0.6, and the top is
        // at 0.6 + 0.3 = 0.9, half the height. A height below twice the radius gives 0, a plain
        // sphere.
        const float capOffset = std::max(0.0f, shape.height * 0.5f - shape.radius);
        const bool character = shape.axis == 1 && shape.height >= characterHeight;
        // The extents are given for a capsule along y; the axis turn is part of the model matrix,
        // so it turns the bounds together with the mesh.
        add(Form::Sphere, frame * CapsuleAxis(shape.axis), glm::vec3(shape.radius), capOffset,
            character ? characterColor : (onBody ? bodyColor : staticColor),
            glm::vec3(shape.radius, shape.radius + capOffset, shape.radius));
        if (character) {
          // A dark block at eye height on the side the character faces (+z).
          const glm::vec3 size(shape.radius * 0.7f, shape.radius * 0.45f, shape.radius * 0.6f);
          // With radius 0.3 and offset 0.6 the block is centred 0.69 up and 0.3 forward. It is
          // 0.18 deep, so it reaches from 0.21 to 0.39 and stands out of the capsule's front.
          const glm::mat4 marker =
              frame *
              glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, capOffset + shape.radius * 0.3f, shape.radius));
          add(Form::Box, marker, size, 0.0f, markerColor, size * 0.5f);
        }
        break;
      }
      case ShapeType::Mesh:
        break;
    }
    return;
  });

  // Walkers moved by a character controller and without a collider of their own stand as capsules too.
  ForEachComponent<CharacterController>(engine, [&](CharacterController& controller) {
    const SceneObject& object = controller.object();
    // An object with a collider is left to the loop above, or the walker could get two capsules.
    if (!controller.enabled() || object.getComponent<Collider>() || DrawnByRenderer(object)) return;
    const float radius = std::max(controller.radius, 0.05f);
    // At least twice the radius, so the cap offset cannot go negative: height 0.1 with radius 0.3
    // becomes 0.6, a sphere.
    const float height = std::max(controller.height, 2.0f * radius);
    const float capOffset = height * 0.5f - radius;
    // The object's position is taken as the feet, so the capsule is raised by half its height to
    // stand on that point.
    const glm::mat4 frame =
        Pose(object) * glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, height * 0.5f, 0.0f));
    add(Form::Sphere, frame, glm::vec3(radius), capOffset, characterColor,
        glm::vec3(radius, height * 0.5f, radius));
    const glm::vec3 size(radius * 0.7f, radius * 0.45f, radius * 0.6f);
    add(Form::Box,
        frame * glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, capOffset + radius * 0.3f, radius)), size,
        0.0f, markerColor, size * 0.5f);
    return;
  });

  // Meshes of colliders that went away go with them.
  std::erase_if(meshes_, [](const auto& entry) { return !entry.second.seen; });
}

// Draws the list from the last gather into whatever framebuffer is bound, and may run several
// times a frame with different views. It sets the GL state it relies on itself, since the UI pass
// draws between one frame's scene and the next.
void ScenePass::draw(const CameraView& view, glm::ivec2 size, FrameStats& stats) {
  glViewport(0, 0, size.x, size.y);
  glClearColor(skyColor.r, skyColor.g, skyColor.b, skyColor.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  // Colours are written opaque, whatever their alpha, so the shapes need no sorting by depth.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);

  program_.use();
  const glm::mat4 viewProjection = ProjectionMatrix(view) * ViewMatrix(view);
  glUniformMatrix4fv(uViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3fv(uLight_, 1, glm::value_ptr(lightDirection));
  const auto planes = FrustumPlanes(view);
  ++stats.cameras;
  for (const Shape& shape : shapes_) {
    // A shape wholly outside the view is counted as culled and costs no draw call.
    if (!BoundsInPlanes(planes, shape.bounds)) {
      ++stats.objectsCulled;
      continue;
    }
    // The shader applies uScale outside uModel, so the normals need both put together. The inverse
    // transpose keeps them square to the surface under uneven scaling: stretched 4 times along x,
    // a normal (1, 1, 0) becomes (0.25, 1, 0) before normalising.
    const glm::mat3 sized = glm::mat3(shape.model) * glm::mat3(glm::scale(glm::mat4(1.0f), shape.scale));
    const float det = glm::determinant(sized);
    // This also protects the inverse below, which divides by the determinant. The finite test is
    // needed because NaN would slip past the comparison. Such shapes count neither as drawn nor as
    // culled.
    if (!std::isfinite(det) || std::abs(det) < 1e-12f) continue;  // flattened to nothing: no pixels to draw
    const glm::mat3 normal = glm::transpose(glm::inverse(sized));
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(shape.model));
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform3fv(uScale_, 1, glm::value_ptr(shape.scale));
    glUniform1f(uCapOffset_, shape.capOffset);
    glUniform4fv(uColor_, 1, glm::value_ptr(shape.color));
    // Only shapes of Form::Mesh carry a mesh pointer, filled by meshOf, so it is followed in that
    // case alone.
    const VertexArray& array = shape.form == Form::Box      ? box_
                               : shape.form == Form::Sphere ? sphere_
                                                            : *shape.mesh;
    stats.triangles += array.draw();
    ++stats.drawCalls;
    ++stats.objectsDrawn;
  }
  // Leaves no array bound, so buffer set-up done later cannot change one of these by accident.
  glBindVertexArray(0);
}

}  // namespace cm
