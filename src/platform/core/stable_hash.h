// A hash with one value for the same data on every compiler, word size and byte order, for whatever keys a
// stored file or decides play (std::hash may differ between libraries, and a size_t between builds).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace cm {

// 64-bit FNV-1a over bytes; numbers go in at a width the caller names, least significant byte first.
class StableHash {
 public:
  StableHash& bytes(std::span<const std::uint8_t> data) {
    for (std::uint8_t b : data) byte(b);
    return *this;
  }
  StableHash& text(std::string_view s) {
    for (char c : s) byte(static_cast<std::uint8_t>(c));
    return *this;
  }
  StableHash& u8(std::uint8_t v) {
    byte(v);
    return *this;
  }
  StableHash& u32(std::uint32_t v) { return little(v, 4); }
  StableHash& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  StableHash& u64(std::uint64_t v) { return little(v, 8); }
  // By bit pattern, so 0.0 and -0.0 differ, as they do in a file.
  StableHash& f32(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);  // not std::bit_cast: the web build's library lacks it
    return u32(bits);
  }

  [[nodiscard]] std::uint64_t value() const { return value_; }

 private:
  void byte(std::uint8_t b) {
    value_ ^= b;
    value_ *= 0x100000001b3ull;  // the published prime
  }
  StableHash& little(std::uint64_t v, int count) {
    for (int i = 0; i < count; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::uint64_t value_ = 0xcbf29ce484222325ull;  // the published offset basis
};

[[nodiscard]] inline std::uint64_t StableHashOf(std::string_view s) { return StableHash().text(s).value(); }

}  // namespace cm
