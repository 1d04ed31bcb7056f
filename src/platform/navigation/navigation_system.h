// The scene's navigation mesh, built (or loaded from its bake) from the walkable surfaces, and the
// crowd that moves its agents once per frame before the components' updates.
#pragma once

#include <glm/vec3.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine_system.h"
#include "platform/navigation/nav_crowd.h"
#include "platform/navigation/nav_mesh.h"

namespace cm {

class NavMeshAgent;

// Marks walkable static geometry: its own triangles, and (with useColliders) the solid box and mesh
// colliders on its object and below it.
class WalkableSurface : public Component {
 public:
  static void Describe(TypeBuilder<WalkableSurface>& t);

  bool useColliders = true;
  int area = 0;                     // 0 .. navAreaCount - 1; notWalkableArea cuts the surface out
  std::vector<glm::vec3> vertices;  // in the object's own axes
  std::vector<int> triangles;

  void onEnable() override;
  void onDisable() override;
};

class NavigationSystem : public EngineSystem {
 public:
  static NavigationSystem& Of(Engine& engine);

  // Where bakes are kept between runs; empty builds every time.
  void setBakeCacheDirectory(std::filesystem::path directory) { cacheDirectory_ = std::move(directory); }
  // The bakes that ship with the game (files ending ".navmesh", made by the build), read before the cache
  // and never written. One that is missing, damaged or stale for the scene is logged and passed over.
  void setShippedBakeDirectory(std::filesystem::path directory) { shippedDirectory_ = std::move(directory); }
  void setSettings(const NavMeshSettings& settings);
  [[nodiscard]] const NavMeshSettings& settings() const { return settings_; }

  void processInput(Engine& engine) override;
  void sceneChanged(Engine& engine) override;

  // The mesh of the walkable surfaces now in the scene, rebuilt when they changed.
  const NavMesh& mesh(Engine& engine);
  [[nodiscard]] std::optional<glm::vec3> samplePosition(Engine& engine, glm::vec3 point, float maxDistance,
                                                        std::uint32_t areaMask = allNavAreas);
  // Whether the last build came from a bake, shipped or cached, rather than from Recast.
  [[nodiscard]] bool lastBuildFromCache() const { return fromCache_; }
  [[nodiscard]] bool lastBuildFromShippedBake() const { return fromShipped_; }
  // Meshes this system has built with Recast: the switches that stall a frame for most of a second.
  [[nodiscard]] int recastBuilds() const { return recastBuilds_; }

  // The walkable triangles of the scene's enabled surfaces, as the mesh is built from them.
  [[nodiscard]] static NavGeometry Gather(Engine& engine);

  // Called by agents and surfaces. An agent joins the crowd at the next frame or at its first query, so
  // settings made right after it was added count.
  void attach(NavMeshAgent& agent);
  void flushPending(Engine& engine);
  void detach(NavMeshAgent& agent);
  void surfacesChanged() { dirty_ = true; }
  [[nodiscard]] NavCrowd* crowd() { return crowd_.get(); }

 private:
  void rebuild(Engine& engine);
  [[nodiscard]] std::unique_ptr<NavMesh> loadShipped(std::uint64_t hash) const;

  NavMeshSettings settings_;
  std::filesystem::path cacheDirectory_;
  std::filesystem::path shippedDirectory_;
  std::unique_ptr<NavMesh> mesh_;
  std::unique_ptr<NavCrowd> crowd_;
  std::vector<Ref<NavMeshAgent>> agents_;
  std::vector<Ref<NavMeshAgent>> pending_;
  std::vector<Ref<NavMeshAgent>> batch_;  // pending_ while flushPending adds it
  bool dirty_ = true;
  bool fromCache_ = false;
  bool fromShipped_ = false;
  int recastBuilds_ = 0;
};

}  // namespace cm
