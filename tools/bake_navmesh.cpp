// Build step: bakes a scene's navigation mesh into the file the game ships and loads on the scene switch.
#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "game/components.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/navigation_system.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_system.h"
#include "platform/setup/engine_components.h"

namespace {

int Bake(const std::string& scene, const std::filesystem::path& out) {
  using namespace cm;
  RegisterEngineComponents(ComponentRegistry::Global());
  // The city carries gameplay components too (its HUD); the loader refuses a file with unknown types.
  RegisterGameComponents(ComponentRegistry::Global());
  Engine engine;
  InstallEngineSystems(engine);
  SceneSystem::Of(engine).loadAdditive(scene);
  NavigationSystem& navigation = NavigationSystem::Of(engine);
  const NavGeometry geometry = NavigationSystem::Gather(engine);
  const std::uint64_t hash = NavMesh::GeometryHash(geometry, navigation.settings());

  // Relinking the tool after an unrelated change must not cost a five-second build: the hash covers
  // the geometry, the settings and the bake format, so a file that already carries it is current.
  if (NavMesh::ReadBakeHash(out) == hash) {
    if (auto existing = NavMesh::LoadFile(out); existing && existing->hash() == hash) {
      // Written again rather than touched: the browser build's library sets a file's time wrongly.
      if (!existing->writeFile(out)) {
        std::cerr << out.string() << ": cannot write the navigation mesh\n";
        return 1;
      }
      std::cout << fmt::format("{}: up to date ({:016x})\n", out.string(), hash);
      return 0;
    }
  }
  const auto started = std::chrono::steady_clock::now();
  const auto mesh = NavMesh::Build(geometry, navigation.settings());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!mesh->writeFile(out)) {
    std::cerr << out.string() << ": could not be written\n";
    return 1;
  }
  std::cout << fmt::format("{}: {} triangles in, {} polygons in {} tiles, {:016x}, {:.1f} s\n", out.string(),
                           geometry.indices.size() / 3, mesh->polygonCount(), mesh->tileCount(), hash,
                           seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: cm_bake_navmesh SCENE.json OUT.navmesh\n";
    return 2;
  }
  try {
    return Bake(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
}
