// Balances are 32-bit profile ints; sums are taken in 64 bits and held to that range.
#include "shop/Wallet.h"

#include <algorithm>
#include <limits>

#include "flow/ProfileStore.h"

namespace cm {
namespace {

std::int32_t Clamped(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

bool Spend(std::string_view key, std::int32_t price) {
  if (ProfileStore::ReadInt(key) < price) return false;
  ProfileStore::WriteInt(key, Clamped(std::int64_t{ProfileStore::ReadInt(key)} - price));
  return true;
}

void Earn(std::string_view key, std::int32_t amount) { ProfileStore::AddInt(key, amount); }

}  // namespace cm
