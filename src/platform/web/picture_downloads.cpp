// Picture downloads as the game sees them: requests bounded and answered on the main loop, answers
// decoded under the limits. The transfers themselves are the platform's (picture_transfers_*.cpp).
#include "platform/web/picture_downloads.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/pictures.h"

// Static, so another part of the program may compile its own copy of the decoder.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
// Downloaded answers are anyone's bytes: only PNG, the format ad pictures come in, is decoded. This
// decoder's JPEG reader was made to write past its Huffman tables and to read far outside them by
// damaged files (fuzz/pictures/regressions), so JPEG and the other formats stay out of reach.
#define STBI_ONLY_PNG
// One check is off in the decoder's own code, where it does no harm but the sanitizer would stop on
// it: a PNG whose first data chunk is empty has it copy zero bytes to a buffer not yet made. Memory
// errors are still caught everywhere.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("nonnull-attribute"))), apply_to = function)
#endif
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

namespace cm {
namespace {

bool IsWebAddress(const std::string& url) {
  auto startsWith = [&](std::string_view prefix) {
    if (url.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

}  // namespace

namespace {

// The PNG reader grows its buffer for a data chunk to the length the chunk claims before it reads a
// byte of it, so a few bytes that claim two gigabytes would take them. A sound file's chunks all fit in
// the file; one that claims more than is left is refused first.
bool PngChunksFit(const std::uint8_t* bytes, std::size_t length) {
  static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (length < sizeof signature || !std::equal(std::begin(signature), std::end(signature), bytes))
    return true;
  std::size_t at = sizeof signature;
  while (at + 8 <= length) {
    const std::size_t claimed = (std::size_t{bytes[at]} << 24) | (std::size_t{bytes[at + 1]} << 16) |
                                (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    if (claimed > length - at - 8) return false;  // its data would run past the end
    if (std::equal(bytes + at + 4, bytes + at + 8, "IEND")) return true;
    at += 8 + claimed + 4;  // length and type, data, checksum
  }
  return true;  // cut short: the reader refuses it on its own
}

}  // namespace

DecodedPicture DecodePicture(const std::uint8_t* bytes, std::size_t length, int maxSide) {
  DecodedPicture out;
  if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    out.error = "the answer is too long to be a picture";
    return out;
  }
  if (!PngChunksFit(bytes, length)) {
    out.error = "not a picture: a chunk claims more bytes than the answer has";
    return out;
  }
  const int size = static_cast<int>(length);
  int width = 0, height = 0, channels = 0;
  // The header alone first: a picture too large a side is refused before its pixels are decoded.
  if (!stbi_info_from_memory(bytes, size, &width, &height, &channels)) {
    out.error = std::string("not a picture: ") + stbi_failure_reason();
  } else if (width > maxSide || height > maxSide) {
    out.error = fmt::format("the picture is {}x{}, larger than {} pixels a side", width, height, maxSide);
  } else if (stbi_uc* pixels = stbi_load_from_memory(bytes, size, &width, &height, &channels, 4)) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    out.rgba.assign(pixels, pixels + count);
    stbi_image_free(pixels);
    out.ok = true;
    out.width = width;
    out.height = height;
  } else {
    out.error = std::string("the picture does not decode: ") + stbi_failure_reason();
  }
  return out;
}

PictureDownloads& PictureDownloads::Of(Engine& engine) {
  PictureDownloads* system = engine.system<PictureDownloads>();
  if (!system) system = &engine.addSystem<PictureDownloads>();
  return *system;
}

void PictureDownloads::request(std::string url, std::string pictureName, Done done) {
  const std::uint64_t id = nextId_++;
  callbacks_.emplace_back(id, std::move(done));
  ++pending_;
  // Refused requests still answer through the main loop, like every other.
  auto refuse = [&](std::string why) {
    PictureResult r;
    r.url = std::move(url);
    r.pictureName = std::move(pictureName);
    r.error = std::move(why);
    std::lock_guard lock(mutex_);
    finished_.push_back({id, std::move(r), {}});
    finishedCount_ = finished_.size();
  };
  if (!IsWebAddress(url)) return refuse("only http and https addresses are fetched");
  if (pending_ > limits_.maxWaiting)
    return refuse(fmt::format("more than {} downloads are waiting", limits_.maxWaiting));
  if (!worker_) startWorker();
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({id, std::move(url), std::move(pictureName)});
  }
  wakeWorker();
}

void PictureDownloads::processInput(Engine& engine) {
  if (finishedCount_.load() == 0) return;
  deliver(engine);
}

void PictureDownloads::deliver(Engine& engine) {
  {
    std::lock_guard lock(mutex_);
    delivering_.swap(finished_);
    finishedCount_ = 0;
  }
  for (Finished& f : delivering_) {
    --pending_;
    Done done;
    auto found =
        std::find_if(callbacks_.begin(), callbacks_.end(), [&](const auto& c) { return c.first == f.id; });
    if (found != callbacks_.end()) {
      done = std::move(found->second);
      callbacks_.erase(found);
    }
    if (f.result.ok &&
        !Pictures::Of(engine).put(f.result.pictureName, f.result.width, f.result.height, std::move(f.rgba))) {
      f.result.ok = false;
      f.result.error = "the picture could not be stored";
    }
    if (done) done(f.result);
  }
  delivering_.clear();
}

}  // namespace cm
