// What a profile read and a profile write cost, each beside the bare library doing the same work.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/profile/profile_database.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// A profile about the size the game builds up: a few dozen fixed keys plus the computed ones.
constexpr int keyCount = 64;
// Enough writes to pass the log's fold limits many times over.
constexpr int writeRun = 100'000;

class ProfileFile {
 public:
  ProfileFile() {
    std::string pattern = (fs::temp_directory_path() / "cm-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
    path_ = dir_ + "/profile.db";
    auto profile = ProfileDatabase::Open(path_);
    for (int i = 0; i < keyCount; ++i) {
      profile->writeInt(Key(i), i);
      profile->writeString(fmt::format("s{}", Key(i)), fmt::format("Level objective text {}", i));
    }
  }
  ~ProfileFile() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static std::string Key(int i) { return fmt::format("Key{}", i); }
  const std::string& path() const { return path_; }

 private:
  std::string dir_ = "/tmp";
  std::string path_;
};

std::vector<std::string> Keys(const char* prefix) {
  std::vector<std::string> keys;
  for (int i = 0; i < keyCount; ++i) keys.push_back(fmt::format("{}{}", prefix, ProfileFile::Key(i)));
  return keys;
}

double Largest(const std::vector<double>& runs) { return *std::max_element(runs.begin(), runs.end()); }

// Times each write on its own, so one stalled write shows as the maximum instead of vanishing
// into the mean.
class WriteClock {
 public:
  explicit WriteClock(std::size_t count) { micros_.reserve(count); }
  template <typename Write>
  void time(Write&& write) {
    auto start = std::chrono::steady_clock::now();
    write();
    micros_.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  void report(benchmark::State& state) {
    if (micros_.empty()) return;
    std::sort(micros_.begin(), micros_.end());
    state.counters["mean_us"] = std::accumulate(micros_.begin(), micros_.end(), 0.0) / double(micros_.size());
    state.counters["p99_us"] = micros_[micros_.size() * 99 / 100];
    state.counters["max_us"] = micros_.back();
  }

 private:
  std::vector<double> micros_;
};

void BM_ProfileReadInt(benchmark::State& state) {
  ProfileFile file;
  auto profile = ProfileDatabase::Open(file.path());
  auto keys = Keys("");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(profile->readInt(keys[i]));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_ProfileReadInt)->ComputeStatistics("max", Largest);

// The raw floor of a read: the same keys in a plain hash map of strings.
void BM_ProfileReadRawMap(benchmark::State& state) {
  auto keys = Keys("");
  std::unordered_map<std::string, std::int32_t> map;
  for (int i = 0; i < keyCount; ++i) map.emplace(keys[static_cast<std::size_t>(i)], i);
  std::size_t i = 0;
  for (auto _ : state) {
    auto it = map.find(keys[i]);
    benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_ProfileReadRawMap)->ComputeStatistics("max", Largest);

void BM_ProfileReadString(benchmark::State& state) {
  ProfileFile file;
  auto profile = ProfileDatabase::Open(file.path());
  auto keys = Keys("s");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(profile->readString(keys[i]));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_ProfileReadString)->ComputeStatistics("max", Largest);

// The same lookup served by SQLite from its page cache: what reads would cost without the copy.
void BM_ProfileRawSqlitePointRead(benchmark::State& state) {
  ProfileFile file;
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = ?1", -1, &select, nullptr);
  auto keys = Keys("");
  std::size_t i = 0;
  for (auto _ : state) {
    sqlite3_bind_text(select, 1, keys[i].data(), static_cast<int>(keys[i].size()), nullptr);
    if (sqlite3_step(select) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int(select, 0));
    sqlite3_reset(select);
    i = (i + 1) % keys.size();
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
}
BENCHMARK(BM_ProfileRawSqlitePointRead)->ComputeStatistics("max", Largest);

// Writes back to back, far faster than a game writes, so the log passes its fold limits about
// 25 times in a run and the worker's folds overlap the writes.
void BM_ProfileWriteLatency(benchmark::State& state) {
  ProfileFile file;
  auto profile = ProfileDatabase::Open(file.path());
  auto keys = Keys("");
  WriteClock clock(writeRun);
  std::int32_t value = 0;
  for (auto _ : state) {
    auto& key = keys[static_cast<std::size_t>(value % keyCount)];
    clock.time([&] { profile->writeInt(key, ++value); });
  }
  if (!profile->lastWriteOk()) state.SkipWithError("write did not reach the file");
  clock.report(state);
}
BENCHMARK(BM_ProfileWriteLatency)->Iterations(writeRun)->ComputeStatistics("max", Largest);

// The raw floor of a write: the same row through a bare connection with the writer's pragmas.
// Argument 0 never checkpoints (the bare cost of a commit; its log grows without end); argument 1
// leaves SQLite's own automatic checkpoint on, which folds inside the write that fills the log.
void BM_ProfileRawSqliteWriteLatency(benchmark::State& state) {
  ProfileFile file;
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.path().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  bool automatic = state.range(0) != 0;
  std::string pragmas =
      fmt::format("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint={}",
                  automatic ? 1000 : 0);
  sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_prepare_v3(db,
                     "INSERT INTO entries(key, kind, value) VALUES(?1, ?2, ?3) "
                     "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                     -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
  auto keys = Keys("");
  WriteClock clock(writeRun);
  std::int32_t value = 0;
  bool ok = true;
  for (auto _ : state) {
    auto& key = keys[static_cast<std::size_t>(value % keyCount)];
    clock.time([&] {
      sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), nullptr);
      sqlite3_bind_int(upsert, 2, 0);
      sqlite3_bind_int(upsert, 3, ++value);
      ok = sqlite3_step(upsert) == SQLITE_DONE && ok;
      sqlite3_reset(upsert);
      sqlite3_clear_bindings(upsert);
    });
  }
  if (!ok) state.SkipWithError("write failed");
  clock.report(state);
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
BENCHMARK(BM_ProfileRawSqliteWriteLatency)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(writeRun)
    ->ComputeStatistics("max", Largest);

// What a full fold after a scene's worth of writes (100) costs when something waits for it: closing.
void BM_ProfileCheckpointAfter100Writes(benchmark::State& state) {
  ProfileFile file;
  auto profile = ProfileDatabase::Open(file.path());
  std::int32_t value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 100; ++i) profile->writeInt(ProfileFile::Key(i % keyCount), ++value);
    state.ResumeTiming();
    if (!profile->checkpoint()) state.SkipWithError("checkpoint failed");
  }
}
BENCHMARK(BM_ProfileCheckpointAfter100Writes)->ComputeStatistics("max", Largest);

}  // namespace
}  // namespace cm
