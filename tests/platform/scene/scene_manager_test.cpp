// The build list: read under bounds, refused whole with a reason that names the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_manager.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// Each test gets a scratch directory of its own, made before it runs and deleted after, where
// write puts the text of a build list and returns the path to load. The tests hand such paths to
// loadBuildList and look either at the entries read or, for a refused list, at the SceneFileError
// text and at the entries the manager held before.
class BuildListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes running side by side out of each
    // other's directory.
    dir_ = fs::temp_directory_path() / ("cm_build_list_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& text) const {
    const auto path = (dir_ / "build.json").string();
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
  // Brackets are balanced, 100 open and 100 closed, so the JSON is well formed and its depth is
  // the only ground for refusal.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  struct Case {
    const char* what;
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
    // A new manager with one known entry for each case: a load that cleared or half filled the
    // list before failing would change the count or lose "Kept".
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

}  // namespace
}  // namespace cm
