// A generated scene file or asset must be exactly what its generator writes, so the script stays the source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Binary mode compares the bytes as stored. A file that cannot be opened reads as an empty string,
// which the test rules out for the generated side before comparing.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(GeneratedScenes, CityJsonIsWhatMakeCityWrites) {
  const fs::path source = CM_SOURCE_DIR;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path out = fs::temp_directory_path() / ("cm_make_city_" + std::to_string(::getpid()));
  fs::create_directories(out);
  const std::string command =
      "python3 '" + (source / "tools/make_city.py").string() + "' '" + out.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string generated = ReadAll(out / "city.json");
  const std::string committed = ReadAll(source / "scenes/city.json");
  fs::remove_all(out);
  ASSERT_FALSE(generated.empty());
  if (generated == committed) return;
  std::size_t at = 0;
  while (at < generated.size() && at < committed.size() && generated[at] == committed[at]) ++at;
  const auto line = 1 + std::count(committed.begin(), committed.begin() + static_cast<long>(at), '\n');
  FAIL() << "scenes/city.json differs from what tools/make_city.py writes, from line " << line
         << "; change the script and rerun it instead of editing the JSON";
}

// The fallback font is cut from Debian's package by the tool; a scene text with a new character means
// running it again, which this notices.
TEST(GeneratedScenes, TheShippedFallbackFontIsWhatSubsetFontWrites) {
  const fs::path source = CM_SOURCE_DIR;
  const fs::path out = fs::temp_directory_path() / ("cm_subset_font_" + std::to_string(::getpid()) + ".ttf");
  const std::string command = "/usr/bin/python3 '" + (source / "tools/subset_font.py").string() + "' '" +
                              out.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0)
      << command << " (needs python3-fonttools and fonts-droid-fallback)";
  const std::string generated = ReadAll(out);
  fs::remove(out);
  ASSERT_FALSE(generated.empty());
  EXPECT_TRUE(generated == ReadAll(source / "assets/fonts/DroidSansFallbackSubset.ttf"))
      << "assets/fonts/DroidSansFallbackSubset.ttf is not what tools/subset_font.py writes: run it again";
}

}  // namespace
