// The engine's persistent key/value store: typed entries in one SQLite file, served from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cm {

// Every read is served from a copy loaded at open; every write is one committed transaction
// (write-ahead log, synchronous=NORMAL) before it returns, so a killed process loses nothing. A power
// cut may undo writes since the last checkpoint: the price of not waiting on the disk every write.
// A write never checkpoints: the log is folded into the file by a thread of the database's own,
// on its own connection, whenever the log passes walCheckpointPages, when requestCheckpoint() asks
// (a scene switch) and on closing. Every call is from one thread; the worker is internal. A build
// with one thread only (CM_SINGLE_THREADED, the browser's) has no worker: each write folds the log
// itself, so the file alone holds the profile after every write.
class ProfileDatabase {
 public:
  // A write whose key or string is longer than this (in bytes) is refused with a log line.
  static constexpr std::size_t maxKeyBytes = 1024;
  static constexpr std::size_t maxStringBytes = std::size_t{1} << 20;
  // All keys and values together; a write that would pass it is refused, so the file stays
  // well under maxFileBytes.
  static constexpr std::size_t maxContentBytes = std::size_t{32} << 20;
  // At open, a file (with its write-ahead log) larger than this is treated as not a profile.
  static constexpr std::uintmax_t maxFileBytes = std::uintmax_t{64} << 20;
  // Past this many pages in the write-ahead log the worker folds it into the file while writes go
  // on; the next write after a complete fold starts the log again from its beginning.
  static constexpr int walCheckpointPages = 1000;
  // Writes that come faster than the worker's folds (a storm of thousands back to back) never let
  // it finish one; past this many pages the worker holds writes back for the short tail of its
  // fold, so the log stays bounded. A write then waits that tail, not a whole checkpoint.
  static constexpr int walMaxPages = 4000;
  // The last resort when folds stall on the disk: a write past this waits for a fold to end.
  static constexpr int walCeilingPages = 2 * walMaxPages;

  using Value = std::variant<std::int32_t, float, std::string>;
  struct Entry {
    std::string key;
    Value value;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // Opens the profile at path, creating its folders and the file when missing. A file that opens
  // and is not a valid profile is renamed aside (path + ".bad-<time>", with its -wal and -shm) and
  // an empty profile starts in its place. A file that cannot be opened or read is left as it is, and
  // a read-only one is loaded; either way the result is memory-only, as when no file can be written
  // at all. Each outcome is one log line. Never throws, never returns null.
  [[nodiscard]] static std::unique_ptr<ProfileDatabase> Open(const std::string& path) noexcept;
  // A profile that lives only as long as the object.
  [[nodiscard]] static std::unique_ptr<ProfileDatabase> InMemory();

  ~ProfileDatabase();
  ProfileDatabase(const ProfileDatabase&) = delete;
  ProfileDatabase& operator=(const ProfileDatabase&) = delete;

  // A key that is absent or holds another type reads as the fallback.
  [[nodiscard]] std::int32_t readInt(std::string_view key, std::int32_t fallback = 0) const;
  [[nodiscard]] float readFloat(std::string_view key, float fallback = 0.0f) const;
  [[nodiscard]] std::string readString(std::string_view key, std::string_view fallback = {}) const;

  // Replaces any earlier value of the key, whatever its type. A NaN float is refused.
  void writeInt(std::string_view key, std::int32_t value);
  void writeFloat(std::string_view key, float value);
  void writeString(std::string_view key, std::string_view value);
  // Removes every key.
  void clear();

  // False when the last write or clear was refused, or did not reach the file of a persistent
  // profile; an unsaved value is still what reads return for the rest of the session, and goes to
  // the file with the next write that reaches it (or on closing).
  [[nodiscard]] bool lastWriteOk() const noexcept { return lastWriteOk_; }
  // False for a memory-only profile.
  [[nodiscard]] bool persistent() const noexcept { return db_ != nullptr; }
  // Asks the worker to fold the write-ahead log into the file soon; returns at once.
  void requestCheckpoint() noexcept;
  // Folds the write-ahead log into the file and empties it, waiting for the disk: for closing and
  // tools, never inside a frame. Returns false when that failed.
  bool checkpoint();

  // Runs after every write or clear that reached the file, on the writer's thread: where the file
  // itself is not lasting storage (the browser's), the front end copies it there.
  void onCommitted(std::function<void()> observer) { committed_ = std::move(observer); }

  // Every entry, sorted by key.
  [[nodiscard]] std::vector<Entry> entries() const;
  // Empty for a memory-only profile.
  [[nodiscard]] const std::string& path() const noexcept { return path_; }

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

  class Checkpointer;

  ProfileDatabase();
  static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);
  // Takes over an open, validated connection; returns why it cannot be prepared (and closes it),
  // or an empty string.
  std::string attach(sqlite3* db, const std::string& path);

  void store(std::string_view key, Value value);
  // Each returns why the change did not reach the file, or an empty string.
  [[nodiscard]] std::string persist(std::string_view key, const Value& value);
  [[nodiscard]] std::string persistClear();
  [[nodiscard]] std::string upsert(std::string_view key, const Value& value);
  [[nodiscard]] std::string stepClear();
  // Writes what earlier failures left only in memory, so a disk that was full for a while does not
  // leave the file behind for good.
  [[nodiscard]] std::string catchUp();
  void finishWrite(std::string_view key, const std::string& failure);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* clearAll_ = nullptr;
  std::string path_;
  Map values_;
  std::unordered_set<std::string, KeyHash, std::equal_to<>> unsaved_;  // keys whose last change failed
  bool unsavedClear_ = false;  // a clear() that failed, to be redone before anything else
  std::size_t contentBytes_ = 0;
  bool lastWriteOk_ = true;
  bool failing_ = false;  // a failure was logged; the next ones stay quiet until a write succeeds
  int walPages_ = 0;
  std::function<void()> committed_;
  std::unique_ptr<Checkpointer> checkpointer_;  // null for a memory-only profile or when it failed to start
};

}  // namespace cm
