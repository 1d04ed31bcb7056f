// Files named on the command line are read only when they are regular files.
#pragma once

#include <optional>
#include <string>

namespace cm {

// Why `path` is not a file to read input from, or nothing (a missing file is left for the reader to
// report). A directory would read as empty text and a named pipe would block until a writer comes.
std::optional<std::string> NotAnInputFile(const std::string& path);

}  // namespace cm
