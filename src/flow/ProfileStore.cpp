// The process-wide profile over the engine's key/value store.
#include "flow/ProfileStore.h"

#include <utility>

#include "platform/profile/active_profile.h"

namespace cm {

void ProfileStore::Use(std::unique_ptr<ProfileDatabase> database) { ActiveProfile::Use(std::move(database)); }

ProfileDatabase& ProfileStore::Database() { return ActiveProfile::Database(); }

void ProfileStore::Checkpoint() { Database().requestCheckpoint(); }

std::int32_t ProfileStore::ReadInt(std::string_view key) { return Database().readInt(key); }

std::int32_t ProfileStore::ReadInt(std::string_view key, std::int32_t defaultValue) {
  return Database().readInt(key, defaultValue);
}

void ProfileStore::WriteInt(std::string_view key, std::int32_t value) { Database().writeInt(key, value); }

float ProfileStore::ReadFloat(std::string_view key) { return Database().readFloat(key); }

void ProfileStore::WriteFloat(std::string_view key, float value) { Database().writeFloat(key, value); }

std::string ProfileStore::ReadString(std::string_view key) { return Database().readString(key); }

void ProfileStore::WriteString(std::string_view key, std::string_view value) {
  Database().writeString(key, value);
}

void ProfileStore::ClearAll() { Database().clear(); }

}  // namespace cm
