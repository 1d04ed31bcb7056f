// The profile file: opening and vetting it, loading it into memory, writing through to it.
#include "platform/profile/profile_database.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/core/log.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// "CMPF" in the file header tells our profile apart from any other SQLite file.
constexpr int applicationId = 0x434D5046;
constexpr int schemaVersion = 1;
// The value column has no declared type, so SQLite keeps each value in the class it was bound with.
constexpr std::string_view createTable =
    "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr int intKind = 0;
constexpr int floatKind = 1;
constexpr int stringKind = 2;

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement Prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  return Statement(raw);
}

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  if (!text) return {};
  return {reinterpret_cast<const char*>(text),
          static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// The first column of the first row; nothing when the statement fails.
std::optional<sqlite3_int64> QueryInt(sqlite3* db, std::string_view sql) {
  auto statement = Prepare(db, sql);
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(statement.get(), 0);
}

std::optional<std::string> QueryText(sqlite3* db, std::string_view sql) {
  auto statement = Prepare(db, sql);
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  return std::string(ColumnText(statement.get(), 0));
}

bool Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQLite's own busy wait sleeps whole milliseconds, and a profile write holds the lock for tens of
// microseconds, so both sides wait in short steps, up to a limit in milliseconds.
constexpr std::chrono::microseconds busyStep{50};
constexpr std::intptr_t writerBusyMilliseconds = 500;
constexpr std::intptr_t workerBusyMilliseconds = 100;

int WaitBriefly(void* milliseconds, int tried) {
  // Each connection is used by one thread, and one wait runs at a time on a thread.
  thread_local std::chrono::steady_clock::time_point since;
  auto now = std::chrono::steady_clock::now();
  if (tried == 0) since = now;
  if (now - since >= std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(milliseconds))) return 0;
  std::this_thread::sleep_for(busyStep);
  return 1;
}

void WaitBrieflyUpTo(sqlite3* db, std::intptr_t milliseconds) {
  sqlite3_busy_handler(db, &WaitBriefly, reinterpret_cast<void*>(milliseconds));
}

std::size_t EntryBytes(std::string_view key, const ProfileDatabase::Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  return key.size() + (text ? text->size() : sizeof(double));
}

// Bitwise for floats, so writing -0.0 over 0.0 is still a change. (memcmp, not std::bit_cast: the
// browser build's standard library has none.)
bool SameValue(const ProfileDatabase::Value& a, const ProfileDatabase::Value& b) {
  if (a.index() != b.index()) return false;
  if (const auto* f = std::get_if<float>(&a)) {
    const float other = std::get<float>(b);
    return std::memcmp(f, &other, sizeof other) == 0;
  }
  return a == b;
}

// notProfile: the file opens and is not a profile, the only case that moves it aside.
// cannotOpen: an existing file the game cannot open or read; it may be a good profile, left as is.
// unwritable: no file was there and none can be made.
enum class Outcome { opened, notProfile, cannotOpen, unwritable, busy };

struct Attempt {
  Outcome outcome = Outcome::unwritable;
  sqlite3* db = nullptr;  // set when opened
  bool readOnly = false;  // opened, and nothing can be written to it
  std::string why;
  int code = SQLITE_OK;  // what SQLite said when it failed
  // Opened for writing, yet SQLite will not write it although the file and its folder would take
  // writes: its header names a file format this build cannot write.
  bool formatRefusesWrites = false;
};

// Only SQLite can tell a file that is not a database from one it could not get at.
Outcome OutcomeOf(int code, bool existed) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return existed ? Outcome::notProfile : Outcome::unwritable;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Outcome::busy;
    default:
      return existed ? Outcome::cannotOpen : Outcome::unwritable;
  }
}

struct Failure {
  Outcome outcome;
  std::string why;
  int code = SQLITE_ERROR;
};

