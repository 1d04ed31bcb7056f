// A steady frame of the game as it ships allocates nothing, in the menu and in city missions: among them a
// minute of the gang mission left to itself, its traffic and pedestrians coming and going.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "flow/ProfileStore.h"
#include "game/components.h"
#include "platform/core/engine.h"
#include "platform/kits/vehicles/traffic_driver.h"
#include "platform/profile/profile_database.h"
#include "platform/scene/scene_system.h"
#include "platform/setup/engine_components.h"
#include "support/alloc_counter.h"

namespace cm {
namespace {

// Build indices in scenes/build.json.
constexpr int kMenu = 2;
constexpr int kLevel3 = 3;
constexpr int kLevel12 = 12;  // the gang mission in the same city

struct Window {
  int scene;
  int settle;  // frames before counting
  int counted;
};

class SteadyFrameAllocationsTest : public ::testing::TestWithParam<Window> {
 protected:
  void SetUp() override {
    RegisterEngineComponents(ComponentRegistry::Global());
    RegisterGameComponents(ComponentRegistry::Global());
    ProfileStore::Use(ProfileDatabase::InMemory());
  }
};

// Frames with a 60 Hz frame time take zero, one or two physics steps, so both kinds are counted.
TEST_P(SteadyFrameAllocationsTest, AFrameAfterTheSceneSettledAllocatesNothing) {
  Engine engine;
  InstallEngineSystems(engine);
  SceneSystem::Of(engine).loadBuildList(std::string(CM_SOURCE_SCENES_DIR) + "/build.json");
  const Window window = GetParam();
  SceneSystem::Of(engine).switchScene(window.scene);
  for (int i = 0; i < window.settle; ++i) engine.frame(1.0f / 60.0f);
  ASSERT_EQ(SceneSystem::Of(engine).activeIndex(), window.scene);
  // A city frame without cars under way would not be the frame the player sees.
  if (window.scene != kMenu) {
    ASSERT_FALSE(engine.findObjectsOfType<TrafficDriver>().empty());
  }
  const alloc::LibraryAllocationsCounted counting;
  const long before = alloc::AllocationCount();
  for (int i = 0; i < window.counted; ++i) engine.frame(1.0f / 60.0f);
  EXPECT_EQ(alloc::AllocationCount() - before, 0) << "in scene " << SceneSystem::Of(engine).activeName();
}

INSTANTIATE_TEST_SUITE_P(MenuAndCityMission, SteadyFrameAllocationsTest,
                         ::testing::Values(Window{kMenu, 600, 120}, Window{kLevel3, 600, 120},
                                           Window{kLevel12, 3600, 1800}));

}  // namespace
}  // namespace cm
