// --print-scene NAME: the scene as the loader resolves it, written to standard output as JSON.
#pragma once

#include <string>

#include "app/options.h"

namespace cm {

// 0 with the scene written; 2 for a name the build list lacks or a bad scene file, with the reason on
// standard error.
int PrintScene(const RunOptions& options, const std::string& programPath);

}  // namespace cm