// Read at once: any later call on the connection, a rollback included, replaces the message.
Failure FailureOf(sqlite3* db, bool existed, std::string_view doing = {}) {
  std::string why = doing.empty() ? sqlite3_errmsg(db) : fmt::format("{}: {}", doing, sqlite3_errmsg(db));
  int code = sqlite3_extended_errcode(db);
  return {OutcomeOf(code, existed), std::move(why), code};
}
struct Loaded {
  std::vector<ProfileDatabase::Entry> entries;
  std::size_t skipped = 0;
};

// Rows that break the bounds or carry an unknown kind can only come from outside the game; they
// are skipped rather than costing the player the whole profile.
Loaded LoadEntries(sqlite3* db) {
  Loaded loaded;
  auto statement = Prepare(db, "SELECT key, kind, value FROM entries");
  std::size_t bytes = 0;
  while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
    sqlite3_stmt* row = statement.get();
    std::string_view key = ColumnText(row, 0);
    int valueType = sqlite3_column_type(row, 2);
    std::optional<ProfileDatabase::Value> value;
    switch (sqlite3_column_int(row, 1)) {
      case intKind: {
        sqlite3_int64 number = sqlite3_column_int64(row, 2);
        if (valueType == SQLITE_INTEGER && number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max())
          value = static_cast<std::int32_t>(number);
        break;
      }
      case floatKind:
        if (valueType == SQLITE_FLOAT) value = static_cast<float>(sqlite3_column_double(row, 2));
        break;
      case stringKind:
        if (valueType == SQLITE_TEXT && ColumnText(row, 2).size() <= ProfileDatabase::maxStringBytes)
          value = std::string(ColumnText(row, 2));
        break;
      default:
        break;
    }
    bool fits = value && sqlite3_column_type(row, 0) == SQLITE_TEXT &&
                key.size() <= ProfileDatabase::maxKeyBytes &&
                bytes + EntryBytes(key, *value) <= ProfileDatabase::maxContentBytes;
    if (!fits) {
      ++loaded.skipped;
      continue;
    }
    bytes += EntryBytes(key, *value);
    loaded.entries.push_back({std::string(key), std::move(*value)});
  }
  return loaded;
}

// Checks that db holds our schema and nothing else, or is empty; creates the schema in an empty
// writable file. Returns why it cannot be used as a profile, or nothing.
std::optional<Failure> VetSchema(sqlite3* db, bool readOnly, bool existed) {
  auto notProfile = [&](std::string why) { return Failure{Outcome::notProfile, std::move(why)}; };
  // The first read of the header is what finds a file that is not a database at all.
  auto appId = QueryInt(db, "PRAGMA application_id");
  if (!appId) return FailureOf(db, existed);
  auto version = QueryInt(db, "PRAGMA user_version");
  if (!version) return FailureOf(db, existed);
  auto objects = Prepare(db, "SELECT type, name, sql FROM sqlite_schema");
  if (!objects) return FailureOf(db, existed);
  int count = 0;
  bool ours = true;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
    ++count;
    ours = ours && ColumnText(objects.get(), 0) == "table" && ColumnText(objects.get(), 1) == "entries" &&
           ColumnText(objects.get(), 2) == createTable;
  }
  if (rc != SQLITE_DONE) return FailureOf(db, existed);
  objects.reset();
  if (count == 0 && *appId == 0 && *version == 0) {
    if (readOnly) return std::nullopt;
    // An empty file's header can still be one SQLite finds damaged (an incremental-vacuum flag with no
    // root page); writes do not mend it, so the next start would set the player's progress aside.
    auto emptyCheck = QueryText(db, "PRAGMA quick_check(1)");
    if (!emptyCheck) return FailureOf(db, existed, "cannot check it");
    if (*emptyCheck != "ok") return notProfile("the file is damaged");
    if (!Exec(db, fmt::format("BEGIN; {}; PRAGMA application_id={}; PRAGMA user_version={}; COMMIT",
                              createTable, applicationId, schemaVersion))) {
      Failure failure = FailureOf(db, existed, "cannot create the table");
      Exec(db, "ROLLBACK");
      return failure;
    }
    return std::nullopt;
  }
  if (*appId != applicationId) return notProfile("a different kind of database");
  if (*version != schemaVersion) return notProfile(fmt::format("unknown version {}", *version));
  if (count != 1 || !ours) return notProfile("a different table layout");
  auto check = QueryText(db, "PRAGMA quick_check(1)");
  if (!check) return FailureOf(db, existed, "cannot check it");
  if (*check != "ok") return notProfile("the file is damaged");
  return std::nullopt;
}

