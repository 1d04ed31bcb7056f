// The headless program's --screenshot-at pictures of the shipped scenes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <stb_image.h>

#include "platform/render/offscreen_context.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

class ScreenshotRun : public ::testing::Test {
 protected:
  // The context is made only to learn whether one can be had, and is dropped at once; the program
  // under test runs in its own process and needs its own.
  void SetUp() override {
    std::string why;
    if (!OffscreenContext::Create(&why)) GTEST_SKIP() << "no EGL display here: " << why;
    // The process id and test name keep tests that run side by side out of each other's folders.
    dir_ = fs::temp_directory_path() / ("cm_shots_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // TearDown also runs after a skip, when dir_ was never set.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs the program through the shell and waits for it. Returns its exit code, or -1 if it did
  // not exit normally; output receives both its streams.
  int run(const std::string& arguments, std::string& output) {
    const std::string out = (dir_ / "out.txt").string();
    const std::string command = std::string(CM_CITYMISSIONS_EXE) + " --headless --quiet --profile " +
                                (dir_ / "profile.db").string() + " " + arguments + " > " + out + " 2>&1";
    const int raw = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    output = text.str();
    // The raw value is a wait status, not the exit code: exit code 2 arrives as 512.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  fs::path dir_;
};

TEST_F(ScreenshotRun, TheMenuIsWrittenAsAPictureOfTheScreensSizeWithSomethingOnIt) {
  const std::string early = (dir_ / "splash.png").string(), menu = (dir_ / "menu.png").string();
  std::string output;
  // The later picture is asked for first, so the options need not be in order of time. Both
  // moments fall before the end at 9.5 seconds.
  const int status =
      run("--screen 640x360 --seconds 9.5 --screenshot-at 9:" + menu + " --screenshot-at 1:" + early, output);
  ASSERT_EQ(status, 0) << output;
  for (const std::string& file : {early, menu}) {
    SCOPED_TRACE(file);
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
    ASSERT_TRUE(pixels) << "no picture written";
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    // A drawn menu has panels, buttons and text: many colours, not one flat fill.
    std::set<unsigned> colours;
    // Packs red, green and blue into one number per colour and leaves alpha out.
    for (int i = 0; i < width * height; ++i) {
      const unsigned char* p = pixels + i * 4;
      colours.insert(unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]);
    }
    stbi_image_free(pixels);
    EXPECT_GT(colours.size(), 8u);
  }
}

TEST_F(ScreenshotRun, APictureDueAfterTheRunEndsFailsTheRunAndSaysSo) {
  const std::string late = (dir_ / "late.png").string();
  std::string output;
  // Three frames end long before second 100, so the picture never comes due.
  EXPECT_EQ(run("--frames 3 --screenshot-at 100:" + late, output), 2);
  EXPECT_NE(output.find("--screenshot-at 100:" + late + ": not written"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(late));
}

}  // namespace
}  // namespace cm
