// Command-line options of the citymissions program: one table gives parsing, defaults and the help text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cm {

// A picture of the screen to write once the run has reached that time.
struct ScreenshotRequest {
  double seconds = 0.0;  // run time, as --seconds counts it
  std::string path;      // a PNG file
};

struct RunOptions {
  bool headless = false;
  std::string profilePath;  // empty: the default file in the user's data folder
  std::string scenarioPath;
  std::optional<double> seconds;
  std::optional<long> frames;
  double dt = 1.0 / 60.0;
  int screenWidth = 1280;
  int screenHeight = 720;
  std::uint64_t seed = 1;
  std::string hostConfigPath;
  std::string logPath;
  std::string stateOutPath;
  std::optional<double> stateEvery;  // seconds of the run between writes of stateOutPath while it runs
  std::string dumpScenePath;
  std::string printScene;       // a scene name: print it resolved and exit instead of running
  std::string date;             // yyyy-MM-dd the game takes as today; empty: the machine's date
  std::string scenesDirectory;  // empty: found from the program's location
  std::vector<ScreenshotRequest> screenshots;  // drawn offscreen; none: the run makes no GL context
  bool quiet = false;                          // no log on stderr
  bool paced = false;                          // a scenario in a window waits out each --dt in real time
  bool dev = false;                            // developer tools from the start: the readout, the overlay
  bool help = false;                           // print the option list instead of running
};

// Returns the options, or sets error (the message for a bad command line).
std::optional<RunOptions> ParseArguments(const std::vector<std::string>& arguments, std::string& error);
// The one-line synopsis of every option, and the full list with what each does.
std::string Usage();
std::string Help();

}  // namespace cm