std::uintmax_t SizeOr0(const fs::path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

// A profile from outside may carry triggers or views meant to run code; never run them.
void Distrust(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// The file name as a URI path: every byte that could mean something in a URI is escaped.
std::string UriOf(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += fmt::format("%{:02X}", c);
    }
  }
  return uri;
}

// The file and its folder take writes as far as the system is concerned (a read-only file, folder or
// file system does not).
bool WritableOnDisk(const std::string& path) {
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  return ::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0;
}

Attempt OpenWritable(const std::string& path, bool existed) {
  Attempt attempt;
  auto failed = [&](Failure failure) {
    if (attempt.db) sqlite3_close(attempt.db);
    attempt.db = nullptr;
    attempt.outcome = failure.outcome;
    attempt.why = std::move(failure.why);
    attempt.code = failure.code;
    return attempt;
  };
  int rc = sqlite3_open_v2(path.c_str(), &attempt.db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    if (!attempt.db) return failed({OutcomeOf(rc, existed), sqlite3_errstr(rc), rc});
    return failed(FailureOf(attempt.db, existed));
  }
  sqlite3* db = attempt.db;
  Distrust(db);
  sqlite3_busy_timeout(db, 500);
  attempt.readOnly = sqlite3_db_readonly(db, "main") == 1;
  attempt.formatRefusesWrites = attempt.readOnly && WritableOnDisk(path);

  if (auto failure = VetSchema(db, attempt.readOnly, existed)) return failed(std::move(*failure));
  if (!attempt.readOnly) {
    // Checkpoints are the engine's call (checkpoint()), so none lands inside a frame's write.
    auto mode = QueryText(db, "PRAGMA journal_mode=WAL");
    if (!mode) return failed(FailureOf(db, existed, "cannot use a write-ahead log"));
    // SQLite answers with the mode it kept when it cannot switch, without an error.
    if (*mode != "wal")
      return failed({existed ? Outcome::cannotOpen : Outcome::unwritable,
                     fmt::format("cannot use a write-ahead log: it stays in {} mode", *mode),
                     SQLITE_CANTOPEN});
    if (!Exec(db, "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0"))
      return failed(FailureOf(db, existed, "cannot use a write-ahead log"));
    // Some headers make SQLite refuse writes only when the first page is written, so write it once
    // (the version it already holds) and roll that back.
    auto version = QueryText(db, "PRAGMA user_version");
    const std::string probe = "BEGIN IMMEDIATE; PRAGMA user_version=" + version.value_or("0") + ";";
    const bool refused = sqlite3_exec(db, probe.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK;
    const int why = sqlite3_extended_errcode(db) & 0xff;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (refused) {
      if (why != SQLITE_READONLY) return failed(FailureOf(db, existed, "cannot write to it"));
      attempt.readOnly = true;
      attempt.formatRefusesWrites = WritableOnDisk(path);
    }
  }
  attempt.outcome = Outcome::opened;
  return attempt;
}

// For a file whose folder has no room for the -wal and -shm a log-mode file needs: first with a
// log left beside it, then the file alone, read as a snapshot nothing else writes to.
Attempt OpenReadOnly(const std::string& path) {
  Attempt attempt;
  for (const char* how : {"?mode=ro", "?immutable=1"}) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2((UriOf(path) + how).c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
      Distrust(db);
      auto failure = VetSchema(db, true, true);
      if (!failure) {
        attempt.outcome = Outcome::opened;
        attempt.db = db;
        attempt.readOnly = true;
        return attempt;
      }
      attempt.outcome = failure->outcome;
      attempt.why = std::move(failure->why);
    } else {
      attempt.outcome = OutcomeOf(rc, true);
      attempt.why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    }
    sqlite3_close(db);
  }
  return attempt;
}

