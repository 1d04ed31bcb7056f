// Data locations for the front ends.
#include "app/data_paths.h"

#include <cstdlib>
#include <filesystem>

namespace cm {

// Works out where the program's read-only data lies and where its per-user files go. The two
// search functions try a folder beside the program file, then the installed share folder, and fall
// back to a path fixed when the program was compiled, which they return unchecked. The two default
// functions build a path from environment variables and create nothing on disk.
std::string FindScenesDirectory(const std::string& programPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Resolves symbolic links, so a linked program finds the data beside the real binary.
  fs::path exe = fs::weakly_canonical(fs::path(programPath), ec);
  if (!ec) {
    for (fs::path candidate :
         {exe.parent_path() / "scenes", exe.parent_path() / "../share/citymissions/scenes"}) {
      // build.json is the marker, since a run starts by loading it from this folder.
      if (fs::exists(candidate / "build.json", ec)) return candidate.string();
    }
  }
  return CM_SOURCE_SCENES_DIR;
}

std::string FindBakedNavMeshDirectory(const std::string& programPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path exe = fs::weakly_canonical(fs::path(programPath), ec);
  if (!ec) {
    for (fs::path candidate :
         {exe.parent_path() / "navmesh", exe.parent_path() / "../share/citymissions/navmesh"}) {
      if (fs::is_directory(candidate, ec)) return candidate.string();
    }
  }
  return CM_BUILT_NAVMESH_DIR;
}

std::string DefaultProfilePath() {
  namespace fs = std::filesystem;
  fs::path base;
  // A variable that is set but empty counts as unset. With only HOME=/home/me the result is
  // /home/me/.local/share/citymissions/profile.db.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local/share";
  } else {
    base = fs::temp_directory_path();
  }
  return (base / "citymissions" / "profile.db").string();
}

std::string DefaultNavMeshCacheDirectory() {
  namespace fs = std::filesystem;
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".cache";
  } else {
    base = fs::temp_directory_path();
  }
  return (base / "citymissions" / "navmesh").string();
}

}  // namespace cm
