// Downloads on one worker through a curl multi handle, so shutting down wakes it at once; pictures are
// decoded on the worker, so a big picture costs the main loop only the copy into the registry.
#include "platform/web/picture_downloads.h"

#include <curl/curl.h>

#include <chrono>
#include <map>
#include <mutex>

#include <fmt/format.h>

namespace cm {
namespace {

// Carries queued jobs through curl to finished results. The thread made in startWorker takes jobs
// from jobs_, gives each a curl handle, gathers the bodies through Write, then decodes them and
// appends to finished_, which the main loop delivers. Both lists are shared under mutex_, while
// the transfers map is worked on by the thread alone. startWorker has to come before wakeWorker,
// which needs the multi handle, and curl's process-wide setup runs once however many workers
// start.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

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
  // Held by pointer, so the addresses curl is given for the body and the error text stay the same
  // when a transfer moves into the map.
  std::map<CURL*, std::unique_ptr<Transfer>> transfers;

  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // A body of exactly maxBytes still passes; one byte more ends the transfer.
    if (t->body.size() + n > t->maxBytes) {
      t->tooLarge = true;
      return 0;  // ends the transfer with a write error
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
  }
};

PictureDownloads::PictureDownloads(DownloadLimits limits) : limits_(limits) {}

PictureDownloads::~PictureDownloads() {
  if (!worker_) return;
  worker_->stop = true;
  curl_multi_wakeup(worker_->multi);
  // The thread uses the multi handle until its loop ends, so it is joined before the handle is
  // cleaned up.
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
      // Tested before the general failure, because a stop by Write reaches here as a plain write
      // error.
      if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        out.error = fmt::format("the answer is larger than {} bytes", limits.maxBytes);
      } else if (code != CURLE_OK) {
        out.error = t.error[0] ? std::string(t.error) : std::string(curl_easy_strerror(code));
      } else if (out.status >= 400) {
        out.error = fmt::format("HTTP error {}", out.status);
      } else {
        // Decoded before the lock is taken, so the main loop never waits on mutex_ for a picture
        // to decode.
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
        // Redirects are held to the same schemes, or a web address could lead on to another
        // protocol.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeoutSeconds * 1000.0));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectSeconds * 1000.0));
        // Refuses an answer by its declared length; Write catches one that declares none.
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
        // Handle and result are copied out first, since removing the handle invalidates the
        // message.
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
      // Sleeps until there is traffic, a wakeup or one second has passed. A wakeup sent before the
      // poll makes it return at once, so a job queued just after the swap is not held up.
      curl_multi_poll(w->multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, transfer] : w->transfers) {
      curl_multi_remove_handle(w->multi, easy);
      curl_easy_cleanup(easy);
    }
    w->transfers.clear();
  });
}

void PictureDownloads::wakeWorker() { curl_multi_wakeup(worker_->multi); }

bool PictureDownloads::finishAll(Engine& engine, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pending_ > 0) {
    {
      std::unique_lock lock(mutex_);
      finishedSignal_.wait_until(lock, until, [&] { return !finished_.empty(); });
    }
    // Called with the lock released, because deliver takes mutex_ itself.
    if (finishedCount_.load() > 0) deliver(engine);
    // Checked after delivering, so even zero seconds hands over what has already finished.
    if (std::chrono::steady_clock::now() >= until) break;
  }
  return pending_ == 0;
}

}  // namespace cm
