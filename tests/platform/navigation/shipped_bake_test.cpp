// Bakes shipped with the game: a scene whose surfaces match one loads it with no Recast build; a changed,
// damaged or missing bake falls back to building, logged. The city's own bake is what the build made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/engine.h"
#include "platform/kits/vehicles/traffic_manager.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "support/harness.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// The box is one unit high and centred at -0.5, so its top lies at y = 0. Width runs along x, and
// changing it changes the gathered geometry and so the hash.
std::string Ground(float width) {
  return R"({"objects": [{"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [)" +
         std::to_string(width) + R"(, 1, 40]}, {"type": "WalkableSurface"}]}]})";
}

// Each test starts with an empty folder of its own. ship fills it from a separate world, and
// loadGround points a new world at it and asks for the mesh, which is the moment a bake is either
// taken or passed over.
class ShippedBakeTest : public ::testing::Test {
 protected:
  // Bakes the ground of the given width into the shipped folder, as the build step does.
  void ship(float width, const std::string& name) {
    TestWorld baker;
    baker.loadText(Ground(width), "ground.json");
    const NavGeometry geometry = NavigationSystem::Gather(baker.engine());
    // The system's own settings are used because they are part of the hash; with others the bake
    // would not match at load.
    const auto mesh = NavMesh::Build(geometry, NavigationSystem::Of(baker.engine()).settings());
    // A fatal check in a helper leaves only the helper, so the calling test still goes on after a
    // failure here.
    ASSERT_TRUE(mesh->writeFile(folder / name));
  }
  NavigationSystem& loadGround(TestWorld& world, float width) {
    NavigationSystem& navigation = NavigationSystem::Of(world.engine());
    // Must come before the mesh is asked for, since that is when the folder is searched.
    navigation.setShippedBakeDirectory(folder);
    world.loadText(Ground(width), "ground.json");
    (void)navigation.mesh(world.engine());
    return navigation;
  }
  void SetUp() override {
    folder = fs::temp_directory_path() / ("cm_shipped_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
};

TEST_F(ShippedBakeTest, AMatchingBakeLoadsWithoutARecastBuild) {
  ship(40.0f, "ground.navmesh");
  TestWorld world;
  NavigationSystem& navigation = loadGround(world, 40.0f);
  EXPECT_EQ(navigation.recastBuilds(), 0);
  EXPECT_TRUE(navigation.lastBuildFromShippedBake());
  EXPECT_TRUE(navigation.samplePosition(world.engine(), {5.0f, 0.0f, 5.0f}, 0.5f));
  // Taking a bake is silent; the fallbacks are what gets logged.
  EXPECT_FALSE(world.log().contains("Navigation mesh"));
}

TEST_F(ShippedBakeTest, ChangedDamagedOrMissingBakesFallBackToABuild) {
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& file);
    const char* logged;
  };
  // The message tells two failures apart. A flipped byte or a halved file leaves the start of the
  // bake in place, so it is recognised and reported as damaged. Five bytes of text cannot hold the
  // header, so that file counts as no bake at all.
  const Case cases[] = {
      {"the geometry changed since the bake", nullptr, "no shipped bake"},
      {"a byte flipped in the tiles",
       [](const fs::path& file) {
         // Opened for both reading and writing so the file is not truncated and one byte is
         // replaced in place.
         std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(200);
         f.put('\x5a');
       },
       "is damaged"},
      {"cut short", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); },
       "is damaged"},
      {"not a bake at all", [](const fs::path& file) { std::ofstream(file, std::ios::trunc) << "hello"; },
       "no shipped bake"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This deletes the folder itself, so writing the bake has to create it again.
    fs::remove_all(folder);
    ship(40.0f, "ground.navmesh");
    if (c.spoil) c.spoil(folder / "ground.navmesh");
    TestWorld world;
    // The unspoilt case loads a wider ground than was baked.
    NavigationSystem& navigation = loadGround(world, c.spoil ? 40.0f : 60.0f);
    // Exactly one build and one log entry: the fallback must not repeat, and the mesh must still
    // be usable.
    EXPECT_EQ(navigation.recastBuilds(), 1);
    EXPECT_FALSE(navigation.lastBuildFromShippedBake());
    EXPECT_EQ(world.log().count(c.logged), 1);
    EXPECT_TRUE(navigation.samplePosition(world.engine(), {5.0f, 0.0f, 5.0f}, 0.5f));
  }
}

