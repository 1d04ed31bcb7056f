// Command-line parsing: every option lands in its field, and every bad command line says why.
#include <gtest/gtest.h>

#include <functional>

#include "app/options.h"

namespace cm {
namespace {

// Runs ParseArguments with a message string of its own, so a test that only cares about the result
// can leave the error out. When a pointer is given, the message is copied out whether parsing
// succeeded or not, so the caller's string is overwritten either way. The word list holds only the
// arguments: a program name in front would be refused, just as the bare word "headless" is further
// down.
std::optional<RunOptions> Parse(const std::vector<std::string>& arguments, std::string* error = nullptr) {
  std::string message;
  auto options = ParseArguments(arguments, message);
  if (error) *error = message;
  return options;
}

TEST(Options, NoArgumentsGiveTheDefaults) {
  const auto options = Parse({});
  ASSERT_TRUE(options);
  EXPECT_FALSE(options->headless);
  EXPECT_FALSE(options->quiet);
  EXPECT_FALSE(options->help);
  EXPECT_EQ(options->profilePath, "");
  EXPECT_EQ(options->scenarioPath, "");
  // These two are optionals, so the check is that no value is present, not that the value is zero.
  // An explicit "--frames 0" is a different state: it gives a present 0, as the next test's table
  // shows.
  EXPECT_FALSE(options->seconds);
  EXPECT_FALSE(options->frames);
  EXPECT_DOUBLE_EQ(options->dt, 1.0 / 60.0);
  EXPECT_EQ(options->screenWidth, 1280);
  EXPECT_EQ(options->screenHeight, 720);
  EXPECT_EQ(options->seed, 1u);
  EXPECT_EQ(options->scenesDirectory, "");
  EXPECT_TRUE(options->screenshots.empty());
}

// Each row pairs a command line with a predicate over the parsed result. Several predicates also
// check that a neighbouring field stayed untouched, which catches a value stored in the wrong
// place, such as --seconds setting frames.
TEST(Options, EveryOptionLandsInItsOwnField) {
  struct Case {
    std::vector<std::string> arguments;
    std::function<bool(const RunOptions&)> holds;
  };
  // The floating-point rows compare with ==, so the parsed text must give the same double as the
  // literal in the code. The seed 18446744073709551615 is the largest unsigned 64-bit value;
  // reading it through a signed integer or a double would not preserve it.
  const std::vector<Case> cases{
      {{"--headless"}, [](const RunOptions& o) { return o.headless && !o.quiet; }},
      {{"--quiet"}, [](const RunOptions& o) { return o.quiet && !o.headless; }},
      {{"--help"}, [](const RunOptions& o) { return o.help; }},
      {{"--profile", "p.db"}, [](const RunOptions& o) { return o.profilePath == "p.db"; }},
      {{"--scenario", "s.jsonl"}, [](const RunOptions& o) { return o.scenarioPath == "s.jsonl"; }},
      {{"--host-config", "h.json"}, [](const RunOptions& o) { return o.hostConfigPath == "h.json"; }},
      {{"--log", "g.log"}, [](const RunOptions& o) { return o.logPath == "g.log"; }},
      {{"--state-out", "st.json"}, [](const RunOptions& o) { return o.stateOutPath == "st.json"; }},
      {{"--dump-scene", "d.json"}, [](const RunOptions& o) { return o.dumpScenePath == "d.json"; }},
      {{"--scenes", "dir"}, [](const RunOptions& o) { return o.scenesDirectory == "dir"; }},
      {{"--date", "2028-02-29"}, [](const RunOptions& o) { return o.date == "2028-02-29"; }},
      {{"--seconds", "2.5"}, [](const RunOptions& o) { return o.seconds == 2.5 && !o.frames; }},
      {{"--frames", "0"}, [](const RunOptions& o) { return o.frames == 0L && !o.seconds; }},
      {{"--dt", "0.02"}, [](const RunOptions& o) { return o.dt == 0.02; }},
      {{"--dt", "1"}, [](const RunOptions& o) { return o.dt == 1.0; }},
      {{"--seed", "18446744073709551615"},
       [](const RunOptions& o) { return o.seed == 18446744073709551615u; }},
      {{"--screen", "640x480"},
       [](const RunOptions& o) { return o.screenWidth == 640 && o.screenHeight == 480; }},
      // A flag takes no value, so the next word is an option of its own.
      {{"--quiet", "--frames", "3"}, [](const RunOptions& o) { return o.quiet && o.frames == 3L; }},
      // A value that looks like an option is still the value.
      {{"--log", "--quiet"}, [](const RunOptions& o) { return o.logPath == "--quiet" && !o.quiet; }},
      // Pictures add up, each with its own time; the file name may hold a colon of its own.
      {{"--screenshot-at", "2.5:a.png", "--screenshot-at", "0:b:c.png"},
       [](const RunOptions& o) {
         // The size is tested first, so the && chain stops before indexing a list that is too
         // short. The time ends at the first colon: "0:b:c.png" gives 0 seconds and the path
         // "b:c.png".
         return o.screenshots.size() == 2 && o.screenshots[0].seconds == 2.5 &&
                o.screenshots[0].path == "a.png" && o.screenshots[1].seconds == 0.0 &&
                o.screenshots[1].path == "b:c.png";
       }},
      // The last of a repeated option wins.
      {{"--seed", "4", "--seed", "9"}, [](const RunOptions& o) { return o.seed == 9u; }},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto options = Parse(c.arguments, &error);
    // A refused row ends the whole test here, because the predicate below dereferences the result.
    // A predicate that merely fails lets the remaining rows run.
    ASSERT_TRUE(options) << c.arguments.front() << ": " << error;
    EXPECT_TRUE(c.holds(*options)) << testing::PrintToString(c.arguments);
  }
}

// Messages are compared whole, so changing the wording or a limit in the parser means changing
// these rows too. They cover unknown words, missing values, values that are malformed or out of
// range, and options that conflict with or depend on another. The date 2027-02-29 is refused
// because 2027 is not a leap year, while 2028-02-29 is accepted above.
TEST(Options, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases{
      {{"--bogus"}, "unknown argument \"--bogus\""},
      {{"headless"}, "unknown argument \"headless\""},
      {{"--help=1"}, "unknown argument \"--help=1\""},
      {{"--frames", "3", "extra"}, "unknown argument \"extra\""},
      {{"--scenario"}, "--scenario needs a value"},
      {{"--quiet", "--seed"}, "--seed needs a value"},
      {{"--seconds", "-1"}, "--seconds needs a number from 0 to 1000000, not \"-1\""},
      {{"--seconds", "inf"}, "--seconds needs a number from 0 to 1000000, not \"inf\""},
      {{"--seconds", "2s"}, "--seconds needs a number from 0 to 1000000, not \"2s\""},
      {{"--frames", "1.5"}, "--frames needs a whole number from 0 to 100000000, not \"1.5\""},
      {{"--frames", "-2"}, "--frames needs a whole number from 0 to 100000000, not \"-2\""},
      {{"--dt", "0"}, "--dt needs seconds from 0.0001 to 1, not \"0\""},
      {{"--dt", "1.5"}, "--dt needs seconds from 0.0001 to 1, not \"1.5\""},
      {{"--seed", "-1"}, "--seed needs a whole number from 0 to 18446744073709551615, not \"-1\""},
      {{"--screen", "640"}, "--screen needs WIDTHxHEIGHT, each from 1 to 16384 pixels, not \"640\""},
      {{"--screen", "640x"}, "--screen needs WIDTHxHEIGHT, each from 1 to 16384 pixels, not \"640x\""},
      {{"--screen", "16385x10"},
       "--screen needs WIDTHxHEIGHT, each from 1 to 16384 pixels, not \"16385x10\""},
      {{"--seconds", "1", "--frames", "3"}, "--seconds and --frames exclude each other"},
      {{"--state-every", "2"}, "--state-every needs --state-out FILE to write to"},
      {{"--state-out", "s.json", "--state-every", "0.01"},
       "--state-every needs a number from 0.05 to 1000000, not \"0.01\""},
      {{"--date", "2027-02-29"}, "--date needs a calendar day as YYYY-MM-DD, not \"2027-02-29\""},
      {{"--date", "2027-1-03"}, "--date needs a calendar day as YYYY-MM-DD, not \"2027-1-03\""},
      {{"--date", "2027-01-03T10"}, "--date needs a calendar day as YYYY-MM-DD, not \"2027-01-03T10\""},
      {{"--screenshot-at", "shot.png"},
       "--screenshot-at needs SECONDS:FILE, the seconds from 0 to 1000000, not \"shot.png\""},
      {{"--screenshot-at", "3:"},
       "--screenshot-at needs SECONDS:FILE, the seconds from 0 to 1000000, not \"3:\""},
      {{"--screenshot-at", "-1:a.png"},
       "--screenshot-at needs SECONDS:FILE, the seconds from 0 to 1000000, not \"-1:a.png\""},
      {{"--screenshot-at", "soon:a.png"},
       "--screenshot-at needs SECONDS:FILE, the seconds from 0 to 1000000, not \"soon:a.png\""},
  };
  for (const auto& c : cases) {
    std::string error;
    // This call also fills the error compared on the next line, so the two checks must keep their
    // order.
    EXPECT_FALSE(Parse(c.arguments, &error)) << testing::PrintToString(c.arguments);
    EXPECT_EQ(error, c.error) << testing::PrintToString(c.arguments);
  }
}

// A run must end and its numbers must fit what the engine computes with: a frame time that rounds to
// zero in single precision would never reach the end of the run.
TEST(Options, NumbersOutsideTheirBoundsAreRefusedAndTheBoundsThemselvesAccepted) {
  struct Case {
    std::vector<std::string> arguments;
    bool accepted;
  };
  // Some rows sit one past an integer type's limit: 9223372036854775808 is 2^63 and
  // 18446744073709551616 is 2^64, so an overflow must be refused and not wrapped. The nan row
  // matters because comparisons such as "less than the minimum" are false for it, so a plain range
  // test would let it through. 1000000.5 shows that the fraction counts against the bound.
  const std::vector<Case> cases{
      {{"--dt", "1e-300"}, false},
      {{"--dt", "1e-9"}, false},
      {{"--dt", "0.00009"}, false},
      {{"--dt", "0.0001"}, true},
      {{"--dt", "1"}, true},
      {{"--dt", "nan"}, false},
      {{"--seconds", "1000000"}, true},
      {{"--seconds", "1000000.5"}, false},
      {{"--seconds", "1e300"}, false},
      {{"--frames", "100000000"}, true},
      {{"--frames", "100000001"}, false},
      {{"--frames", "9223372036854775808"}, false},
      {{"--seed", "0"}, true},
      {{"--seed", "18446744073709551616"}, false},
      {{"--seed", "+3"}, false},
      {{"--screen", "1x1"}, true},
      {{"--screen", "16384x16384"}, true},
      {{"--screen", "16384x16385"}, false},
      {{"--screen", "5x0"}, false},
      {{"--screen", "-5x5"}, false},
      {{"--screen", "99999999999x5"}, false},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto options = Parse(c.arguments, &error);
    EXPECT_EQ(options.has_value(), c.accepted) << testing::PrintToString(c.arguments) << ": " << error;
    if (!c.accepted) {
      // Searching backwards from position 0 can only match at the very start, so this is a "starts
      // with" test. The checks here use words 0 and 1 as option and value, so a refused row needs
      // at least two words. For "--dt 1e-9" the message must begin with "--dt needs ", contain "
      // from " and quote "1e-9".
      EXPECT_EQ(error.rfind(c.arguments[0] + " needs ", 0), 0u) << error;
      EXPECT_NE(error.find(" from "), std::string::npos) << error;
      EXPECT_NE(error.find("\"" + c.arguments[1] + "\""), std::string::npos) << error;
    }
  }
}

TEST(Options, UsageAndHelpNameEveryOptionWithItsValue) {
  const std::string usage = Usage();
  const std::string help = Help();
  for (const char* synopsis : {"--headless", "--profile FILE", "--scenario FILE", "--seconds S", "--frames N",
                               "--dt SECONDS", "--screen WxH", "--seed N", "--host-config FILE", "--log FILE",
                               "--state-out FILE", "--dump-scene FILE", "--date YYYY-MM-DD", "--scenes DIR",
                               "--screenshot-at SECONDS:FILE", "--quiet", "--help"}) {
    // The brackets pin down the whole synopsis: "[--seed N]" does not match if the value's name is
    // missing or different.
    EXPECT_NE(usage.find("[" + std::string(synopsis) + "]"), std::string::npos) << synopsis << "\n" << usage;
    // The newline and two spaces tie the match to the start of an indented line, so the bracketed
    // mention in the usage text cannot satisfy it. The trailing space requires the synopsis to end
    // there.
    EXPECT_NE(help.find("\n  " + std::string(synopsis) + " "), std::string::npos) << synopsis << "\n" << help;
  }
  // The help text must begin with the usage text, character for character.
  EXPECT_EQ(help.rfind(usage, 0), 0u) << help;
}

}  // namespace
}  // namespace cm