Attempt TryOpen(const std::string& path) {
  std::error_code ec;
  bool existed = fs::exists(path, ec);
  if (existed && SizeOr0(path) + SizeOr0(path + "-wal") > ProfileDatabase::maxFileBytes)
    return {Outcome::notProfile, nullptr, false,
            fmt::format("larger than {} bytes", ProfileDatabase::maxFileBytes)};
  Attempt attempt = OpenWritable(path, existed);
  // Only a file or folder that refuses writing is worth a read-only look; a full disk or a failing
  // one is reported as it is.
  const int refused = attempt.code & 0xff;
  if (attempt.outcome != Outcome::cannotOpen ||
      (refused != SQLITE_CANTOPEN && refused != SQLITE_READONLY && refused != SQLITE_PERM))
    return attempt;
  Attempt readOnly = OpenReadOnly(path);
  return readOnly.outcome == Outcome::opened ? readOnly : attempt;
}

// Never deletes: a profile we cannot read may still be worth rescuing by hand. Sets why when the
// file could not be moved.
std::optional<std::string> MoveAside(const std::string& path, std::string& why) {
  std::string base = fmt::format("{}.bad-{}", path, static_cast<long long>(std::time(nullptr)));
  std::string aside = base;
  std::error_code ec;
  for (int n = 1; fs::exists(aside, ec) && n < 100; ++n) aside = fmt::format("{}-{}", base, n);
  fs::rename(path, aside, ec);
  if (ec) {
    why = ec.message();
    return std::nullopt;
  }
  // A stale log next to a fresh file would be replayed into it.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ignored;
    if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, aside + suffix, ignored);
  }
  return aside;
}

}  // namespace

// Folds the log on a thread of its own with a connection of its own, so writes do not wait for
// the disk: a passive checkpoint needs no writer lock. Only a storm of writes past walMaxPages is
// held back, for the tail of one fold.
class ProfileDatabase::Checkpointer {
 public:
  // Null when its connection or its thread cannot be had.
  static std::unique_ptr<Checkpointer> Start(const std::string& path) noexcept {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      sqlite3_close(db);
      return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    WaitBrieflyUpTo(db, workerBusyMilliseconds);
    // Reading the mode also opens the log, which a checkpoint on a fresh connection would not.
    if (QueryText(db, "PRAGMA journal_mode").value_or("") != "wal" ||
        !Exec(db, "PRAGMA synchronous=NORMAL")) {
      sqlite3_close(db);
      return nullptr;
    }
    try {
      std::unique_ptr<Checkpointer> worker(new Checkpointer(db));
      worker->thread_ = std::thread([raw = worker.get()] { raw->run(); });
      return worker;
    } catch (...) {
      sqlite3_close(db);
      return nullptr;
    }
  }

