// Navigation mesh: built with Recast from walkable triangles, baked to bytes, queried with Detour.
#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;

namespace cm {

// Detour filters on 16 polygon flags, one per area.
inline constexpr int navAreaCount = 16;
inline constexpr std::uint32_t allNavAreas = ~0u;
// Triangles of this area are left out of the mesh (obstacles, roofs nobody should walk on).
inline constexpr std::uint8_t notWalkableArea = 1;

// The scene's walkable static geometry, as one triangle soup.
struct NavGeometry {
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
  std::vector<std::uint8_t> areas;     // one per triangle, 0 .. navAreaCount - 1; empty means all area 0
};

struct NavMeshSettings {
  float cellSize = 0.3f;                // world units, horizontal voxel size [0.01 .. 10]
  float cellHeight = 0.2f;              // world units, vertical voxel size [0.01 .. 10]
  float agentHeight = 2.0f;             // world units, clearance an agent needs overhead [> 0]
  float agentRadius = 0.5f;             // world units, walls are kept this far away [>= 0]
  float agentMaxClimb = 0.75f;          // world units, highest step an agent takes [>= 0]
  float agentMaxSlope = 45.0f;          // degrees, steepest walkable ground [0 .. 90]
  float minRegionArea = 2.0f;           // world units squared; smaller islands are dropped
  float mergeRegionArea = 20.0f;        // world units squared; smaller regions merge with neighbours
  float maxEdgeLength = 12.0f;          // world units, longest polygon edge along a wall [>= 0]
  float maxSimplificationError = 1.3f;  // cells, how far a simplified wall may stray [>= 0]
  float detailSampleDistance = 6.0f;    // cells, spacing of height samples [0 or >= 0.9]
  float detailSampleMaxError = 1.0f;    // cell heights, allowed height error of the detail mesh
  int tileSize = 128;                   // cells per tile side [16 .. 1024]
};

class NavMesh {
 public:
  struct Triangulation {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint8_t> areas;  // per triangle
  };

  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Throws std::invalid_argument for bad geometry or settings, std::runtime_error if Recast fails.
  static std::unique_ptr<NavMesh> Build(const NavGeometry& geometry, const NavMeshSettings& settings = {});
  // Null when the bytes are not a whole, consistent bake.
  static std::unique_ptr<NavMesh> Load(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::vector<std::uint8_t> serialize() const;

  // Identifies a bake: the geometry and every setting that shapes the mesh.
  static std::uint64_t GeometryHash(const NavGeometry& geometry, const NavMeshSettings& settings);
  // Loads the bake of this geometry from cacheDir, or builds it and stores the bake there. A damaged or
  // stale file is rebuilt; an unwritable directory only costs the next load its speed.
  static std::unique_ptr<NavMesh> LoadOrBuild(const NavGeometry& geometry, const NavMeshSettings& settings,
                                              const std::filesystem::path& cacheDir,
                                              bool* fromCache = nullptr);
  static std::filesystem::path BakePath(const std::filesystem::path& cacheDir, std::uint64_t hash);
  // A whole bake file; null when it is missing, unreadable or not a whole, consistent bake.
  static std::unique_ptr<NavMesh> LoadFile(const std::filesystem::path& path);
  // The geometry hash a bake file says it was built from, read from its header alone (not checked).
  static std::optional<std::uint64_t> ReadBakeHash(const std::filesystem::path& path);
  // Written aside and renamed, so a reader never sees half a file. False when it could not be written.
  bool writeFile(const std::filesystem::path& path) const;

  [[nodiscard]] std::uint64_t hash() const { return hash_; }
  [[nodiscard]] int tileCount() const;
  [[nodiscard]] int polygonCount() const;

  // Every polygon as a fan of triangles; vertices repeat between tiles.
  [[nodiscard]] Triangulation triangulation() const;

  // The box round every vertex of every tile, in world units: what a random destination is drawn from.
  struct Box {
    glm::vec3 low{0.0f};
    glm::vec3 high{0.0f};
  };
  // Measured once when the mesh is built or loaded, so asking allocates nothing; none for an empty mesh.
  [[nodiscard]] const std::optional<Box>& bounds() const { return bounds_; }

  // Nearest mesh point within maxDistance of point, on the areas of areaMask; none when there is none.
  [[nodiscard]] std::optional<glm::vec3> nearestPoint(glm::vec3 point, float maxDistance,
                                                      std::uint32_t areaMask = allNavAreas) const;

  // Corners of the path from start to end (both snapped to the mesh within searchDistance), end included.
  // False when either end is off the mesh; a partial path that ends nearest the goal still counts.
  bool findPath(glm::vec3 start, glm::vec3 end, std::vector<glm::vec3>& corners,
                std::uint32_t areaMask = allNavAreas, float searchDistance = 2.0f) const;

  [[nodiscard]] dtNavMesh& detour() const { return *mesh_; }

 private:
  NavMesh();
  void initQuery();
  void measure();

  struct MeshDeleter {
    void operator()(dtNavMesh* mesh) const;
  };
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* query) const;
  };
  std::unique_ptr<dtNavMesh, MeshDeleter> mesh_;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;  // Detour queries keep scratch state
  std::uint64_t hash_ = 0;
  std::optional<Box> bounds_;
};

}  // namespace cm
