// The bake step: writes the scene's mesh, leaves a bake that still matches alone (so a relink costs no
// Recast build), rewrites it when the walkable geometry changes, and fails the build on a bad scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/navigation/nav_mesh.h"

namespace {

namespace fs = std::filesystem;

void WriteScene(const fs::path& path, int width) {
  std::ofstream(path, std::ios::trunc)
      << R"({"objects": [{"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [)"
      << width << R"(, 1, 30]}, {"type": "WalkableSurface"}]}]})";
}

int Bake(const fs::path& scene, const fs::path& out) {
  const std::string command = std::string("'") + CM_BAKE_NAVMESH_EXE + "' '" + scene.string() + "' '" +
                              out.string() + "' > '" + scene.string() + ".txt' 2>&1";
  return std::system(command.c_str());
}

// What the last run printed.
std::string Printed(const fs::path& scene) {
  std::ifstream in(scene.string() + ".txt");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(NavMeshBakeTool, WritesOnceLeavesAMatchingBakeAndRewritesAChangedOne) {
  const fs::path folder = fs::temp_directory_path() / ("cm_bake_tool_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path scene = folder / "ground.json";
  const fs::path out = folder / "baked" / "ground.navmesh";

  WriteScene(scene, 30);
  ASSERT_EQ(Bake(scene, out), 0) << Printed(scene);
  const auto first = cm::NavMesh::ReadBakeHash(out);
  ASSERT_TRUE(first);
  ASSERT_TRUE(cm::NavMesh::LoadFile(out));
  const auto written = fs::last_write_time(out);

  // The second run only touches the file, so the build sees it as newer than its inputs.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(Bake(scene, out), 0) << Printed(scene);
  EXPECT_NE(Printed(scene).find("up to date"), std::string::npos) << Printed(scene);
  EXPECT_EQ(cm::NavMesh::ReadBakeHash(out), first);
  EXPECT_GT(fs::last_write_time(out), written);

  WriteScene(scene, 50);
  ASSERT_EQ(Bake(scene, out), 0) << Printed(scene);
  EXPECT_EQ(Printed(scene).find("up to date"), std::string::npos) << Printed(scene);
  const auto second = cm::NavMesh::ReadBakeHash(out);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);

  // A damaged file with the right header is rebuilt, not trusted.
  fs::resize_file(out, fs::file_size(out) - 4);
  ASSERT_EQ(Bake(scene, out), 0) << Printed(scene);
  EXPECT_EQ(Printed(scene).find("up to date"), std::string::npos) << Printed(scene);
  EXPECT_TRUE(cm::NavMesh::LoadFile(out));

  std::ofstream(scene, std::ios::trunc)
      << R"({"objects": [{"name": "Ground", "components": [{"type": "Nope"}]}]})";
  EXPECT_NE(Bake(scene, out), 0);
  EXPECT_NE(Printed(scene).find("Nope"), std::string::npos) << Printed(scene);
  fs::remove_all(folder);
}

}  // namespace
