// The build list: read under bounds, refused whole with a reason that names the file; background loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_manager.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// Checks that a scene manager reads a build list from disk or refuses it, and that a background
// load hands over its scene only after enough frames and seconds. The fixture gives each build
// list test its own directory; write() puts the JSON text there and returns the path to pass to
// loadBuildList. The background load needs no files: a list is set in memory, advance is called
// once per frame until it returns the scene index, and switched then completes the load.
class BuildListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests in parallel processes from sharing or deleting
    // each other's files.
    dir_ = fs::temp_directory_path() / ("cm_build_list_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& text) const {
    const auto path = (dir_ / "build.json").string();
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the path is returned; a second call replaces the file.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path dir_;
};

TEST_F(BuildListTest, ReadsScenesWithFilesBesideTheList) {
  SceneManager scenes;
  scenes.loadBuildList(
      write(R"({"scenes":[{"name":"Menu","file":"menu.json"},{"name":"L1","file":"l1.json"}]})"));
  ASSERT_EQ(scenes.sceneCount(), 2);
  EXPECT_EQ(scenes.buildList()[1].name, "L1");
  EXPECT_EQ(fs::path(scenes.buildList()[1].file), dir_ / "l1.json");
}

TEST_F(BuildListTest, OverDeepOversizedAndMissingListsAreRefusedKeepingTheOldList) {
  // The brackets balance, so depth is the only reason to refuse this text.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  struct Case {
    const char* what;
    // Run only when its case comes up: two cases write the same build.json, so making both up
    // front would leave just the later content.
    std::function<std::string()> make;  // returns the path to load
    const char* says;
  };
  const Case cases[] = {
      {"nested far past a build list", [&] { return write(R"({"scenes":[],"x":)" + deep + "}"); },
       "build.json: JSON nests deeper than"},
      // Sparse, so the test costs nothing; a reader that slurps the file would read 64 MiB of NULs.
      {"oversized",
       [&] {
         const auto path = write(R"({"scenes":[]})");
         fs::resize_file(path, std::uintmax_t{64} << 20);
         return path;
       },
       "build.json: larger than the bound of"},
      {"missing", [&] { return (dir_ / "absent.json").string(); }, "absent.json: cannot open"},
  };
  for (const auto& c : cases) {
    SceneManager scenes;
    scenes.setBuildList({{"Kept", "kept.json"}});
    try {
      scenes.loadBuildList(c.make());
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SceneFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << " gave: " << e.what();
    }
    EXPECT_EQ(scenes.sceneCount(), 1) << c.what;
    EXPECT_EQ(scenes.indexOf("Kept"), 0) << c.what;
  }
}

// Frames alone for fixed-step runs; in real time the bar also takes its seconds, filling as they pass.
TEST(BackgroundLoad, TakesItsFramesAndItsRealSecondsWithTheProgressOfTheSlowerOfThem) {
  struct Case {
    const char* what;
    double minimumSeconds, frameSeconds;
    // Both minimums must be met: 0.5 s at 1/60 s takes 30 frames, while at 0.25 s two frames fill
    // the time but the load still waits for its fourth.
    int switchesAfter;  // frames
  } cases[] = {
      {"fixed frames: four of them", 0.0, 1.0 / 60.0, 4},
      {"real time at 60 fps: half a second", 0.5, 1.0 / 60.0, 30},
      {"real time on a slow machine: the frames still count", 0.5, 0.25, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneManager scenes;
    scenes.setBuildList({{"A", "a.json"}, {"B", "b.json"}});
    scenes.minimumLoadSeconds = c.minimumSeconds;
    auto load = scenes.loadSceneAsync(1);
    ASSERT_TRUE(load);
    float last = 0.0f;
    int frames = 0;
    std::optional<int> next;
    while (!next && frames < 1000) {
      next = scenes.advance(c.frameSeconds);
      ++frames;
      EXPECT_GE(load->progress(), last) << "never backwards";
      EXPECT_LE(load->progress(), 0.9f);
      last = load->progress();
    }
    EXPECT_EQ(frames, c.switchesAfter);
    EXPECT_EQ(next, 1);
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    // Progress stops at 0.9 while the load waits; isDone is expected once the switch has been
    // reported.
    scenes.switched(1);
    EXPECT_TRUE(load->isDone());
  }
}

}  // namespace
}  // namespace cm
