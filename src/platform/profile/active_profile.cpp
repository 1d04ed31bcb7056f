// The process-wide profile slot.
#include "platform/profile/active_profile.h"

#include <utility>

namespace cm {
namespace {

// Holds the database in a function-local static built on first use, so Database() has something to
// return before any Use().
std::unique_ptr<ProfileDatabase>& Installed() {
  static std::unique_ptr<ProfileDatabase> database = ProfileDatabase::InMemory();
  return database;
}

}  // namespace

void ActiveProfile::Use(std::unique_ptr<ProfileDatabase> database) {
  // The assignment destroys the old database, so references from earlier Database() calls dangle.
  Installed() = database ? std::move(database) : ProfileDatabase::InMemory();
}

ProfileDatabase& ActiveProfile::Database() { return *Installed(); }

}  // namespace cm
