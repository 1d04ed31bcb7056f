// The player's profile as the game sees it: one process-wide store of ints, floats and strings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/profile/profile_database.h"

namespace cm {

// Absent keys, and keys that hold another type, read as 0, 0.0 or the empty string. Every write
// is on disk when it returns, so nobody ever asks for a save.
class ProfileStore {
 public:
  static std::int32_t ReadInt(std::string_view key);
  static std::int32_t ReadInt(std::string_view key, std::int32_t defaultValue);
  static void WriteInt(std::string_view key, std::int32_t value);
  // Rewards and scores: the sum stops at the largest (or smallest) int instead of wrapping around.
  static void AddInt(std::string_view key, std::int32_t amount);
  static float ReadFloat(std::string_view key);
  static void WriteFloat(std::string_view key, float value);
  static std::string ReadString(std::string_view key);
  static void WriteString(std::string_view key, std::string_view value);
  static void ClearAll();

  // The same slot as ActiveProfile, where the app installs the opened profile file; until then (or
  // after Use(nullptr)) the store is an empty in-memory one. The previous database is closed.
  static void Use(std::unique_ptr<ProfileDatabase> database);
  static ProfileDatabase& Database();
  // For the engine's safe moments (scene switch, shutdown): asks for the write-ahead log to be
  // folded into the file in the background; returns at once.
  static void Checkpoint();
};

}  // namespace cm