  ~Checkpointer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_close(db_);
  }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // Called by the writer after each commit that leaves the log this long; cheap while a request is pending.
  void request(int walPages) noexcept {
    walPages_.store(walPages, std::memory_order_relaxed);
    if (pending_.exchange(true, std::memory_order_acq_rel)) return;
    {
      std::lock_guard lock(mutex_);
      requested_ = true;
    }
    wake_.notify_one();
  }

  // Runs work with no fold running or starting (after waiting a bounded while for one to end); requests
  // made before are dropped, as the work empties the log.
  template <class Work>
  auto whileIdle(Work&& work) {
    std::unique_lock lock(mutex_);
    folded_.wait_for(lock, std::chrono::milliseconds(writerBusyMilliseconds),
                     [&] { return !folding_ || stopping_; });
    requested_ = false;
    pending_.store(false, std::memory_order_release);
    return work();
  }

  // Blocks until a fold that starts after this call has ended, or a second has passed.
  void waitForFold(int walPages) {
    walPages_.store(walPages, std::memory_order_relaxed);
    std::unique_lock lock(mutex_);
    const std::uint64_t enough = folds_ + (folding_ ? 2 : 1);
    requested_ = true;
    pending_.store(true, std::memory_order_release);
    wake_.notify_one();
    folded_.wait_for(lock, std::chrono::seconds(1), [&] { return folds_ >= enough || stopping_; });
  }

 private:
  explicit Checkpointer(sqlite3* db) : db_(db) {}

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return requested_ || stopping_; });
      if (stopping_) return;
      requested_ = false;
      pending_.store(false, std::memory_order_release);
      folding_ = true;
      lock.unlock();
      fold();
      lock.lock();
      folding_ = false;
      ++folds_;
      folded_.notify_all();
    }
  }

  void fold() {
    int logged = 0;
    int folded = 0;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &folded);
    // Writes faster than folds never leave a moment with the whole log folded, and only such a
    // moment lets the log start again. Holding them back for the tail of a fold makes one; the
    // log is synced beforehand, while writes still run, so the held-back part syncs little.
    if (rc == SQLITE_OK &&
        (logged >= walMaxPages || walPages_.load(std::memory_order_relaxed) >= walMaxPages)) {
      for (int pass = 0; pass < 2; ++pass) syncLog();
      rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART, &logged, &folded);
    }
    if (rc != SQLITE_OK || logged <= 0 || logged != folded) return;
    // Everything is folded, so the next write starts the log again and syncs its new header to
    // disk. A same-value write of our own takes that sync off the writer's frame.
    Exec(db_, fmt::format("PRAGMA user_version={}", schemaVersion));
  }

  // Through this connection's own handle on the log file, so SQLite's locks are untouched.
  void syncLog() {
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log &&
        log->pMethods)
      log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
  }

  sqlite3* db_;
  std::atomic<int> walPages_{0};
  std::atomic<bool> pending_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable folded_;
  bool requested_ = false;
  bool stopping_ = false;
  bool folding_ = false;
  std::uint64_t folds_ = 0;
  std::thread thread_;
};

ProfileDatabase::ProfileDatabase() = default;

std::unique_ptr<ProfileDatabase> ProfileDatabase::InMemory() {
  return std::unique_ptr<ProfileDatabase>(new ProfileDatabase());
}

