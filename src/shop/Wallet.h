// The shop's reads and writes of a profile balance: guarded spending and rewards that stop at the top.
#pragma once

#include <cstdint>
#include <string_view>

namespace cm {

// Read, compare, subtract: the balance changes only when it holds at least the price. True when paid.
bool Spend(std::string_view key, std::int32_t price);

// Adds to the balance, which stays at the largest (or smallest) 32-bit value instead of wrapping around.
void Earn(std::string_view key, std::int32_t amount);

}  // namespace cm
