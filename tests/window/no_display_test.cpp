// Without a display the window front end says so and ends with the bad-input status, never a crash.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

TEST(WindowWithoutDisplay, SaysSoAndExitsWithStatusTwo) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cm_no_display_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The leak checker stays off for SDL's and the GL driver's fallback, which are not ours.
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 " +
      std::string(CM_CITYMISSIONS_EXE) + " --quiet --frames 5 --profile " + (dir / "p.db").string() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  const int status = pclose(pipe);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 2) << output;
  EXPECT_NE(output.find("citymissions: cannot open a window"), std::string::npos) << output;
}

}  // namespace
