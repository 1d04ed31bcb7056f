// Whether the test program runs under AddressSanitizer, for tests that keep their longest runs to the
// normal build.
#pragma once

namespace cm {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
inline constexpr bool sanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool sanitized = false;
#endif

}  // namespace cm
