// Command-line parsing from the option table; the usage line and the help list come from the same table.
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include <fmt/format.h>

namespace cm {
namespace {

bool ParseNumber(const std::string& text, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && std::isfinite(out);
  } catch (const std::exception&) {
    return false;
  }
}

template <class I>
bool ParseWhole(const std::string& text, I& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// One command-line option. An option with a value placeholder takes the next argument as its value;
// parse stores it, or says why it is not acceptable.
struct Option {
  const char* name;
  const char* value;  // placeholder in the usage line; null for an option without a value
  bool (*parse)(const std::string& value, RunOptions& options, std::string& error);
  const char* help;
};

template <std::string RunOptions::*field>
bool Text(const std::string& value, RunOptions& options, std::string&) {
  options.*field = value;
  return true;
}

template <bool RunOptions::*field>
bool Set(const std::string&, RunOptions& options, std::string&) {
  options.*field = true;
  return true;
}

bool Seconds(const std::string& value, RunOptions& options, std::string& error) {
  double s = 0;
  if (!ParseNumber(value, s) || s < 0) {
    error = "--seconds needs a number >= 0, not \"" + value + "\"";
    return false;
  }
  options.seconds = s;
  return true;
}

bool Frames(const std::string& value, RunOptions& options, std::string& error) {
  long n = 0;
  if (!ParseWhole(value, n) || n < 0) {
    error = "--frames needs a whole number >= 0, not \"" + value + "\"";
    return false;
  }
  options.frames = n;
  return true;
}

bool FrameTime(const std::string& value, RunOptions& options, std::string& error) {
  if (!ParseNumber(value, options.dt) || options.dt <= 0 || options.dt > 1) {
    error = "--dt needs seconds in (0, 1], not \"" + value + "\"";
    return false;
  }
  return true;
}

bool Seed(const std::string& value, RunOptions& options, std::string& error) {
  if (!ParseWhole(value, options.seed)) {
    error = "--seed needs a whole number, not \"" + value + "\"";
    return false;
  }
  return true;
}

bool Screen(const std::string& value, RunOptions& options, std::string& error) {
  const auto x = value.find('x');
  if (x == std::string::npos || !ParseWhole(value.substr(0, x), options.screenWidth) ||
      !ParseWhole(value.substr(x + 1), options.screenHeight) || options.screenWidth < 1 ||
      options.screenHeight < 1 || options.screenWidth > 16384 || options.screenHeight > 16384) {
    error = "--screen needs WIDTHxHEIGHT in pixels, not \"" + value + "\"";
    return false;
  }
  return true;
}

const std::vector<Option>& Options() {
  static const std::vector<Option> options{
      {"--headless", nullptr, Set<&RunOptions::headless>, "run without a window (for now every run does)"},
      {"--profile", "FILE", Text<&RunOptions::profilePath>,
       "the profile database (default: profile.db in the user's data folder)"},
      {"--scenario", "FILE", Text<&RunOptions::scenarioPath>, "JSON Lines steps that drive the run"},
      {"--seconds", "S", Seconds, "stop after S seconds of real time (not with --frames)"},
      {"--frames", "N", Frames, "stop after N frames"},
      {"--dt", "SECONDS", FrameTime, "the fixed real frame time (default 1/60)"},
      {"--screen", "WxH", Screen, "the screen size in pixels (default 1280x720)"},
      {"--seed", "N", Seed, "the random seed (default 1)"},
      {"--host-config", "FILE", Text<&RunOptions::hostConfigPath>,
       "what the desktop host answers (default: nothing)"},
      {"--log", "FILE", Text<&RunOptions::logPath>, "also write the log to FILE"},
      {"--state-out", "FILE", Text<&RunOptions::stateOutPath>,
       "write scene, time scale, flags, profile and host calls at exit"},
      {"--dump-scene", "FILE", Text<&RunOptions::dumpScenePath>,
       "write every object and its UI state at exit"},
      {"--scenes", "DIR", Text<&RunOptions::scenesDirectory>,
       "the scene files (default: found from the program's location)"},
      {"--quiet", nullptr, Set<&RunOptions::quiet>, "no log on stderr"},
      {"--help", nullptr, Set<&RunOptions::help>, "print this list and exit"},
  };
  return options;
}

std::string Synopsis(const Option& option) {
  return option.value ? fmt::format("{} {}", option.name, option.value) : std::string(option.name);
}

}  // namespace

std::string Usage() {
  const std::string start = "usage: citymissions";
  const std::string indent(start.size(), ' ');
  std::string usage = start;
  std::size_t width = usage.size();
  for (const Option& option : Options()) {
    const std::string item = " [" + Synopsis(option) + "]";
    if (width + item.size() > 100) {
      usage += "\n" + indent;
      width = indent.size();
    }
    usage += item;
    width += item.size();
  }
  return usage + "\n";
}

std::string Help() {
  std::size_t column = 0;
  for (const Option& option : Options()) column = std::max(column, Synopsis(option).size());
  std::string help = Usage();
  for (const Option& option : Options())
    help += fmt::format("  {:<{}}  {}\n", Synopsis(option), column, option.help);
  return help +
         "Exit status: 0 normal end, 1 an expectation failed, 2 bad arguments, scenario, host config or "
         "scene file.\n";
}

std::optional<RunOptions> ParseArguments(const std::vector<std::string>& arguments, std::string& error) {
  RunOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    const auto& table = Options();
    const auto option =
        std::find_if(table.begin(), table.end(), [&](const Option& o) { return a == o.name; });
    if (option == table.end()) {
      error = "unknown argument \"" + a + "\"";
      return std::nullopt;
    }
    std::string value;
    if (option->value) {
      if (i + 1 >= arguments.size()) {
        error = a + " needs a value";
        return std::nullopt;
      }
      value = arguments[++i];
    }
    if (!option->parse(value, options, error)) return std::nullopt;
  }
  if (options.seconds && options.frames) {
    error = "--seconds and --frames exclude each other";
    return std::nullopt;
  }
  return options;
}

}  // namespace cm
