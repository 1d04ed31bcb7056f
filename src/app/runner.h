// The headless front end: runs the game loop without a window, driven by a scenario.
#pragma once

#include <string>

#include "app/options.h"

namespace cm {

// Exit statuses of a run.
enum ExitStatus { ExitOk = 0, ExitExpectationFailed = 1, ExitBadInput = 2 };

int RunHeadless(const RunOptions& options, const std::string& programPath);

}  // namespace cm