std::unique_ptr<ProfileDatabase> ProfileDatabase::Open(const std::string& path) noexcept {
  try {
    auto profile = InMemory();
    auto keepInMemory = [&](std::string_view why) {
      Log::Write(
          fmt::format("profile: cannot save to {} ({}); this session's profile stays in memory", path, why));
      return std::move(profile);
    };
    if (path.empty()) return keepInMemory("no path");
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) return keepInMemory(ec.message());
    auto leftAsItIs = [&](std::string_view why) {
      Log::Write(
          fmt::format("profile: cannot open {} ({}); the file is left as it is and this session's profile "
                      "stays in memory",
                      path, why));
      return std::move(profile);
    };
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) return leftAsItIs("not a regular file");

    Attempt attempt = TryOpen(path);
    std::string movedTo;
    std::string badWhy;
    if (attempt.outcome == Outcome::notProfile) {
      badWhy = attempt.why;
      std::string stuck;
      auto aside = MoveAside(path, stuck);
      if (!aside)
        return keepInMemory(
            fmt::format("not a valid profile ({}) and cannot be moved aside: {}", badWhy, stuck));
      movedTo = *aside;
      attempt = TryOpen(path);
    }
    if (attempt.outcome == Outcome::busy) return keepInMemory(fmt::format("in use: {}", attempt.why));
    if (attempt.outcome == Outcome::cannotOpen) return leftAsItIs(attempt.why);
    if (attempt.outcome != Outcome::opened) return keepInMemory(attempt.why);

    Loaded loaded = LoadEntries(attempt.db);
    for (auto& entry : loaded.entries) {
      profile->contentBytes_ += EntryBytes(entry.key, entry.value);
      profile->values_.insert_or_assign(std::move(entry.key), std::move(entry.value));
    }
    std::string skipped =
        loaded.skipped ? fmt::format(", skipped {} unreadable entries", loaded.skipped) : "";
    if (attempt.readOnly) {
      sqlite3_close(attempt.db);
      if (attempt.formatRefusesWrites) {
        // SQLite refuses to write a file its folder lets us write (its header names a file format this
        // build cannot write): keep the file aside and carry what it holds into a new one, rather than
        // lose every session's progress from now on.
        std::string stuck;
        if (auto aside = MoveAside(path, stuck)) {
          Attempt fresh = TryOpen(path);
          if (fresh.outcome == Outcome::opened && fresh.readOnly) sqlite3_close(fresh.db);
          std::string refused = fresh.outcome != Outcome::opened ? fresh.why
                                : fresh.readOnly                 ? std::string("read-only")
                                                                 : profile->attach(fresh.db, path);
          if (refused.empty()) {
            std::string failure;
            for (const auto& [key, value] : profile->values_)
              if (failure.empty()) failure = profile->persist(key, value);
            Log::Write(fmt::format(
                "profile: {} could be read but not written; moved it to {} and carried its {} entries into a "
                "new one{}",
                path, *aside, profile->values_.size(),
                failure.empty() ? "" : " (not all saved yet: " + failure + ")"));
            return profile;
          }
          return keepInMemory(
              fmt::format("could be read but not written, was moved to {}, and a new file cannot "
                          "be made: {}",
                          *aside, refused));
        }
      }
      Log::Write(fmt::format(
          "profile: {} is read-only; loaded {} entries{}, and this session's progress will not be kept", path,
          profile->values_.size(), skipped));
      return profile;
    }
    std::string unprepared = profile->attach(attempt.db, path);
    if (!unprepared.empty()) {
      profile->values_.clear();
      profile->contentBytes_ = 0;
      return keepInMemory(fmt::format("cannot prepare its statements: {}", unprepared));
    }
    if (!movedTo.empty()) {
      Log::Write(
          fmt::format("profile: {} was not a valid profile ({}); moved it to {} and started an empty one",
                      path, badWhy, movedTo));
    } else {
      Log::Write(fmt::format("profile: opened {} ({} entries{})", path, profile->values_.size(), skipped));
    }
    return profile;
  } catch (...) {
    Log::Write("profile: out of memory while opening; this session's profile stays in memory");
    return std::unique_ptr<ProfileDatabase>(new (std::nothrow) ProfileDatabase());
  }
}

std::string ProfileDatabase::attach(sqlite3* db, const std::string& path) {
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* clearAll = nullptr;
  std::string failure;
  auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
    if (failure.empty() &&
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK)
      failure = sqlite3_errmsg(db);
  };
  prepare(
      "INSERT INTO entries(key, kind, value) VALUES(?1, ?2, ?3) "
      "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
      &upsert);
  prepare("DELETE FROM entries", &clearAll);
  if (!failure.empty()) {
    sqlite3_finalize(upsert);
    sqlite3_finalize(clearAll);
    sqlite3_close(db);
    return failure;
  }
  db_ = db;
  upsert_ = upsert;
  clearAll_ = clearAll;
  path_ = path;
  WaitBrieflyUpTo(db_, writerBusyMilliseconds);
  // Set after the pragma, which would otherwise remove it.
  sqlite3_wal_hook(db_, &ProfileDatabase::OnWalCommit, this);