TEST_F(ShippedBakeTest, AMissingFolderBuildsAndAFolderOfOtherBakesIsSearched) {
  // Two bakes with different hashes; the matching one has to be found by its content, as neither
  // file name is handed to the system.
  ship(60.0f, "wide.navmesh");
  ship(40.0f, "narrow.navmesh");
  TestWorld world;
  EXPECT_EQ(loadGround(world, 40.0f).recastBuilds(), 0);
  fs::remove_all(folder);
  // A new world, since the first already holds its mesh and would not need the folder.
  TestWorld other;
  NavigationSystem& navigation = loadGround(other, 40.0f);
  EXPECT_EQ(navigation.recastBuilds(), 1);
  EXPECT_TRUE(navigation.samplePosition(other.engine(), {5.0f, 0.0f, 5.0f}, 0.5f));
}

// The game's own bake, made by the build from scenes/city.json.
class CityBakeTest : public ::testing::Test {
 protected:
  // At 0.05 seconds a frame, 20 frames make one game second.
  TestWorld world{{.game = true, .frameTime = 0.05f}};
};

TEST_F(CityBakeTest, TheSwitchIntoAMissionLoadsTheBuildsBakeAndBuildsNothing) {
  world.startShippedScene(3);
  world.frames(2);
  NavigationSystem& navigation = NavigationSystem::Of(world.engine());
  EXPECT_EQ(navigation.recastBuilds(), 0);
  EXPECT_TRUE(navigation.lastBuildFromShippedBake());
  // Comparing hashes proves the mesh in use is the one in the build's file, not merely some bake
  // that loaded.
  EXPECT_EQ(NavMesh::ReadBakeHash(fs::path(CM_BUILT_NAVMESH_DIR) / "city.navmesh"),
            navigation.mesh(world.engine()).hash());
  // The city's spawner has its mesh on the first frames and starts filling the streets.
  ASSERT_TRUE(TrafficManager::manager);
  EXPECT_GT(TrafficManager::manager->currentHumans, 0);
  // Fifteen game seconds, enough for the spawner to reach its limit.
  world.frames(300);
  EXPECT_EQ(TrafficManager::manager->currentHumans, TrafficManager::manager->maxHumans);
  EXPECT_EQ(TrafficManager::manager->maxHumans, 20);
}

TEST_F(CityBakeTest, AnAgentWalksDownTheStreetsToItsDestination) {
  world.loadFile(std::string(CM_SOURCE_SCENES_DIR) + "/city.json");
  SceneObject& walker = world->createObject("Walker");
  walker.setPosition(world->find("PlayerStart")->position());
  auto& agent = walker.addComponent<NavMeshAgent>();
  agent.speed = 6.0f;
  agent.stoppingDistance = 0.5f;
  // The agent moves the object but leaves its rotation alone, which the facing check at the end
  // relies on.
  agent.setUpdateRotation(false);
  world.frames(1);
  ASSERT_TRUE(agent.isOnNavMesh());
  // Round the corner of a block: the straight line runs through the building.
  const glm::vec3 goal{40.0f, 0.0f, 100.0f};
  ASSERT_TRUE(agent.SetDestination(goal));
  EXPECT_TRUE(agent.pathPending());
  world.frames(2);
  EXPECT_FALSE(agent.pathPending());
  // The remaining distance is measured along the path, so the way round the building must exceed
  // the straight line.
  EXPECT_GT(agent.remainingDistance(), glm::distance(walker.position(), goal) + 1.0f);
  EXPECT_GT(glm::length(agent.desiredVelocity()), 1.0f);
  const glm::quat facing = walker.rotation();
  // Sixty game seconds, at most 360 units at this speed.
  world.frames(1200);
  // The stopping distance of 0.5 plus a little slack.
  EXPECT_LE(glm::distance(walker.position(), agent.destination()), 0.6f);
  EXPECT_LE(agent.remainingDistance(), agent.stoppingDistance);
  EXPECT_LT(glm::length(agent.desiredVelocity()), 0.1f);
  EXPECT_EQ(walker.rotation(), facing);
  EXPECT_EQ(NavigationSystem::Of(world.engine()).recastBuilds(), 0);
}

}  // namespace
}  // namespace cm
