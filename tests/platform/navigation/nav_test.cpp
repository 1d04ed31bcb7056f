// Navigation mesh build, bake and queries, and crowd agents walking on it.
#include <gtest/gtest.h>

#include <DetourNavMesh.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/navigation/nav_crowd.h"
#include "platform/navigation/nav_mesh.h"

namespace cm {
namespace {

// Straight-line length in all three axes. Height counts as much as ground distance, which the
// search-distance checks below depend on.
float Distance(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Adds an axis-aligned box's six faces, top facing up.
void AddBox(NavGeometry& g, glm::vec3 lo, glm::vec3 hi, std::uint8_t area = 0) {
  // Indices are offset by the vertices already present, so a box can be added to geometry that
  // holds other shapes.
  const auto base = static_cast<std::uint32_t>(g.vertices.size());
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 6 (binary
    // 110) is therefore lo.x, hi.y, hi.z.
    g.vertices.emplace_back((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
  }
  // Corner order sets the winding. In the first face, 2 to 6 runs along +z and 2 to 7 along +x and
  // +z, whose cross product points up; reversed, the top would face down and not count as ground.
  const std::uint32_t faces[][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {0, 2, 3, 1},
                                    {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    // Each quad becomes the triangles 0-1-2 and 0-2-3 of its corners, hence two area entries per
    // face: areas holds one value per triangle, not per vertex.
    g.indices.insert(g.indices.end(),
                     {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
    g.areas.insert(g.areas.end(), {area, area});
  }
}

// A 20 x 20 floor in quads with upward winding, and a low block in the middle that agents walk around.
NavGeometry TestGround(std::uint8_t patchArea = 0) {
  NavGeometry g;
  const int n = 4;
  for (int z = 0; z <= n; ++z) {
    // Five by five vertices, 5 units apart, row by row in z; the index arithmetic below relies on
    // this order.
    for (int x = 0; x <= n; ++x) g.vertices.emplace_back(-10.0f + 5.0f * x, 0.0f, -10.0f + 5.0f * z);
  }
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      const auto a = static_cast<std::uint32_t>(z * (n + 1) + x);
      // The vertex one row further along z. For x = 1, z = 2, a is 11 and b is 16. Going a, b, b +
      // 1 keeps the normal pointing up.
      const std::uint32_t b = a + n + 1;
      // The far corner quad may carry another area, for mask tests.
      const std::uint8_t area = (x == n - 1 && z == n - 1) ? patchArea : 0;
      g.indices.insert(g.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
      g.areas.insert(g.areas.end(), {area, area});
    }
  }
  // The floor contributes 32 triangles and the block 12, so the arrays hold 132 indices and 44
  // areas.
  AddBox(g, glm::vec3(-2.0f, 0.0f, -2.0f), glm::vec3(2.0f, 1.5f, 2.0f));
  return g;
}

NavMeshSettings TestSettings() {
  NavMeshSettings s;
  // With tiles of 32 cells, one tile spans 32 * 0.2 = 6.4 units, so the 20-unit floor needs four
  // tiles along each side.
  s.cellSize = 0.2f;
  s.cellHeight = 0.1f;
  s.tileSize = 32;  // several tiles, so paths cross tile borders
  return s;
}

// The mesh is built once per suite and shared as const, because building is the slow part.
// NavCrowdTest inherits these static hooks, so it builds its own mesh into the same pointer after
// this suite has released its one, or the other way round.
class NavMeshTest : public ::testing::Test {
 protected:
  // Ownership passes from the smart pointer to the static pointer here; TearDownTestSuite is what
  // deletes it.
  static void SetUpTestSuite() { mesh_ = NavMesh::Build(TestGround(), TestSettings()).release(); }
  static void TearDownTestSuite() {
    delete mesh_;
    mesh_ = nullptr;
  }
  static const NavMesh& mesh() { return *mesh_; }

 private:
  static NavMesh* mesh_;
};
NavMesh* NavMeshTest::mesh_ = nullptr;

TEST_F(NavMeshTest, TiledBuildCoversTheFloorInsideTheAgentRadius) {
  EXPECT_GT(mesh().tileCount(), 4);
  const NavMesh::Triangulation t = mesh().triangulation();
  ASSERT_FALSE(t.indices.empty());
  ASSERT_EQ(t.indices.size() % 3, 0u);
  EXPECT_EQ(t.areas.size(), t.indices.size() / 3);
  // Starting far outside the floor lets the first vertex replace both bounds.
  glm::vec3 lo(1e9f);
  glm::vec3 hi(-1e9f);
  for (std::uint32_t i : t.indices) {
    // Fatal on purpose: the next lines read the vertex at this index.
    ASSERT_LT(i, t.vertices.size());
    lo = glm::min(lo, t.vertices[i]);
    hi = glm::max(hi, t.vertices[i]);
  }
  // The floor ends at -10 and the mesh is pulled in by the agent radius. The tolerance accepts
  // -9.8 to -9.0, so an edge left at -10 fails.
  EXPECT_NEAR(lo.x, -9.4f, 0.4f);
  EXPECT_NEAR(hi.z, 9.4f, 0.4f);
  EXPECT_NEAR(lo.y, 0.0f, 0.2f);
  EXPECT_NEAR(hi.y, 1.5f, 0.2f);  // the block's top is walkable, if cut off
}

// The floor is at height 0 and its area is 0, so a point's height is its distance from the mesh,
// and mask 1u admits the floor while ~1u admits all areas but that one. A point 1.2 up is out of
// reach at 1.0 and within reach at 2.0.
TEST_F(NavMeshTest, NearestPointHonoursSearchDistanceAndAreaMask) {
  struct Case {
    const char* name;
    glm::vec3 point;
    float distance;
    std::uint32_t mask;
    bool found;
  };
  const Case cases[] = {
      {"just above the floor", {5, 0.9f, 5}, 1.0f, allNavAreas, true},
      {"too high above", {5, 1.2f, 5}, 1.0f, allNavAreas, false},
      {"high but searched wide", {5, 1.2f, 5}, 2.0f, allNavAreas, true},
      {"far outside", {30, 0, 30}, 5.0f, allNavAreas, false},
      {"first area only", {5, 0.5f, 5}, 1.0f, 1u, true},
      {"other areas only", {5, 0.5f, 5}, 1.0f, ~1u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = mesh().nearestPoint(c.point, c.distance, c.mask);
    // Fatal when the outcome differs, so the checks on the hit run only for the expected result.
    ASSERT_EQ(hit.has_value(), c.found);
    if (hit) {
      EXPECT_NEAR(hit->y, 0.0f, 0.15f);
      EXPECT_LE(Distance(*hit, c.point), c.distance);
    }
  }

  // Off the edge and up: inside a box of the search distance, outside its sphere.
  const glm::vec3 corner(10.2f, 0.95f, 0.0f);
  // The mesh edge lies near x = 9.4, so the offsets are roughly 0.8 sideways and 0.95 up, about
  // 1.24 in a straight line. Each offset alone is smaller than that distance.
  const auto wide = mesh().nearestPoint(corner, 3.0f);
  ASSERT_TRUE(wide.has_value());
  const float reach = Distance(*wide, corner);
  ASSERT_GT(reach, 1.0f);
  // A search that tested only a box would still accept this point, as both offsets fit within the
  // slightly shortened distance.
  EXPECT_FALSE(mesh().nearestPoint(corner, reach - 0.01f).has_value());
  EXPECT_TRUE(mesh().nearestPoint(corner, reach + 0.01f).has_value());
}

TEST_F(NavMeshTest, PathGoesAroundTheBlockAndEndsAtTheGoal) {
  std::vector<glm::vec3> corners;
  // The straight line between these points crosses the block, so a valid path needs at least one
  // turn besides its two ends.
  ASSERT_TRUE(mesh().findPath({-8, 0, 0}, {8, 0, 0.5f}, corners));
  ASSERT_GE(corners.size(), 3u);
  EXPECT_LT(Distance(corners.front(), {-8, 0, 0}), 0.3f);
  EXPECT_LT(Distance(corners.back(), {8, 0, 0.5f}), 0.3f);
  float length = 0.0f;
  for (std::size_t i = 1; i < corners.size(); ++i) {
    length += Distance(corners[i - 1], corners[i]);
    const glm::vec3 mid = 0.5f * (corners[i - 1] + corners[i]);
    // A segment driven straight through would have its middle inside the block's footprint; the
    // direct line's middle is (0, 0, 0.25).
    EXPECT_FALSE(std::abs(mid.x) < 2.0f && std::abs(mid.z) < 2.0f) << "cuts through the block";
  }
  // The direct distance is about 16.01, so this length proves a detour.
  EXPECT_GT(length, 16.5f);
  // The goal is off the mesh. The vector still holds the earlier path, so a failed search has to
  // clear it.
  EXPECT_FALSE(mesh().findPath({-8, 0, 0}, {40, 0, 0}, corners));
  EXPECT_TRUE(corners.empty());
}

// FNV-1a, as the bake's trailer uses, so a test can forge a bake whose checksum still matches.
void Reseal(std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  // The last eight bytes hold the checksum and are left out of it. The buffer must have at least
  // eight bytes, and the result has to equal what the loader computes, or a resealed case would be
  // refused for its checksum before its real damage is looked at.
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  std::memcpy(bytes.data() + bytes.size() - 8, &h, 8);
}

TEST_F(NavMeshTest, BakeRoundTripsAndDamagedBakesAreRefused) {
  const std::vector<std::uint8_t> bytes = mesh().serialize();
  const auto loaded = NavMesh::Load(bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->polygonCount(), mesh().polygonCount());
  EXPECT_EQ(loaded->hash(), mesh().hash());
  const auto a = mesh().nearestPoint({3, 0.5f, -6}, 1.0f);
  const auto b = loaded->nearestPoint({3, 0.5f, -6}, 1.0f);
  ASSERT_TRUE(a && b);
  // Exact equality is intended: the reloaded tiles hold the same data, so a query should give the
  // same floats.
  EXPECT_EQ(*a, *b);

  // Header: magic, version, hash, origin, tile sizes, limits, tile count (48 bytes); then each tile's
  // size and its Detour header, whose polygon count sits 24 bytes in.
  constexpr std::size_t firstTilePolyCount = 48 + 4 + 24;
  struct Damage {
    const char* name;
    void (*apply)(std::vector<std::uint8_t>&);
  };
  const Damage damages[] = {
      {"empty", [](std::vector<std::uint8_t>& v) { v.clear(); }},
      {"truncated", [](std::vector<std::uint8_t>& v) { v.resize(v.size() / 2); }},
      {"flipped byte", [](std::vector<std::uint8_t>& v) { v[v.size() / 2] ^= 0x40; }},
      {"resealed wrong magic",
       [](std::vector<std::uint8_t>& v) {
         v[0] ^= 1;
         Reseal(v);
       }},
      {"resealed polygon count",
       [](std::vector<std::uint8_t>& v) {
         // The second byte of a little-endian count, so this bit shifts the polygon count by 4096
         // while the checksum stays valid.
         v[firstTilePolyCount + 1] ^= 0x10;
         Reseal(v);
       }},
      {"resealed vertex index",
       [](std::vector<std::uint8_t>& v) {
         // First polygon's first vertex index, past the tile header and its vertices.
         std::int32_t vertCount = 0;
         // In dtMeshHeader the vertex count directly follows the polygon count.
         std::memcpy(&vertCount, v.data() + firstTilePolyCount + 4, 4);
         // Each vertex is three floats, 12 bytes, and the polygons come straight after the
         // vertices.
         const std::size_t polys = 48 + 4 + sizeof(dtMeshHeader) + static_cast<std::size_t>(vertCount) * 12;
         // A dtPoly begins with a four-byte link, then its 16-bit vertex indices. Both bytes at
         // 0xff make index 65535, far past the tile's vertices.
         v[polys + 4] = 0xff;
         v[polys + 5] = 0xff;
         Reseal(v);
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // Each case damages its own copy, so no damage carries into the next.
    std::vector<std::uint8_t> copy = bytes;
    d.apply(copy);
    EXPECT_EQ(NavMesh::Load(copy), nullptr);
  }
}

TEST(NavMeshCache, SecondLoadComesFromTheBakeAndDamageOrChangeRebuilds) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("cm-nav-cache-" + std::to_string(::getpid()));
  // A leftover bake would turn the first load into a cache hit.
  std::filesystem::remove_all(dir);
  const NavGeometry ground = TestGround();
  // Starts as true so that the first call has to write false itself.
  bool fromCache = true;
  const auto built = NavMesh::LoadOrBuild(ground, TestSettings(), dir, &fromCache);
  EXPECT_FALSE(fromCache);
  const auto path = NavMesh::BakePath(dir, built->hash());
  ASSERT_TRUE(std::filesystem::exists(path));

  const auto cached = NavMesh::LoadOrBuild(ground, TestSettings(), dir, &fromCache);
  EXPECT_TRUE(fromCache);
  EXPECT_EQ(cached->polygonCount(), built->polygonCount());

  { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a bake"; }
  // The file sits under the right name but its content is refused, so the mesh is built anew and
  // the bake replaced, as the following load shows.
  NavMesh::LoadOrBuild(ground, TestSettings(), dir, &fromCache);
  EXPECT_FALSE(fromCache);
  NavMesh::LoadOrBuild(ground, TestSettings(), dir, &fromCache);
  EXPECT_TRUE(fromCache) << "the rebuild rewrote the bake";

  NavMeshSettings wider = TestSettings();
  wider.agentRadius = 1.0f;
  // The hash covers the settings as well as the geometry. A bake for another agent radius
  // therefore has its own name and cannot be picked up by mistake.
  EXPECT_NE(NavMesh::GeometryHash(ground, wider), built->hash());
  NavMesh::LoadOrBuild(ground, wider, dir, &fromCache);
  EXPECT_FALSE(fromCache);
  std::filesystem::remove_all(dir);
}

// Malformed input must throw, while geometry with no triangles is valid and gives a mesh of zero
// tiles in which searches find nothing.
TEST(NavMeshBuild, RejectsBadInputAndAcceptsNothingToWalkOn) {
  struct Case {
    const char* name;
    void (*spoil)(NavGeometry&, NavMeshSettings&);
  };
  const Case cases[] = {
      {"index out of range", [](NavGeometry& g, NavMeshSettings&) { g.indices[4] = 9999; }},
      {"half a triangle", [](NavGeometry& g, NavMeshSettings&) { g.indices.pop_back(); }},
      {"area out of range", [](NavGeometry& g, NavMeshSettings&) { g.areas[0] = navAreaCount; }},
      {"areas missing", [](NavGeometry& g, NavMeshSettings&) { g.areas.pop_back(); }},
      {"vertex not finite", [](NavGeometry& g, NavMeshSettings&) { g.vertices[0].x = NAN; }},
      {"zero cell size", [](NavGeometry&, NavMeshSettings& s) { s.cellSize = 0.0f; }},
      {"tiny tiles", [](NavGeometry&, NavMeshSettings& s) { s.tileSize = 4; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh input for each case, so that one spoilt value alone causes the throw.
    NavGeometry g = TestGround();
    NavMeshSettings s = TestSettings();
    c.spoil(g, s);
    EXPECT_THROW(NavMesh::Build(g, s), std::invalid_argument);
  }
  const auto empty = NavMesh::Build(NavGeometry{}, TestSettings());
  EXPECT_EQ(empty->tileCount(), 0);
  EXPECT_FALSE(empty->nearestPoint({0, 0, 0}, 100.0f).has_value());
}

TEST(NavMeshAreas, MaskSeparatesAreasAndNotWalkableIsLeftOut) {
  // The patch is the corner quad, x and z from 5 to 10, marked as area 3; the rest of the ground
  // stays area 0.
  const auto patched = NavMesh::Build(TestGround(3), TestSettings());
  const glm::vec3 onPatch(8, 0.3f, 8);
  EXPECT_TRUE(patched->nearestPoint(onPatch, 0.5f, 1u << 3).has_value());
  EXPECT_FALSE(patched->nearestPoint({-8, 0.3f, -8}, 0.5f, 1u << 3).has_value());
  const auto floorOnly = patched->nearestPoint(onPatch, 0.5f, 1u);
  // Finding nothing is fine. A hit must be further than the patch directly below, which is 0.3
  // down.
  EXPECT_TRUE(!floorOnly || Distance(*floorOnly, onPatch) > 0.3f);

  const auto holed = NavMesh::Build(TestGround(notWalkableArea), TestSettings());
  // The default mask does not leave the area out, so finding nothing means no polygon was made
  // there.
  EXPECT_FALSE(holed->nearestPoint(onPatch, 0.5f).has_value());
}

// Agents: one walks around the block to the far side and stops within its stopping distance.
class NavCrowdTest : public NavMeshTest {
 protected:
  NavCrowd crowd{mesh()};
  // Kept across calls to walkUntilArrived, whose limit applies to the running total; reset it
  // before timing another walk.
  int updates = 0;

  // Steps the crowd until the agent is near its goal and no longer wants to move. The 0.05 floor
  // gives an agent with stopping distance zero some room, and hasPath keeps an agent without a
  // path from counting as arrived. The default limit is 800 * 0.05 = 40 simulated seconds.
  bool walkUntilArrived(AgentId id, int limit = 800) {
    for (; updates < limit; ++updates) {
      crowd.update(0.05f);
      if (crowd.hasPath(id) && crowd.remainingDistance(id) <= std::max(crowd.stoppingDistance(id), 0.05f) &&
          crowd.desiredVelocity(id) == glm::vec3(0.0f)) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(NavCrowdTest, AgentReachesDestinationAndStopsWithinStoppingDistance) {
  for (float stopping : {0.0f, 1.5f}) {
    SCOPED_TRACE(stopping);
    AgentSettings settings;
    settings.stoppingDistance = stopping;
    const AgentId agent = crowd.add({-8, 0, -1}, settings);
    ASSERT_TRUE(crowd.isOnNavMesh(agent));
    const glm::vec3 goal(8, 0, 1);
    ASSERT_TRUE(crowd.setDestination(agent, goal));
    // Setting a destination only queues the request; the path is found during update.
    EXPECT_TRUE(crowd.pathPending(agent));
    crowd.update(0.05f);
    EXPECT_FALSE(crowd.pathPending(agent));
    // The straight distance is about 16.12, and the way round the block is no shorter.
    EXPECT_GT(crowd.remainingDistance(agent), 16.0f);
    EXPECT_GT(glm::length(crowd.desiredVelocity(agent)), 1.0f);

    // The second stopping distance would otherwise start with the first walk's count used up.
    updates = 0;
    ASSERT_TRUE(walkUntilArrived(agent));
    EXPECT_LT(Distance(crowd.destination(agent), goal), 0.2f);
    const float left = Distance(crowd.position(agent), crowd.destination(agent));
    EXPECT_LE(left, stopping + 0.1f);
    if (stopping > 0.0f) {
      EXPECT_GT(left, stopping - 0.5f) << "stopped early, as asked";
    }
    const glm::vec3 stoppedAt = crowd.position(agent);
    for (int i = 0; i < 20; ++i) crowd.update(0.05f);
    // One more simulated second must not make the agent creep or jitter around its goal.
    EXPECT_LT(Distance(crowd.position(agent), stoppedAt), 0.05f);
    EXPECT_EQ(crowd.desiredVelocity(agent), glm::vec3(0.0f));
    crowd.remove(agent);
    EXPECT_FALSE(crowd.isValid(agent));
  }
}

TEST_F(NavCrowdTest, HeadingFollowsTheWalk) {
  const AgentId agent = crowd.add({-8, 0, 6});
  ASSERT_TRUE(crowd.setDestination(agent, {8, 0, 6}));
  for (int i = 0; i < 30; ++i) crowd.update(0.05f);
  const glm::vec3 forward = crowd.heading(agent) * glm::vec3(0, 0, 1);
  // The forward axis is +z at rest, so x above 0.9 means the agent has turned to within about 26
  // degrees of its walk along +x.
  EXPECT_GT(forward.x, 0.9f);
}

TEST_F(NavCrowdTest, DisabledAgentStaysPutAndForgetsItsPath) {
  const AgentId agent = crowd.add({-8, 0, 6});
  ASSERT_TRUE(crowd.setDestination(agent, {8, 0, 6}));
  for (int i = 0; i < 20; ++i) crowd.update(0.05f);
  crowd.setEnabled(agent, false);
  const glm::vec3 held = crowd.position(agent);
  // Shows the agent had really walked over a unit before it was disabled.
  EXPECT_GT(held.x, -7.0f);
  for (int i = 0; i < 20; ++i) crowd.update(0.05f);
  EXPECT_EQ(crowd.position(agent), held);
  EXPECT_FALSE(crowd.setDestination(agent, {8, 0, 6}));
  crowd.setEnabled(agent, true);
  EXPECT_TRUE(crowd.enabled(agent));
  // Enabling does not resume the old walk; the caller has to set a destination again.
  EXPECT_FALSE(crowd.hasPath(agent));
  EXPECT_LT(Distance(crowd.position(agent), held), 0.3f);
  for (int i = 0; i < 20; ++i) crowd.update(0.05f);
  EXPECT_LT(Distance(crowd.position(agent), held), 0.3f);
}

TEST_F(NavCrowdTest, AgentsOffTheMeshOrOutsideTheirAreasGetNoDestination) {
  const AgentId lost = crowd.add({50, 0, 50});
  // An agent off the mesh still gets a valid id; it is the destination that is refused.
  ASSERT_TRUE(lost);
  EXPECT_FALSE(crowd.isOnNavMesh(lost));
  EXPECT_FALSE(crowd.setDestination(lost, {0, 0, 8}));

  AgentSettings picky;
  // The ground has no area 5, so this agent may walk nowhere although it stands over the floor.
  picky.areaMask = 1u << 5;
  const AgentId agent = crowd.add({-8, 0, 6}, picky);
  EXPECT_FALSE(crowd.setDestination(agent, {8, 0, 6}));
  EXPECT_FALSE(crowd.setDestination(crowd.add({-8, 0, 6}), {200, 0, 6}));
}

}  // namespace
}  // namespace cm
