// Publisher panels end to end in the menu: three dated runs on one profile claim three days of the sign-in
// cycle through taps, and the desktop host's answers drive the ad panel, the video reward and the log-out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace cm {
namespace {

namespace fs = std::filesystem;

TEST(PublisherRuns, ThreeDatedRunsOnOneProfileClaimThreeDays) {
  const fs::path dir = fs::temp_directory_path() / ("cm_sign_in_runs_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string scenario =
      (fs::path(CM_SOURCE_DIR) / "scenarios/sign_in_day.jsonl").lexically_normal().string();
  // The third run starts a day early and its first step moves the clock on before the menu opens.
  const struct {
    const char* date;
    std::string extra;
    int claimedDay;
  } runs[] = {{"2027-01-01", "", 1}, {"2027-01-02", "", 2}, {"2027-01-02", "move", 3}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.claimedDay);
    std::string steps = scenario;
    if (!run.extra.empty()) {
      std::ifstream in(scenario);
      std::stringstream moved;
      moved << R"({"at": 0, "do": "date", "date": "2027-01-03"})"
            << "\n"
            << in.rdbuf();
      steps = (dir / "moved.jsonl").string();
      std::ofstream(steps) << moved.str();
    }
    const std::string log = (dir / ("run" + std::to_string(run.claimedDay) + ".log")).string();
    const std::string command = std::string(CM_CITYMISSIONS_EXE) + " --headless --quiet --profile " +
                                (dir / "profile.db").string() + " --date " + run.date + " --scenario " +
                                steps + " --log " + log + " --state-out " + (dir / "state.json").string() +
                                " > " + (dir / "out.txt").string() + " 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    std::ifstream out((dir / "out.txt").string());
    std::stringstream output;
    output << out.rdbuf();
    ASSERT_EQ(WEXITSTATUS(raw), 0) << output.str();

    std::ifstream logIn(log);
    std::stringstream lines;
    lines << logIn.rdbuf();
    const std::string text = lines.str();
    // Exactly one claim per run, today's; the taps on other days' tiles claim nothing.
    EXPECT_NE(text.find("第 " + std::to_string(run.claimedDay) + " 天签到成功"), std::string::npos);
    int claims = 0;
    for (const std::string line : {"天签到成功", "天补签成功"})
      for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++claims;
    EXPECT_EQ(claims, 1) << text.substr(0, 2000);

    std::ifstream stateIn((dir / "state.json").string());
    const auto state = nlohmann::json::parse(stateIn);
    const auto cycle = nlohmann::json::parse(state["profile"]["SignInArr"].get<std::string>());
    ASSERT_EQ(cycle["target"].size(), 7u);
    EXPECT_EQ(cycle["target"][0]["dateVal"], "2027-01-01");
    for (int day = 1; day <= 7; ++day)
      EXPECT_EQ(cycle["target"][static_cast<std::size_t>(day - 1)]["sign"].get<bool>(), day <= run.claimedDay)
          << "day " << day;
  }
  fs::remove_all(dir);
}

// The scenario's last step fails if it is reached: the log-out must have quit the run by then.
TEST(PublisherRuns, TheDesktopHostsAnswersDriveTheMenusAdsSettingsAndLogOut) {
  const fs::path dir = fs::temp_directory_path() / ("cm_publisher_ads_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path source(CM_SOURCE_DIR);
  const std::string command =
      std::string(CM_CITYMISSIONS_EXE) + " --headless --quiet --profile " + (dir / "profile.db").string() +
      " --host-config " + (source / "scenarios/publisher_host.json").string() + " --scenario " +
      (source / "scenarios/publisher_ads.jsonl").string() + " > " + (dir / "out.txt").string() + " 2>&1";
  const int raw = std::system(command.c_str());
  std::ifstream out((dir / "out.txt").string());
  std::stringstream output;
  output << out.rdbuf();
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << output.str();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cm