#if !defined(CM_SINGLE_THREADED)
  checkpointer_ = Checkpointer::Start(path);
  if (!checkpointer_)
    Log::Write(
        fmt::format("profile: cannot fold the log of {} in the background; writes will fold it past {} pages",
                    path, walMaxPages));
#endif
  return {};
}

ProfileDatabase::~ProfileDatabase() {
  if (!db_) return;
  if (unsavedClear_ || !unsaved_.empty()) {
    std::string failure = catchUp();
    if (!failure.empty())
      Log::Write(fmt::format("profile: closing {} with changes that could not be saved: {}", path_, failure));
  }
  checkpointer_.reset();
  checkpoint();
  sqlite3_finalize(upsert_);
  sqlite3_finalize(clearAll_);
  sqlite3_close(db_);
}

int ProfileDatabase::OnWalCommit(void* self, sqlite3*, const char*, int pages) {
  auto* profile = static_cast<ProfileDatabase*>(self);
  profile->walPages_ = pages;
  if (pages >= walCheckpointPages && profile->checkpointer_) profile->checkpointer_->request(pages);
  return SQLITE_OK;
}

void ProfileDatabase::requestCheckpoint() noexcept {
  if (checkpointer_) checkpointer_->request(walPages_);
}

std::int32_t ProfileDatabase::readInt(std::string_view key, std::int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const auto* value = std::get_if<std::int32_t>(&it->second);
  return value ? *value : fallback;
}

float ProfileDatabase::readFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const auto* value = std::get_if<float>(&it->second);
  return value ? *value : fallback;
}

std::string ProfileDatabase::readString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it != values_.end())
    if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
  return std::string(fallback);
}

void ProfileDatabase::writeInt(std::string_view key, std::int32_t value) { store(key, value); }

void ProfileDatabase::writeFloat(std::string_view key, float value) {
  // SQLite would store NaN as NULL, and it reads back unequal to itself anyway.
  if (std::isnan(value)) return finishWrite(key, "a NaN float is not stored");
  store(key, value);
}

void ProfileDatabase::writeString(std::string_view key, std::string_view value) {
  if (value.size() > maxStringBytes)
    return finishWrite(
        key, fmt::format("text of {} bytes is over the {} byte limit", value.size(), maxStringBytes));
  store(key, std::string(value));
}

void ProfileDatabase::store(std::string_view key, Value value) {
  if (key.size() > maxKeyBytes)
    return finishWrite(key,
                       fmt::format("a key of {} bytes is over the {} byte limit", key.size(), maxKeyBytes));
  auto it = values_.find(key);
  if (it != values_.end() && SameValue(it->second, value) && !failing_) {
    // Nothing changes on disk, so no I/O for components that write the same value every frame.
    lastWriteOk_ = true;
    return;
  }
  std::size_t oldBytes = it == values_.end() ? 0 : EntryBytes(key, it->second);
  std::size_t newBytes = EntryBytes(key, value);
  if (contentBytes_ - oldBytes + newBytes > maxContentBytes)
    return finishWrite(key, fmt::format("the profile would pass {} bytes", maxContentBytes));
  std::string failure = persist(key, value);
  contentBytes_ = contentBytes_ - oldBytes + newBytes;
  if (it != values_.end()) {
    it->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
  finishWrite(key, failure);
}

std::string ProfileDatabase::persist(std::string_view key, const Value& value) {
  if (!db_) return {};
  std::string failure = catchUp();
  if (failure.empty()) failure = upsert(key, value);
  if (!failure.empty()) {
    unsaved_.emplace(key);
    return failure;
  }
  // Only without the worker (it could not start): a stalled frame beats a log without bound.
  if (!checkpointer_ && walPages_ >= walMaxPages) checkpoint();
  return {};
}

std::string ProfileDatabase::upsert(std::string_view key, const Value& value) {
  // Only when the disk stalls folds for good while writes pour in: waiting beats a log so long
  // that the next start would take the file for a foreign one (maxFileBytes).
  if (checkpointer_ && walPages_ >= walCeilingPages) checkpointer_->waitForFold(walPages_);
  // Passing no destructor (static) is safe: the statement is stepped and reset before returning.
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), nullptr);
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    sqlite3_bind_int(upsert_, 2, intKind);
    sqlite3_bind_int(upsert_, 3, *number);
  } else if (const auto* real = std::get_if<float>(&value)) {
    sqlite3_bind_int(upsert_, 2, floatKind);
    sqlite3_bind_double(upsert_, 3, static_cast<double>(*real));
  } else {
    const auto& text = std::get<std::string>(value);
    sqlite3_bind_int(upsert_, 2, stringKind);
    sqlite3_bind_text(upsert_, 3, text.data(), static_cast<int>(text.size()), nullptr);
  }
  int rc = sqlite3_step(upsert_);
  // Read before the reset, which is a call on the same connection.
  std::string failure = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  return failure;
}

