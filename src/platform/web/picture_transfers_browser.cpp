// Downloads through the browser's own fetch (emscripten's fetch API): the page's event loop runs the
// transfers between frames and calls back on the main thread, so there is no worker.
#include "platform/web/picture_downloads.h"

#include <emscripten/fetch.h>

#include <cstring>

#include <fmt/format.h>

// Stops the page's request itself; emscripten's close only forgets it, and its answer would still land
// in the freed record (browser_library.js).
extern "C" void cm_browser_abort_fetch(unsigned int id);

namespace cm {

// What the callbacks need after the request returns; owned by the fetch until it ends.
struct PictureDownloads::Worker {
  struct Transfer {
    PictureDownloads* owner = nullptr;
    std::uint64_t id = 0;
    PictureResult result;
    std::size_t maxBytes = 0;
    int maxSide = 0;
    bool tooLarge = false;
  };
  // Transfers in flight, so a system that goes first can tell its callbacks to drop their answers.
  std::vector<Transfer*> running;

  static void Finish(emscripten_fetch_t* fetch, bool succeeded) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    if (t->owner) {
      PictureResult& r = t->result;
      r.status = fetch->status;
      Finished done{t->id, std::move(r), {}};
      PictureResult& out = done.result;
      if (t->tooLarge || fetch->numBytes > t->maxBytes) {
        out.error = fmt::format("the answer is larger than {} bytes", t->maxBytes);
      } else if (!succeeded && out.status == 0) {
        out.error = fetch->statusText[0] ? std::string(fetch->statusText) : std::string("the request failed");
      } else if (out.status >= 400 || !succeeded) {
        out.error = fmt::format("HTTP error {}", out.status);
      } else {
        DecodedPicture picture = DecodePicture(reinterpret_cast<const std::uint8_t*>(fetch->data),
                                               static_cast<std::size_t>(fetch->numBytes), t->maxSide);
        out.ok = picture.ok;
        out.width = picture.width;
        out.height = picture.height;
        out.error = std::move(picture.error);
        done.rgba = std::move(picture.rgba);
      }
      PictureDownloads& owner = *t->owner;
      std::erase(owner.worker_->running, t);
      owner.finished_.push_back(std::move(done));
      owner.finishedCount_ = owner.finished_.size();
    }
    delete t;
    emscripten_fetch_close(fetch);
  }
  static void Succeeded(emscripten_fetch_t* fetch) { Finish(fetch, true); }
  static void Failed(emscripten_fetch_t* fetch) { Finish(fetch, false); }
  // An answer that outgrows the limit is stopped as it comes, not after it has all arrived.
  static void Progress(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    if (t->tooLarge || fetch->totalBytes <= t->maxBytes) return;
    t->tooLarge = true;
    cm_browser_abort_fetch(fetch->id);
    Finish(fetch, false);
  }
};

PictureDownloads::PictureDownloads(DownloadLimits limits) : limits_(limits) {}

PictureDownloads::~PictureDownloads() {
  if (!worker_) return;
  for (Worker::Transfer* t : worker_->running) t->owner = nullptr;
}

void PictureDownloads::startWorker() { worker_ = std::make_unique<Worker>(); }

void PictureDownloads::wakeWorker() {
  std::vector<Job> jobs;
  jobs.swap(jobs_);
  for (Job& job : jobs) {
    auto* t = new Worker::Transfer();
    t->owner = this;
    t->id = job.id;
    t->result.url = job.url;
    t->result.pictureName = std::move(job.pictureName);
    t->maxBytes = limits_.maxBytes;
    t->maxSide = limits_.maxSide;
    worker_->running.push_back(t);
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(limits_.timeoutSeconds * 1000.0);
    attr.userData = t;
    attr.onsuccess = &Worker::Succeeded;
    attr.onerror = &Worker::Failed;
    attr.onprogress = &Worker::Progress;
    emscripten_fetch(&attr, job.url.c_str());
  }
}

// Transfers finish only between frames, when the page's event loop runs, so there is nothing to wait for.
bool PictureDownloads::finishAll(Engine& engine, double) {
  if (finishedCount_ > 0) deliver(engine);
  return pending_ == 0;
}

}  // namespace cm
