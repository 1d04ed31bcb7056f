// Files named on the command line: a look at what the path is before anything opens it.
#include "app/input_files.h"

#include <sys/stat.h>

namespace cm {

std::optional<std::string> NotAnInputFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return std::nullopt;
}

}  // namespace cm
