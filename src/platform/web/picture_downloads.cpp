// Downloads on one worker through a curl multi handle, so shutting down wakes it at once; pictures are
// decoded on the worker, so a big picture costs the main loop only the copy into the registry.
#include "platform/web/picture_downloads.h"

#include <curl/curl.h>

#include <algorithm>
#include <iterator>
#include <cctype>
#include <chrono>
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

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

struct PictureDownloads::Worker {
  CURLM* multi = nullptr;
  std::atomic<bool> stop{false};

  struct Transfer {
    std::uint64_t id;
    PictureResult result;
    std::vector<std::uint8_t> body;
    bool tooLarge = false;
    std::size_t maxBytes = 0;
    char error[CURL_ERROR_SIZE] = {};
  };
  std::map<CURL*, std::unique_ptr<Transfer>> transfers;

  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->maxBytes) {
      t->tooLarge = true;
      return 0;  // ends the transfer with a write error
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
  }
};

PictureDownloads& PictureDownloads::Of(Engine& engine) {
  PictureDownloads* system = engine.system<PictureDownloads>();
  if (!system) system = &engine.addSystem<PictureDownloads>();
  return *system;
}

PictureDownloads::PictureDownloads(DownloadLimits limits) : limits_(limits) {}

PictureDownloads::~PictureDownloads() {
  if (!worker_) return;
  worker_->stop = true;
  curl_multi_wakeup(worker_->multi);
  if (thread_.joinable()) thread_.join();
  curl_multi_cleanup(worker_->multi);
}

void PictureDownloads::startWorker() {
  GlobalInit();
  worker_ = std::make_unique<Worker>();
  worker_->multi = curl_multi_init();
  Worker* w = worker_.get();
  const DownloadLimits limits = limits_;
  thread_ = std::thread([this, w, limits] {
    auto finish = [&](Worker::Transfer& t, CURLcode code, CURL* easy) {
      PictureResult& r = t.result;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
      Finished done{t.id, std::move(r), {}};
      PictureResult& out = done.result;
      if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        out.error = fmt::format("the answer is larger than {} bytes", limits.maxBytes);
      } else if (code != CURLE_OK) {
        out.error = t.error[0] ? std::string(t.error) : std::string(curl_easy_strerror(code));
      } else if (out.status >= 400) {
        out.error = fmt::format("HTTP error {}", out.status);
      } else {
        DecodedPicture picture = DecodePicture(t.body.data(), t.body.size(), limits.maxSide);
        out.ok = picture.ok;
        out.width = picture.width;
        out.height = picture.height;
        out.error = std::move(picture.error);
        done.rgba = std::move(picture.rgba);
      }
      std::lock_guard lock(mutex_);
      finished_.push_back(std::move(done));
      finishedCount_ = finished_.size();
      finishedSignal_.notify_all();
    };

    while (!w->stop) {
      std::vector<Job> jobs;
      {
        std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
      }
      for (Job& job : jobs) {
        CURL* easy = curl_easy_init();
        auto t = std::make_unique<Worker::Transfer>();
        t->id = job.id;
        t->result.url = job.url;
        t->result.pictureName = std::move(job.pictureName);
        t->maxBytes = limits.maxBytes;
        curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeoutSeconds * 1000.0));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectSeconds * 1000.0));
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::Write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "CityMissions");
        curl_multi_add_handle(w->multi, easy);
        w->transfers.emplace(easy, std::move(t));
      }
      int running = 0;
      curl_multi_perform(w->multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(w->multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        auto found = w->transfers.find(easy);
        if (found != w->transfers.end()) {
          finish(*found->second, code, easy);
          w->transfers.erase(found);
        }
        curl_multi_remove_handle(w->multi, easy);
        curl_easy_cleanup(easy);
      }
      curl_multi_poll(w->multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, transfer] : w->transfers) {
      curl_multi_remove_handle(w->multi, easy);
      curl_easy_cleanup(easy);
    }
    w->transfers.clear();
  });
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
  curl_multi_wakeup(worker_->multi);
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

bool PictureDownloads::finishAll(Engine& engine, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pending_ > 0) {
    {
      std::unique_lock lock(mutex_);
      finishedSignal_.wait_until(lock, until, [&] { return !finished_.empty(); });
    }
    if (finishedCount_.load() > 0) deliver(engine);
    if (std::chrono::steady_clock::now() >= until) break;
  }
  return pending_ == 0;
}

}  // namespace cm
