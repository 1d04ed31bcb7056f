// Command-line parsing from the option table; the usage line and the help list come from the same table.
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "platform/core/calendar_clock.h"

namespace cm {
namespace {

// Turns the argument list into a RunOptions by looking up each argument in a static table whose
// rows carry the name, value placeholder, parse function, help text and range. The parse functions
// share one signature and return false, with the error filled in, for a value they refuse, which
// ends parsing at that argument. Rules that involve two options are checked after the loop, when
// the order of the arguments no longer matters. The usage and help texts walk the same table, so a
// new row shows up in both.
bool ParseNumber(const std::string& text, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(text, &used);
    // stod stops at the first character it cannot use, so "1.5s" gives a used count of 3 against a
    // size of 4 and is refused. It also accepts "inf" and "nan", hence the finite check.
    return used == text.size() && std::isfinite(out);
  } catch (const std::exception&) {
    // stod throws when the text does not start with a number or the number is out of range; both
    // count as a malformed value.
    return false;
  }
}

template <class I>
bool ParseWhole(const std::string& text, I& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Where a number given on the command line must lie, inclusive. Long double holds every 64-bit whole
// number exactly, so one pair of bounds serves frame times and seeds alike.
struct Bounds {
  long double least;
  long double most;
};

// One command-line option. An option with a value placeholder takes the next argument as its value;
// parse stores it, or says why it is not acceptable.
struct Option {
  const char* name;
  const char* value;  // placeholder in the usage line; null for an option without a value
  // Receives its own table row, so a function shared by several options can take the name and
  // range for its message from there.
  bool (*parse)(const Option& option, const std::string& value, RunOptions& options, std::string& error);
  const char* help;
  Bounds bounds{0, 0};  // numbers only
};

template <class T>
bool InBounds(T value, const Bounds& bounds) {
  const auto v = static_cast<long double>(value);
  return v >= bounds.least && v <= bounds.most;
}

// Casting back to a whole number lets the message show the seed's upper limit with all twenty
// digits, which a double could not hold.
std::string Whole(long double bound) { return fmt::format("{}", static_cast<std::uint64_t>(bound)); }
std::string Real(long double bound) { return fmt::format("{}", static_cast<double>(bound)); }

// The member pointer is a template argument, so each option gets its own function while the table
// still stores a plain function pointer. The text is kept as given, even when empty.
template <std::string RunOptions::*field>
bool Text(const Option&, const std::string& value, RunOptions& options, std::string&) {
  options.*field = value;
  return true;
}

template <bool RunOptions::*field>
bool Set(const Option&, const std::string&, RunOptions& options, std::string&) {
  options.*field = true;
  return true;
}

// Serves both --seconds and --state-every; the row supplies the differing lower limits, 0 and
// 0.05.
template <std::optional<double> RunOptions::*field>
bool Seconds(const Option& option, const std::string& value, RunOptions& options, std::string& error) {
  double s = 0;
  if (!ParseNumber(value, s) || !InBounds(s, option.bounds)) {
    error = fmt::format("{} needs a number from {} to {}, not \"{}\"", option.name, Real(option.bounds.least),
                        Real(option.bounds.most), value);
    return false;
  }
  options.*field = s;
  return true;
}

bool Frames(const Option& option, const std::string& value, RunOptions& options, std::string& error) {
  long n = 0;
  if (!ParseWhole(value, n) || !InBounds(n, option.bounds)) {
    error = fmt::format("--frames needs a whole number from {} to {}, not \"{}\"", Whole(option.bounds.least),
                        Whole(option.bounds.most), value);
    return false;
  }
  options.frames = n;
  return true;
}

// Below the lower bound a frame rounds to no time at all in single precision, or a run of a few
// seconds takes billions of frames.
bool FrameTime(const Option& option, const std::string& value, RunOptions& options, std::string& error) {
  double dt = 0;
  if (!ParseNumber(value, dt) || !InBounds(dt, option.bounds)) {
    error = fmt::format("--dt needs seconds from {} to {}, not \"{}\"", Real(option.bounds.least),
                        Real(option.bounds.most), value);
    return false;
  }
  options.dt = dt;
  return true;
}

bool Seed(const Option& option, const std::string& value, RunOptions& options, std::string& error) {
  std::uint64_t seed = 0;
  if (!ParseWhole(value, seed) || !InBounds(seed, option.bounds)) {
    error = fmt::format("--seed needs a whole number from {} to {}, not \"{}\"", Whole(option.bounds.least),
                        Whole(option.bounds.most), value);
    return false;
  }
  options.seed = seed;
  return true;
}

bool Screen(const Option& option, const std::string& value, RunOptions& options, std::string& error) {
  // Splits at the first x: "1280x720" gives "1280" and "720", while "1280x720x2" leaves "720x2" as
  // the height and fails. The npos test must come first, because the substr calls rely on a found
  // position.
  const auto x = value.find('x');
  int width = 0, height = 0;
  if (x == std::string::npos || !ParseWhole(value.substr(0, x), width) ||
      !ParseWhole(value.substr(x + 1), height) || !InBounds(width, option.bounds) ||
      !InBounds(height, option.bounds)) {
    error = fmt::format("--screen needs WIDTHxHEIGHT, each from {} to {} pixels, not \"{}\"",
                        Whole(option.bounds.least), Whole(option.bounds.most), value);
    return false;
  }
  // Stored only after both halves have passed, so a refused size changes neither.
  options.screenWidth = width;
  options.screenHeight = height;
  return true;
}

bool Date(const Option&, const std::string& value, RunOptions& options, std::string& error) {
  // Parsed only to validate it; the options keep the text, not the parsed day.
  if (!ParseIsoDate(value)) {
    error = fmt::format("--date needs a calendar day as YYYY-MM-DD, not \"{}\"", value);
    return false;
  }
  options.date = value;
  return true;
}

// SECONDS:FILE; repeatable, each adds one picture.
bool Screenshot(const Option& option, const std::string& value, RunOptions& options, std::string& error) {
  // The first colon separates the parts, so a file name may contain more: "2.5:out/a:b.png" means
  // 2.5 seconds and "out/a:b.png". A colon in last place leaves no file name and is refused.
  const auto colon = value.find(':');
  double seconds = 0;
  if (colon == std::string::npos || colon + 1 == value.size() ||
      !ParseNumber(value.substr(0, colon), seconds) || !InBounds(seconds, option.bounds)) {
    error = fmt::format("--screenshot-at needs SECONDS:FILE, the seconds from {} to {}, not \"{}\"",
                        Real(option.bounds.least), Real(option.bounds.most), value);
    return false;
  }
  // Appends where the other value options overwrite, so for those the last of several repeats
  // wins.
  options.screenshots.push_back({seconds, value.substr(colon + 1)});
  return true;
}

// Built on the first call and kept for the rest of the run, so references to its rows stay valid.
// Row order is the order of the usage and help texts. Rows without bounds get 0 to 0, so a new
// numeric option must give its range or it accepts nothing but zero.
const std::vector<Option>& Options() {
  static const std::vector<Option> options{
      {"--headless", nullptr, Set<&RunOptions::headless>, "run without a window (default: open one)"},
      {"--profile", "FILE", Text<&RunOptions::profilePath>,
       "the profile database (default: profile.db in the user's data folder)"},
      {"--scenario", "FILE", Text<&RunOptions::scenarioPath>, "JSON Lines steps that drive the run"},
      {"--seconds",
       "S",
       Seconds<&RunOptions::seconds>,
       "stop after S seconds of real time (not with --frames)",
       {0, 1'000'000}},
      {"--frames", "N", Frames, "stop after N frames", {0, 100'000'000}},
      {"--dt", "SECONDS", FrameTime, "the fixed real frame time (default 1/60)", {1e-4, 1}},
      {"--screen", "WxH", Screen, "the screen size in pixels (default 1280x720)", {1, 16384}},
      {"--seed", "N", Seed, "the random seed (default 1)", {0, 18446744073709551615.0L}},
      {"--host-config", "FILE", Text<&RunOptions::hostConfigPath>,
       "what the desktop host answers (default: nothing)"},
      {"--log", "FILE", Text<&RunOptions::logPath>, "also write the log to FILE"},
      {"--state-out", "FILE", Text<&RunOptions::stateOutPath>,
       "write scene, times, flags, profile, host calls, pointer and sounds at exit"},
      {"--state-every",
       "SECONDS",
       Seconds<&RunOptions::stateEvery>,
       "also write the --state-out file every SECONDS of the run's time, while it runs",
       {0.05, 1'000'000}},
      {"--dump-scene", "FILE", Text<&RunOptions::dumpScenePath>,
       "write every object with its components, UI, texts and animator at exit"},
      {"--print-scene", "NAME", Text<&RunOptions::printScene>,
       "print the scene NAME as the loader resolves it (JSON: every object, component and field) and exit"},
      {"--date", "YYYY-MM-DD", Date, "the day the game takes as today, at noon (default: the machine's)"},
      {"--scenes", "DIR", Text<&RunOptions::scenesDirectory>,
       "the scene files (default: found from the program's location)"},
      {"--screenshot-at",
       "SECONDS:FILE",
       Screenshot,
       "draw the screen offscreen once the run reaches SECONDS and write it as a PNG (repeatable)",
       {0, 1'000'000}},
      {"--quiet", nullptr, Set<&RunOptions::quiet>, "no log on stderr"},
      {"--paced", nullptr, Set<&RunOptions::paced>,
       "with --scenario in a window: each fixed frame also waits out its --dt of real time, so a program "
       "playing along with real input sees the game at its own pace"},
      {"--dev", nullptr, Set<&RunOptions::dev>,
       "developer tools from the start: the frame-time readout (and, in a window, the overlay F1 toggles)"},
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
    // Wraps before an item that would pass column 100; one that ends exactly there stays. After
    // --frames the first line is 94 wide, and " [--dt SECONDS]" would add 15, so it opens the next
    // line, indented to align under the first item.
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
  // The longest synopsis sets the column width, so it has to be known before the first row is
  // formatted.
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
    // Names must match in full: there are no abbreviations, and "--log=out.txt" is unknown because
    // the value has to be a separate argument.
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
      // Advancing the index here keeps the loop from reading the value as an option. It is taken
      // whatever it looks like, so in "--log --quiet" the second word is the file name.
      value = arguments[++i];
    }
    if (!option->parse(*option, value, options, error)) return std::nullopt;
  }
  // Tests whether each was given, not its value, so "--seconds 0 --frames 0" is a conflict too.
  if (options.seconds && options.frames) {
    error = "--seconds and --frames exclude each other";
    return std::nullopt;
  }
  // An empty --state-out counts as not given, since the path is a plain string with no separate
  // mark for being set.
  if (options.stateEvery && options.stateOutPath.empty()) {
    error = "--state-every needs --state-out FILE to write to";
    return std::nullopt;
  }
  return options;
}

}  // namespace cm
