// The one profile a process plays with: the front end installs the opened file, gameplay reads it.
#pragma once

#include <memory>

#include "platform/profile/profile_database.h"

namespace cm {

// Lives in the engine layer so a front end can install, dump and checkpoint the profile without
// knowing the gameplay API over it.
class ActiveProfile {
 public:
  // Until a database is installed (or after Use(nullptr)) the profile is an empty in-memory one.
  // The previous database is closed.
  static void Use(std::unique_ptr<ProfileDatabase> database);
  static ProfileDatabase& Database();
};

}  // namespace cm
