// Navigation mesh from the scene's walkable surfaces, and the crowd that moves the agents every frame.
#include "platform/navigation/navigation_system.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"

namespace cm {
namespace {

// Triangles of the enabled surfaces are gathered in world space, turned into a mesh from a shipped
// bake, the cache or Recast, and walked by a crowd whose positions are copied to the objects each
// frame. Changes to surfaces, settings or the scene only set dirty_; the rebuild waits for the
// next frame with agents, a joining agent or a mesh query. Agents go from pending_ through batch_
// to agents_, and a rebuild replaces mesh and crowd together, so it hands out new ids to everyone
// in agents_.
constexpr int maxAgents = 512;

glm::vec3 Transform(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

void AddTriangles(NavGeometry& g, const glm::mat4& toWorld, const std::vector<glm::vec3>& vertices,
                  const std::vector<int>& triangles, std::uint8_t area) {
  // Indices are local to the caller's list, so they are shifted past the vertices already
  // gathered: after an 8-corner box, triangle 0 1 2 is stored as 8 9 10.
  const auto base = static_cast<std::uint32_t>(g.vertices.size());
  for (const glm::vec3& v : vertices) g.vertices.push_back(Transform(toWorld, v));
  // One or two leftover indices are ignored: a list of 7 gives two triangles.
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    bool inRange = true;
    for (std::size_t k = 0; k < 3; ++k) {
      inRange =
          inRange && triangles[i + k] >= 0 && static_cast<std::size_t>(triangles[i + k]) < vertices.size();
    }
    // Skipped before anything is pushed, so indices and areas keep their three-to-one ratio.
    if (!inRange) continue;
    for (std::size_t k = 0; k < 3; ++k)
      g.indices.push_back(base + static_cast<std::uint32_t>(triangles[i + k]));
    g.areas.push_back(area);
  }
}

// Bits 0, 1 and 2 of a corner's number pick the high x, y and z, so corner 6 is low x, high y,
// high z. The face table depends on this numbering: its first two triangles use corners 2, 3, 6
// and 7, the top.
void AddBox(NavGeometry& g, const glm::mat4& toWorld, const BoxCollider& box, std::uint8_t area) {
  const glm::vec3 lo = box.center - box.size * 0.5f;
  const glm::vec3 hi = box.center + box.size * 0.5f;
  std::vector<glm::vec3> corners;
  for (int i = 0; i < 8; ++i)
    corners.emplace_back((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
  // Faces wound so that the top looks up; Recast only needs the walkable ones right.
  static const std::vector<int> faces = {2, 6, 7, 2, 7, 3, 0, 1, 5, 0, 5, 4, 0, 2, 3, 0, 3, 1,
                                         4, 5, 7, 4, 7, 6, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  AddTriangles(g, toWorld, corners, faces, area);
}

}  // namespace

void WalkableSurface::Describe(TypeBuilder<WalkableSurface>& t) {
  t.field("useColliders", &WalkableSurface::useColliders)
      .field("area", &WalkableSurface::area)
      .field("vertices", &WalkableSurface::vertices)
      .field("triangles", &WalkableSurface::triangles);
}

// Just a flag, so a level enabling many surfaces in a row pays for one rebuild, not one for each.
void WalkableSurface::onEnable() { NavigationSystem::Of(engine()).surfacesChanged(); }
void WalkableSurface::onDisable() { NavigationSystem::Of(engine()).surfacesChanged(); }

NavigationSystem& NavigationSystem::Of(Engine& engine) {
  if (auto* system = engine.system<NavigationSystem>()) return *system;
  return engine.addSystem<NavigationSystem>();
}

void NavigationSystem::setSettings(const NavMeshSettings& settings) {
  settings_ = settings;
  dirty_ = true;
}

NavGeometry NavigationSystem::Gather(Engine& engine) {
  NavGeometry g;
  for (WalkableSurface* surface : engine.findObjectsOfType<WalkableSurface>()) {
    if (!surface->enabled()) continue;
    // Out-of-range areas are pulled to the nearest end: 20 becomes 15 and -3 becomes 0.
    const auto area = static_cast<std::uint8_t>(std::clamp(surface->area, 0, navAreaCount - 1));
    SceneObject& object = surface->object();
    AddTriangles(g, object.localToWorld(), surface->vertices, surface->triangles, area);
    if (!surface->useColliders) continue;
    for (Collider* collider : object.getComponentsInChildren<Collider>()) {
      if (!collider->enabled() || collider->isTrigger) continue;
      // Collider shapes are in the axes of the collider's own object, which may be a child of the
      // surface's.
      const glm::mat4 toWorld = collider->object().localToWorld();
      if (auto* box = dynamic_cast<BoxCollider*>(collider)) AddBox(g, toWorld, *box, area);
      if (auto* mesh = dynamic_cast<MeshCollider*>(collider)) {
        AddTriangles(g, toWorld, mesh->vertices, mesh->triangles, area);
      }
    }
  }
  return g;
}

std::unique_ptr<NavMesh> NavigationSystem::loadShipped(std::uint64_t hash) const {
  std::error_code error;
  // The error code form does not throw on a missing or unreadable directory; the loop ends and the
  // search counts as no match.
  for (std::filesystem::directory_iterator it(shippedDirectory_, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path& path = it->path();
    // Only the header is read here, so bakes of other scenes are passed over without loading them
    // whole.
    if (path.extension() != ".navmesh" || NavMesh::ReadBakeHash(path) != hash) continue;
    if (auto nav = NavMesh::LoadFile(path); nav && nav->hash() == hash) return nav;
    Log::Write(fmt::format("Navigation mesh: shipped bake {} is damaged; building instead", path.string()));
    return nullptr;
  }
  Log::Write(
      fmt::format("Navigation mesh: no shipped bake in {} matches this scene ({:016x}); building instead",
                  shippedDirectory_.string(), hash));
  return nullptr;
}

void NavigationSystem::rebuild(Engine& engine) {
  dirty_ = false;
  // These ids belong to the crowd about to be destroyed, so they are cleared before it goes.
  for (auto& ref : agents_) {
    if (NavMeshAgent* agent = ref.get()) agent->id_ = {};
  }
  crowd_.reset();
  mesh_.reset();
  const NavGeometry geometry = Gather(engine);
  fromCache_ = false;
  fromShipped_ = false;
  // A scene with nothing to walk on (a menu) builds its empty mesh at once; no bake is looked for.
  if (!shippedDirectory_.empty() && !geometry.indices.empty()) {
    mesh_ = loadShipped(NavMesh::GeometryHash(geometry, settings_));
    fromCache_ = fromShipped_ = mesh_ != nullptr;
  }
  try {
    if (!mesh_ && cacheDirectory_.empty()) {
      ++recastBuilds_;
      mesh_ = NavMesh::Build(geometry, settings_);
    } else if (!mesh_) {
      mesh_ = NavMesh::LoadOrBuild(geometry, settings_, cacheDirectory_, &fromCache_);
      if (!fromCache_) ++recastBuilds_;
    }
  } catch (const std::exception& e) {
    Log::Write(std::string("Navigation mesh not built: ") + e.what());
    // Default settings are used because settings_ may be what Build rejected. The empty mesh keeps
    // mesh_ and crowd_ non-null, and as dirty_ is already false, the failed build is not tried
    // again until something changes.
    mesh_ = NavMesh::Build(NavGeometry{}, NavMeshSettings{});
  }
  crowd_ = std::make_unique<NavCrowd>(*mesh_, maxAgents);
  // Dead references must go first, since the loop below dereferences each one unchecked.
  std::erase_if(agents_, [](const Ref<NavMeshAgent>& ref) { return !ref; });
  for (auto& ref : agents_) {
    NavMeshAgent& agent = *ref.get();
    // Agents start again from where their objects stand; destinations are not carried over.
    agent.id_ = crowd_->add(agent.object().position(), agent.settings());
  }
}

const NavMesh& NavigationSystem::mesh(Engine& engine) {
  flushPending(engine);
  // Checked after the flush, which may have rebuilt already. The returned reference lasts until
  // the next rebuild.
  if (dirty_ || !mesh_) rebuild(engine);
  return *mesh_;
}

std::optional<glm::vec3> NavigationSystem::samplePosition(Engine& engine, glm::vec3 point, float maxDistance,
                                                          std::uint32_t areaMask) {
  return mesh(engine).nearestPoint(point, maxDistance, areaMask);
}

void NavigationSystem::attach(NavMeshAgent& agent) { pending_.emplace_back(&agent); }

void NavigationSystem::flushPending(Engine& engine) {
  // A call made while a batch is being added waits for the next one.
  if (pending_.empty() || !batch_.empty()) return;
  // The batch list keeps its room between calls, so agents joining allocate nothing once it is warm.
  batch_.swap(pending_);
  // Clears the batch even if adding an agent throws; a batch left filled would make every later
  // flush return at once.
  struct Done {
    std::vector<Ref<NavMeshAgent>>& batch;
    ~Done() { batch.clear(); }
  } done{batch_};
  for (auto& ref : batch_) {
    NavMeshAgent* agent = ref.get();
    // An agent disabled and enabled again before the flush is queued twice; the id from its first
    // entry skips the second.
    if (!agent || agent->id_ || !agent->isActiveAndEnabled()) continue;
    agents_.push_back(ref);
    // With three agents waiting on a dirty mesh, the first triggers the rebuild and the other two
    // are simply added to the new crowd.
    if (dirty_ || !mesh_) {
      rebuild(engine);  // adds every agent, this one included
    } else {
      agent->id_ = crowd_->add(agent->object().position(), agent->settings());
    }
  }
}

void NavigationSystem::detach(NavMeshAgent& agent) {
  // Re-enabled later, it is added afresh; its path is forgotten.
  if (crowd_ && agent.id_) crowd_->remove(agent.id_);
  agent.id_ = {};
  std::erase_if(agents_, [&](const Ref<NavMeshAgent>& ref) { return !ref || ref.get() == &agent; });
}

void NavigationSystem::sceneChanged(Engine&) { dirty_ = true; }

void NavigationSystem::processInput(Engine& engine) {
  flushPending(engine);
  // Without agents no mesh is built here, even when dirty. With agents, the flush that admitted
  // them has already made a crowd, so crowd_ is not null below.
  if (agents_.empty()) return;
  if (dirty_) rebuild(engine);
  crowd_->update(engine.time().deltaTime);
  for (auto& ref : agents_) {
    NavMeshAgent* agent = ref.get();
    if (!agent || !agent->id_) continue;
    SceneObject& object = agent->object();
    if (crowd_->updatePosition(agent->id_)) object.setPosition(crowd_->position(agent->id_));
    // An agent at or below 0.1 units per second keeps its last rotation, as a heading means little
    // when almost still.
    if (crowd_->updateRotation(agent->id_) && glm::length(crowd_->velocity(agent->id_)) > 0.1f) {
      object.setRotation(crowd_->heading(agent->id_));
    }
  }
}

}  // namespace cm
