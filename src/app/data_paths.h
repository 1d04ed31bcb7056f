// Where the front end finds the game's data and keeps the player's profile.
#pragma once

#include <string>

namespace cm {

// The scenes folder: the one built into the program, unless it has been moved next to the binary.
std::string FindScenesDirectory(const std::string& programPath);

// The navigation meshes baked by the build: beside the program, in an installed share folder, or the
// build's own folder.
std::string FindBakedNavMeshDirectory(const std::string& programPath);

// $XDG_DATA_HOME/citymissions/profile.db, falling back to ~/.local/share.
std::string DefaultProfilePath();

// $XDG_CACHE_HOME/citymissions/navmesh, falling back to ~/.cache: baked navigation meshes.
std::string DefaultNavMeshCacheDirectory();

}  // namespace cm
