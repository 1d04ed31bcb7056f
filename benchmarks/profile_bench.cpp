// What a profile read and a profile write cost: the in-memory copy against SQLite itself.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile/profile_database.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// A profile about the size the game builds up: a few dozen fixed keys plus the computed ones.
constexpr int keyCount = 64;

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
BENCHMARK(BM_ProfileReadInt);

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
BENCHMARK(BM_ProfileReadString);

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
BENCHMARK(BM_ProfileRawSqlitePointRead);

// One committed write; the log is folded back outside the timed part, as the engine does at scene
// switches, so the figure is the write alone.
void BM_ProfileWriteInt(benchmark::State& state) {
  ProfileFile file;
  auto profile = ProfileDatabase::Open(file.path());
  std::int32_t value = 0;
  for (auto _ : state) {
    profile->writeInt("Cash", ++value);
    if (value % 1000 == 0) {
      state.PauseTiming();
      profile->checkpoint();
      state.ResumeTiming();
    }
  }
  if (!profile->lastWriteOk()) state.SkipWithError("write did not reach the file");
}
BENCHMARK(BM_ProfileWriteInt);

// A checkpoint after a scene's worth of writes (100), the cost a scene switch pays.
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
BENCHMARK(BM_ProfileCheckpointAfter100Writes);

}  // namespace
}  // namespace cm