std::string ProfileDatabase::stepClear() {
  int rc = sqlite3_step(clearAll_);
  std::string failure = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
  sqlite3_reset(clearAll_);
  return failure;
}

std::string ProfileDatabase::catchUp() {
  if (unsavedClear_) {
    if (std::string failure = stepClear(); !failure.empty()) return failure;
    unsavedClear_ = false;
    for (const auto& entry : values_) unsaved_.insert(entry.first);
  }
  while (!unsaved_.empty()) {
    auto key = unsaved_.begin();
    auto found = values_.find(*key);
    if (found != values_.end())
      if (std::string failure = upsert(found->first, found->second); !failure.empty()) return failure;
    unsaved_.erase(key);
  }
  return {};
}

std::string ProfileDatabase::persistClear() {
  if (!db_) return {};
  // Whatever was left unsaved is gone from memory too.
  unsaved_.clear();
  std::string failure = stepClear();
  unsavedClear_ = !failure.empty();
  return failure;
}

void ProfileDatabase::clear() {
  values_.clear();
  contentBytes_ = 0;
  finishWrite("(all keys)", persistClear());
}

void ProfileDatabase::finishWrite(std::string_view key, const std::string& failure) {
  lastWriteOk_ = failure.empty();
  if (lastWriteOk_) {
    failing_ = false;
#if defined(CM_SINGLE_THREADED)
    // The worker's fold, done here: the storage is memory, so it waits for no disk.
    if (db_) checkpoint();
#endif
    if (db_ && committed_) committed_();
    return;
  }
  if (failing_) return;
  failing_ = true;
  std::string shownKey(key.substr(0, 64));
  Log::Write(
      fmt::format("profile: could not save \"{}\"{}: {}", shownKey, key.size() > 64 ? "..." : "", failure));
}

bool ProfileDatabase::checkpoint() {
  if (!db_) return true;
  // Only one checkpoint runs at a time and SQLite does not wait for the other: wait for the
  // worker's fold to end. The worker is held idle meanwhile: a fold ending after the truncation would
  // start the log again with its own closing write.
  const auto truncate = [this] {
    int rc = SQLITE_BUSY;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(writerBusyMilliseconds);
    while (rc == SQLITE_BUSY && std::chrono::steady_clock::now() < until) {
      rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      if (rc == SQLITE_BUSY) std::this_thread::sleep_for(busyStep);
    }
    return rc;
  };
  const int rc = checkpointer_ ? checkpointer_->whileIdle(truncate) : truncate();
  if (rc != SQLITE_OK) return false;
  walPages_ = 0;
  return true;
}

std::vector<ProfileDatabase::Entry> ProfileDatabase::entries() const {
  std::vector<Entry> all;
  all.reserve(values_.size());
  for (const auto& [key, value] : values_) all.push_back({key, value});
  std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return all;
}

}  // namespace cm
