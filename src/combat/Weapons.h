// The player's four weapons by number, with the profile keys and figures every firearm component shares.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace cm {

struct WeaponInfo {
  std::string_view storeTag;   // the weapon store's model tag
  std::string_view ownedKey;   // 1 when the weapon is owned
  std::string_view magsKey;    // spare magazines in stock
  std::string_view roundsKey;  // rounds the weapon holds when its object starts in a scene
  int loadedRounds;            // what a scene-start load puts in
  float timeBetweenShots;      // seconds; 0 re-arms at the first chance, at most one shot per frame
};

// Indexed by the weapon number that the profile, GunFire.gunSelect and GunSelect's arrays all use.
inline constexpr std::array<WeaponInfo, 4> weapons{{
    {"Pistol", "Weapon1", "Mags0", "BulletNumber0", 6, 0.6f},
    {"Ak47", "Weapon2", "Mags1", "BulletNumber1", 30, 0.2f},
    {"Mp5", "Weapon3", "Mags2", "BulletNumber2", 30, 0.0f},
    {"Rpg", "Weapon4", "Mags3", "BulletNumber3", 30, 0.0f},
}};

inline constexpr std::string_view selectedWeaponKey = "GunSelect";
inline constexpr std::string_view startedWeaponKey = "Gun";
inline constexpr int pistol = 0;

// The weapon of that number, or none outside 0 to 3.
[[nodiscard]] inline std::optional<WeaponInfo> WeaponNumbered(int number) {
  if (number < 0 || number >= static_cast<int>(weapons.size())) return std::nullopt;
  return weapons[static_cast<std::size_t>(number)];
}

}  // namespace cm
