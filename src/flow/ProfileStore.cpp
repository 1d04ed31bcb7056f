// The process-wide profile over the engine's key/value store.
#include "flow/ProfileStore.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/profile/active_profile.h"

namespace cm {

// Gives the game static access to a single profile database, whose slot belongs to ActiveProfile.
// Each call looks the database up again, so a swap made through Use reaches the very next read or
// write.
void ProfileStore::Use(std::unique_ptr<ProfileDatabase> database) { ActiveProfile::Use(std::move(database)); }

// Don't keep the reference across a call to Use, which closes the database it points to.
ProfileDatabase& ProfileStore::Database() { return ActiveProfile::Database(); }

void ProfileStore::Checkpoint() { Database().requestCheckpoint(); }

std::int32_t ProfileStore::ReadInt(std::string_view key) { return Database().readInt(key); }

std::int32_t ProfileStore::ReadInt(std::string_view key, std::int32_t defaultValue) {
  return Database().readInt(key, defaultValue);
}

void ProfileStore::WriteInt(std::string_view key, std::int32_t value) { Database().writeInt(key, value); }

void ProfileStore::AddInt(std::string_view key, std::int32_t amount) {
  // Added in 64 bits because the 32-bit sum could overflow before the clamp: 2147483000 + 1000
  // gives 2147484000, which is stored as 2147483647.
  const std::int64_t sum = std::int64_t{ReadInt(key)} + amount;
  WriteInt(key,
           static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max())));
}

float ProfileStore::ReadFloat(std::string_view key) { return Database().readFloat(key); }

void ProfileStore::WriteFloat(std::string_view key, float value) { Database().writeFloat(key, value); }

std::string ProfileStore::ReadString(std::string_view key) { return Database().readString(key); }

void ProfileStore::WriteString(std::string_view key, std::string_view value) {
  Database().writeString(key, value);
}

void ProfileStore::ClearAll() { Database().clear(); }

}  // namespace cm
