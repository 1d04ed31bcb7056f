// Fuzzes the decoding of a downloaded picture: any answer is refused with a reason or decoded within
// the size bound, never crashed on.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/web/picture_downloads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A small side bound, so inputs reach the refusal as well as the decoder behind it.
  constexpr int maxSide = 64;
  const cm::DecodedPicture picture = cm::DecodePicture(data, size, maxSide);
  if (!picture.ok) {
    CHECK(!picture.error.empty());
    CHECK(picture.rgba.empty());
    return 0;
  }
  CHECK(picture.error.empty());
  CHECK(picture.width > 0 && picture.height > 0);
  CHECK(picture.width <= maxSide && picture.height <= maxSide);
  CHECK(picture.rgba.size() ==
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
  return 0;
}
