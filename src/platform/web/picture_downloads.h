// Picture downloads over http and https, by a worker thread the engine owns (the browser fetches them
// itself); results land on the main loop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine_system.h"

namespace cm {

struct DownloadLimits {
  std::size_t maxBytes = 8u << 20;  // a longer answer is cut off and counts as failed
  int maxSide = 2048;               // pixels; a larger picture is not decoded
  double timeoutSeconds = 15.0;     // the whole transfer
  double connectSeconds = 5.0;
  std::size_t maxWaiting = 64;  // requests beyond this fail at once
};

struct PictureResult {
  std::string url;
  std::string pictureName;
  bool ok = false;
  long status = 0;    // the HTTP status, 0 when none came
  std::string error;  // why there is no picture; empty when ok
  int width = 0;
  int height = 0;
};

// A downloaded answer decoded as the game takes it: refused unless it is a picture no larger than
// `maxSide` pixels a side, else its pixels as RGBA, four bytes each.
struct DecodedPicture {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;  // why there is no picture; empty when ok
};
[[nodiscard]] DecodedPicture DecodePicture(const std::uint8_t* bytes, std::size_t length, int maxSide);

class PictureDownloads : public EngineSystem {
 public:
  using Done = std::function<void(const PictureResult&)>;

  static PictureDownloads& Of(Engine& engine);

  explicit PictureDownloads(DownloadLimits limits = {});
  // Stops the worker; a transfer in flight is abandoned and its `done` never runs.
  ~PictureDownloads() override;
  PictureDownloads(const PictureDownloads&) = delete;
  PictureDownloads& operator=(const PictureDownloads&) = delete;

  // Returns at once. On success the decoded picture is stored in Pictures under `pictureName` before
  // `done` runs; either way `done` runs on the main loop, at the start of a later frame.
  void request(std::string url, std::string pictureName, Done done);
  // Requests not yet delivered.
  [[nodiscard]] std::size_t pending() const { return pending_.load(); }

  void processInput(Engine& engine) override;
  // Delivers what has finished, waiting up to `seconds` of real time for the rest; for tools and tests
  // that have no frame loop. True when nothing is left.
  bool finishAll(Engine& engine, double seconds);

 private:
  struct Job {
    std::uint64_t id;
    std::string url;
    std::string pictureName;
  };
  struct Finished {
    std::uint64_t id;
    PictureResult result;
    std::vector<std::uint8_t> rgba;
  };
  struct Worker;

  void deliver(Engine& engine);
  // The platform's transfers: started at the first request, told of each job queued after.
  void startWorker();
  void wakeWorker();

  DownloadLimits limits_;
  std::unique_ptr<Worker> worker_;
  std::mutex mutex_;  // guards jobs_ and finished_
  std::condition_variable finishedSignal_;
  std::vector<Job> jobs_;
  std::vector<Finished> finished_;
  std::atomic<std::size_t> finishedCount_{0};
  std::atomic<std::size_t> pending_{0};
  std::vector<std::pair<std::uint64_t, Done>> callbacks_;  // main loop only
  std::vector<Finished> delivering_;                       // main loop only, reused
  std::uint64_t nextId_ = 1;
  std::thread thread_;
};

}  // namespace cm
