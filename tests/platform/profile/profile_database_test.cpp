// The profile file: round-trips, fallbacks, bounds, damaged files and crash safety.
#include "platform/profile/profile_database.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "platform/core/log.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// Reads at most limit bytes (1 MiB unless told otherwise) and cuts the buffer down to what
// arrived, so a shorter file gives its exact bytes. A missing file gives an empty string rather
// than an error: the stream fails to open, nothing is read and gcount() is 0.
std::string ReadFile(const fs::path& path, std::size_t limit = 1 << 20) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Replaces whatever the file held, since opening an ofstream truncates. The folder must exist
// already; the stream makes the file but not its parent.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Works on the file with a plain SQLite connection, past ProfileDatabase, so a test can put in it
// what the profile code would not write. The file is created if absent, and one string may hold
// several statements. A failed ASSERT here returns from this helper, not from the test that called
// it.
void RunSql(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Counts writes and syncs of main database files (not their -wal or -shm) on one watched thread and
// on every other thread. A write to the database file is what a checkpoint does, so this tells a
// checkpoint inside a profile write from one the engine runs elsewhere.
class DatabaseFileWatch {
 public:
  // Puts a copy of the platform's file layer (VFS) in front of the real one and makes it the
  // default, so connections opened from here on without naming a VFS go through Open below. Build
  // this before the profile it is to watch. The copied functions other than xOpen still run the
  // platform's code directly. watching_ is set before the registration because Open reads it.
  DatabaseFileWatch() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "cm-database-file-watch";
    // SQLite allocates this many bytes for each open file. Our File takes the front and the
    // platform's own file object the rest, so both sizes must be counted.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = &Open;
    vfs_.pNext = nullptr;
    watching_ = this;
    sqlite3_vfs_register(&vfs_, 1);
  }
  // Makes the platform's layer the default again. Open connections keep pointers into vfs_ and to
  // this object through watching_, so they must be closed first; declaring the watch ahead of the
  // profile in a test gives that order.
  ~DatabaseFileWatch() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
    watching_ = nullptr;
  }
  DatabaseFileWatch(const DatabaseFileWatch&) = delete;
  DatabaseFileWatch& operator=(const DatabaseFileWatch&) = delete;

  // From now on, the calling thread's touches are counted apart from the rest.
  void watchThisThread() {
    watched_ = std::this_thread::get_id();
    onWatched_ = 0;
    onOthers_ = 0;
  }
  // A default-constructed id belongs to no thread, and Touch counts nothing while watched_ holds
  // it. The totals so far stay readable.
  void stop() { watched_ = std::thread::id(); }
  [[nodiscard]] int onWatchedThread() const { return onWatched_; }
  [[nodiscard]] int onOtherThreads() const { return onOthers_; }

 private:
  // Header in front of the platform's file object. base has to be the first member, because SQLite
  // hands back a sqlite3_file pointer that is cast to File.
  struct File {
    sqlite3_file base;
    bool database;
    // The platform's object starts right after this header, in the extra room that szOsFile asked
    // for.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real(); }
  // Called by the write and sync entries of the method table, on whichever thread SQLite is using
  // at that moment. The counters are atomic because the engine's thread and the test's thread may
  // both get here.
  static void Touch(sqlite3_file* file) {
    DatabaseFileWatch* watch = watching_;
    if (!watch || !reinterpret_cast<File*>(file)->database) return;
    std::thread::id watched = watch->watched_;
    if (watched == std::thread::id()) return;
    ++(std::this_thread::get_id() == watched ? watch->onWatched_ : watch->onOthers_);
  }

  static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* ours = reinterpret_cast<File*>(file);
    // SQLite says in the flags what kind of file it is opening. A write-ahead log comes with a
    // different flag than the main file, so appends to the log are not counted as touches.
    ours->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    // Cleared first, so that after the call a non-null value can only have been set by the
    // platform's xOpen.
    ours->real()->pMethods = nullptr;
    sqlite3_vfs* real = watching_.load()->real_;
    int rc = real->xOpen(real, name, ours->real(), flags, outFlags);
    // SQLite calls xClose on a file whose pMethods is set, even when the open reported an error.
    // Mirroring the platform's choice keeps the two in step: if it left null, there is nothing to
    // close and ours stays null too.
    ours->base.pMethods = ours->real()->pMethods ? &methods : nullptr;
    return rc;
  }
  static const sqlite3_io_methods methods;

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  // Holds the empty id until watchThisThread() is called, so opening a profile beforehand leaves
  // the counts at 0.
  std::atomic<std::thread::id> watched_{};
  std::atomic<int> onWatched_{0};
  std::atomic<int> onOthers_{0};
  // The method table consists of plain C functions with no pointer back to this object, so they
  // find it here. That allows one live watch at a time.
  static inline std::atomic<DatabaseFileWatch*> watching_{nullptr};
};

// The entries are positional and must keep the order of sqlite3_io_methods. Version 3 announces
// the shared-memory and the memory-mapping entries, so the platform's table must supply them as
// well. Writes and syncs are counted before being passed on; the other calls just go through, a
// truncate included.
const sqlite3_io_methods DatabaseFileWatch::methods = {
    3,
    [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
    [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
      return Real(f)->pMethods->xRead(Real(f), out, n, at);
    },
    [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
      Touch(f);
      return Real(f)->pMethods->xWrite(Real(f), in, n, at);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); },
    [](sqlite3_file* f, int flags) {
      Touch(f);
      return Real(f)->pMethods->xSync(Real(f), flags);
    },
    [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); },
    [](sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); },
    [](sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); },
    [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); },
    [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
    [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
      return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
      return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    },
    [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
    [](sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
      return Real(f)->pMethods->xFetch(Real(f), at, n, out);
    },
    [](sqlite3_file* f, sqlite3_int64 at, void* page) {
      return Real(f)->pMethods->xUnfetch(Real(f), at, page);
    },
};

// Makes the files under one folder misbehave the way a real disk or folder can, which a test
// running as root cannot get from permission bits: the main file cannot be opened, every read
// fails, every write finds the disk full, or the folder is read-only (nothing new can be created
// in it, files open read-only and there is no shared memory for a write-ahead log).
class FaultyFolder {
 public:
  // cannotOpen and readOnly act when a file is opened, readsFail and diskFull on each read or
  // write of a file already open.
  enum class Fault { none, cannotOpen, readsFail, diskFull, readOnly };

  // Sets itself up as the default file layer in the same way as DatabaseFileWatch. The folder's
  // path is kept as text and compared as a prefix, so files in its subfolders are affected too.
  explicit FaultyFolder(const fs::path& folder) : folder_(folder.string()) {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "cm-faulty-folder";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = &Open;
    vfs_.pNext = nullptr;
    active_ = this;
    sqlite3_vfs_register(&vfs_, 1);
  }
  // Gives the default back to the platform's layer. A profile opened through this object must be
  // closed before this runs, since its files still look up active_ and use vfs_.
  ~FaultyFolder() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
    active_ = nullptr;
  }
  FaultyFolder(const FaultyFolder&) = delete;
  FaultyFolder& operator=(const FaultyFolder&) = delete;

  // Takes effect at once for reads and writes, also on files that are open. For cannotOpen and
  // readOnly, call it before the profile is opened: they are looked at in Open, and a file opened
  // earlier keeps the method table it was given.
  void set(Fault fault) { fault_ = fault; }

 private:
  struct File {
    sqlite3_file base;
    bool inFolder;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real(); }
  // Asked again on each read and write, so a test can fill the disk under an open profile and
  // later free it.
  static bool Faulty(sqlite3_file* file, Fault fault) {
    return reinterpret_cast<File*>(file)->inFolder && active_.load()->fault_ == fault;
  }

  static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    FaultyFolder* self = active_;
    auto* ours = reinterpret_cast<File*>(file);
    // Both are cleared before the first early return. A null pMethods tells SQLite that the file
    // was not opened and needs no xClose.
    ours->base.pMethods = nullptr;
    ours->real()->pMethods = nullptr;
    // SQLite passes a null name for a temporary file, which then counts as outside the folder.
    ours->inFolder = name && std::string_view(name).starts_with(self->folder_);
    const Fault fault = ours->inFolder ? self->fault_.load() : Fault::none;
    // Limited to the main file, as the Fault list above describes; a log or journal in the folder
    // would still open.
    if (fault == Fault::cannotOpen && (flags & SQLITE_OPEN_MAIN_DB)) return SQLITE_CANTOPEN;
    if (fault == Fault::readOnly) {
      std::error_code ec;
      // With a read-only folder, a missing file cannot come into being, so a -wal that is not
      // there yet fails to open. The error_code form is used because an exception must not travel
      // up through SQLite's C code.
      if (!fs::exists(name, ec)) return SQLITE_CANTOPEN;
      // An existing file is opened for reading whatever SQLite asked for. The platform's layer
      // reports that back through outFlags, which is how SQLite learns that the database cannot be
      // written.
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    int rc = self->real_->xOpen(self->real_, name, ours->real(), flags, outFlags);
    // The table is picked once per open file. A file opened under readOnly gets the one without
    // shared memory and keeps it until closed, even if the fault is lifted meanwhile.
    if (ours->real()->pMethods) ours->base.pMethods = fault == Fault::readOnly ? &withoutShm : &methods;
    return rc;
  }
  static const sqlite3_io_methods methods;
  static const sqlite3_io_methods withoutShm;

  std::string folder_;
  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  // Atomic because the test changes it while the profile's own thread may be reading or writing.
  std::atomic<Fault> fault_{Fault::none};
  static inline std::atomic<FaultyFolder*> active_{nullptr};
};

// Same order and version as the watch's table. A fault is answered before the platform is asked,
// so a failed write leaves the bytes on disk as they were. diskFull hits the log as well as the
// main file, but not syncs, truncates or shared memory.
const sqlite3_io_methods FaultyFolder::methods = {
    3,
    [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
    [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
      if (Faulty(f, Fault::readsFail)) return SQLITE_IOERR_READ;
      return Real(f)->pMethods->xRead(Real(f), out, n, at);
    },
    [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
      if (Faulty(f, Fault::diskFull)) return SQLITE_FULL;
      return Real(f)->pMethods->xWrite(Real(f), in, n, at);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); },
    [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); },
    [](sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); },
    [](sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); },
    [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); },
    [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
    [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
      return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
      return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    },
    [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
    [](sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
      return Real(f)->pMethods->xFetch(Real(f), at, n, out);
    },
    [](sqlite3_file* f, sqlite3_int64 at, void* page) {
      return Real(f)->pMethods->xUnfetch(Real(f), at, page);
    },
};

// Version 1 methods have no shared memory, as for a file whose -shm cannot be created.
const sqlite3_io_methods FaultyFolder::withoutShm = {
    1,
    methods.xClose,
    methods.xRead,
    methods.xWrite,
    methods.xTruncate,
    methods.xSync,
    methods.xFileSize,
    methods.xLock,
    methods.xUnlock,
    methods.xCheckReservedLock,
    methods.xFileControl,
    methods.xSectorSize,
    methods.xDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Gives each test a temporary folder of its own and a profile path inside it. The "save" folder in
// that path is not created here, so a test that opens the profile straight away also checks that
// Open makes it.
class ProfileDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place with a unique ending, so it needs a writable string;
    // afterwards pattern is the real folder name.
    std::string pattern = (fs::temp_directory_path() / "cm-profile-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "save" / "profile.db").string();
  }
  void TearDown() override {
    // The error_code form keeps a failed clean-up from throwing. Profiles held in a test's local
    // variables are already closed by now, since the body has returned.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Files next to the profile whose name starts with its name plus ".bad-".
  std::vector<fs::path> MovedAside() const {
    std::vector<fs::path> found;
    // Throws if the "save" folder does not exist, so a test must have created it before asking.
    for (const auto& item : fs::directory_iterator(fs::path(path_).parent_path())) {
      std::string name = item.path().filename().string();
      // A renamed profile may have its log and shared-memory files beside it under the same stem.
      // Leaving those out makes one moved profile count as one.
      if (name.starts_with("profile.db.bad-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
        found.push_back(item.path());
    }
    return found;
  }

  fs::path dir_;
  // A string rather than a path, so that "-wal" can be appended to get the name SQLite gives the
  // log.
  std::string path_;
};

// Compares what the running profile held with what a second one reads back. The inner scope
// matters: it closes the first profile, so the second has to get its entries from the file.
TEST_F(ProfileDatabaseTest, EveryTypeRoundTripsThroughTheFile) {
  std::vector<ProfileDatabase::Entry> written;
  {
    auto profile = ProfileDatabase::Open(path_);
    ASSERT_TRUE(profile->persistent());
    profile->writeInt("Cash", 1200);
    profile->writeInt("low", std::numeric_limits<std::int32_t>::min());
    profile->writeInt("high", std::numeric_limits<std::int32_t>::max());
    // 0.1 has no exact binary form, so a value that was rounded on its way to disk and back would
    // fail the exact comparison.
    profile->writeFloat("Energy", 0.1f);
    profile->writeFloat("negative zero", -0.0f);
    profile->writeFloat("far", std::numeric_limits<float>::infinity());
    profile->writeString("LevelName", "Level 3: \xe6\x8a\xa2\xe5\x8a\xab");
    // The lengths are given because a plain literal would end at the zero byte: "nul\0key" is 7
    // bytes, but would arrive as the 3 bytes "nul".
    profile->writeString(std::string("nul\0key", 7), std::string("a\0b", 3));
    profile->writeString("empty", "");
    profile->writeInt("Cash", 1400);  // replaces, keeps one entry
    EXPECT_TRUE(profile->lastWriteOk());
    EXPECT_EQ(profile->readInt("Cash"), 1400);
    EXPECT_EQ(profile->readFloat("Energy"), 0.1f);
    written = profile->entries();
  }
  // Ten writes over nine keys, as "Cash" is written twice.
  ASSERT_EQ(written.size(), 9u);
  auto reopened = ProfileDatabase::Open(path_);
  EXPECT_EQ(reopened->entries(), written);
  // -0.0f == 0.0f is true, so comparing values would not notice a lost sign; signbit does.
  EXPECT_TRUE(std::signbit(reopened->readFloat("negative zero")));
  EXPECT_EQ(reopened->readString(std::string("nul\0key", 7)), std::string("a\0b", 3));
}

// The browser copies the file to lasting storage when it hears of a write; one it does not hear of is
// lost on a reload, and one it hears of that never reached the file would copy a stale file.
TEST_F(ProfileDatabaseTest, TheCommitObserverHearsEveryWriteThatReachedTheFileAndNoOther) {
  auto profile = ProfileDatabase::Open(path_);
  int heard = 0;
  // Captures the counter by reference, so one count can be shared with the in-memory profile
  // further down.
  profile->onCommitted([&] { ++heard; });
  profile->writeInt("Cash", 100);
  profile->writeFloat("Energy", 0.5f);
  profile->writeString("Name", "x");
  EXPECT_EQ(heard, 3);
  profile->writeInt("Cash", 100);  // the same value: nothing goes to the file
  profile->writeFloat("Energy", std::numeric_limits<float>::quiet_NaN());
  // One byte over the key limit, the shortest key that is refused.
  profile->writeString(std::string(ProfileDatabase::maxKeyBytes + 1, 'k'), "v");
  EXPECT_EQ(heard, 3);
  profile->clear();
  EXPECT_EQ(heard, 4);

  // This write succeeds but has no file to reach, so the count must stay at 4.
  auto memory = ProfileDatabase::InMemory();
  memory->onCommitted([&] { ++heard; });
  memory->writeInt("Cash", 5);
  EXPECT_EQ(heard, 4);
}

TEST_F(ProfileDatabaseTest, AbsentKeysAndOtherTypesReadAsTheFallback) {
  auto profile = ProfileDatabase::Open(path_);
  profile->writeInt("n", 5);
  profile->writeFloat("f", 2.5f);
  profile->writeString("s", "text");

  EXPECT_EQ(profile->readInt("missing"), 0);
  EXPECT_EQ(profile->readInt("missing", 7), 7);
  EXPECT_EQ(profile->readFloat("missing"), 0.0f);
  EXPECT_EQ(profile->readString("missing"), "");
  EXPECT_EQ(profile->readInt("N", -1), -1) << "keys are case-sensitive";

  // A value of another type is not converted: 2.5 read as an int gives the fallback -1, not 2.
  // Fallbacks that differ from the stored values make the two cases distinguishable.
  EXPECT_EQ(profile->readInt("f", -1), -1);
  EXPECT_EQ(profile->readInt("s", -1), -1);
  EXPECT_EQ(profile->readFloat("n", -1.0f), -1.0f);
  EXPECT_EQ(profile->readFloat("s", -1.0f), -1.0f);
  EXPECT_EQ(profile->readString("n", "none"), "none");
  EXPECT_EQ(profile->readString("f", "none"), "none");

  // A write of another type replaces the entry, on disk too.
  profile->writeString("n", "now text");
  // Closes the file first, so the reads below come from disk and not from the entries in memory.
  profile.reset();
  auto reopened = ProfileDatabase::Open(path_);
  EXPECT_EQ(reopened->readInt("n", -1), -1);
  EXPECT_EQ(reopened->readString("n"), "now text");
}

TEST_F(ProfileDatabaseTest, ClearRemovesEveryKeyForGood) {
  {
    auto profile = ProfileDatabase::Open(path_);
    profile->writeInt("Cash", 300);
    profile->writeString("SignInArr", "[1,0,0]");
    profile->clear();
    EXPECT_TRUE(profile->entries().empty());
    EXPECT_EQ(profile->readInt("Cash"), 0);
    // Written after the clear and in the same session, so the reopened file shows the order: the
    // two old keys are gone and this one has stayed.
    profile->writeInt("Weapon1", 1);
  }
  auto reopened = ProfileDatabase::Open(path_);
  EXPECT_EQ(reopened->entries(), (std::vector<ProfileDatabase::Entry>{{"Weapon1", 1}}));
}

// Checks that a write is in the file's keeping once it has returned, without help from the
// destructor. The child dies by SIGKILL, which cannot be caught, so nothing gets a chance to save
// on the way out. This covers a crashed process, not lost power: what the process had handed to
// the system survives it.
TEST_F(ProfileDatabaseTest, KilledWriterLosesNoFinishedWrite) {
  constexpr int count = 300;
  // Forked before the parent opens the profile. An SQLite connection must not be carried across a
  // fork, so the parent opens its own after the child is gone.
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    auto profile = ProfileDatabase::Open(path_);
    for (int i = 0; i < count; ++i) profile->writeInt(fmt::format("key{}", i), i * 3);
    profile->writeString("last", "written");
    raise(SIGKILL);
    // Reached if raise() fails. _exit leaves without running the test program's exit handlers in
    // the child, and the check on the signal below then fails.
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  auto profile = ProfileDatabase::Open(path_);
  // 300 numbered keys plus "last". The key for i holds i * 3, so key299 must read 897.
  ASSERT_EQ(profile->entries().size(), static_cast<std::size_t>(count + 1));
  for (int i = 0; i < count; ++i) EXPECT_EQ(profile->readInt(fmt::format("key{}", i), -1), i * 3) << i;
  EXPECT_EQ(profile->readString("last"), "written");
}

// A child writes a stream of ints and strings over a few dozen keys and reports each write through
// a pipe once it has returned; it is killed after a random number of reports, in or out of a
// checkpoint. CM_PROFILE_KILL_TRIALS=100 runs more trials than the default few.
TEST_F(ProfileDatabaseTest, KilledMidStreamLosesNoAcknowledgedWrite) {
  constexpr int keys = 48;
  // Each committed write appends at least one page to the log, so the upper end lets the log go
  // past walCheckpointPages several times before the kill, while the lower end kills after the
  // first report.
  constexpr int maxKillAfter = 3 * ProfileDatabase::walCheckpointPages;
  const char* asked = std::getenv("CM_PROFILE_KILL_TRIALS");
  // atoi gives 0 for text that is not a number, and max turns that into one trial. With the
  // variable unset there are 3.
  const int trials = asked ? std::max(1, std::atoi(asked)) : 3;
  const unsigned seed = std::random_device{}();
  // A fresh seed each run tries new kill points; the trace puts it in the message of a failing
  // check.
  SCOPED_TRACE(fmt::format("seed {}", seed));
  std::mt19937 random(seed);
  auto key = [](int i) { return fmt::format("k{}", i % keys); };
  // The number in front makes each text unique, so an older value under the same key cannot pass
  // for the newest. The tail of 0 to 299 letters varies the size: 302 gives "302|xx".
  auto text = [](int i) {
    return fmt::format("{}|{}", i, std::string(static_cast<std::size_t>(i % 300), 'x'));
  };

  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE(fmt::format("trial {}", trial));
    // Takes the log of the previous trial away with the database; a log left behind could be
    // replayed into the new file.
    fs::remove_all(fs::path(path_).parent_path());
    const int killAfter = std::uniform_int_distribution<int>(1, maxKillAfter)(random);
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      close(reports[0]);
      auto profile = ProfileDatabase::Open(path_);
      // The child leaves with a different code for each way of going wrong, and the parent shows
      // the status if the child did not die by the signal.
      if (!profile->persistent()) _exit(2);
      for (int i = 0; i < 1'000'000; ++i) {
        // Since 5 and 48 share no factor, a key does not stay with one type: k0 gets a string at
        // 0, ints at 48, 96, 144 and 192, and a string again at 240. So the kill can also fall on
        // a change of type.
        if (i % 5 == 0) {
          profile->writeString(key(i), text(i));
        } else {
          profile->writeInt(key(i), i);
        }
        // Reporting comes after the write has returned and been found good. At most one write can
        // therefore be in the file without a report.
        if (!profile->lastWriteOk() || write(reports[1], &i, sizeof i) != sizeof i) _exit(3);
      }
      _exit(4);
    }
    // The parent's copy of the writing end has to go, or read() would wait for ever after the
    // child's death instead of seeing the end of the pipe.
    close(reports[1]);
    // Reports already in the pipe when the child dies were acknowledged too, so read to the end.
    int acknowledged = -1;
    bool inOrder = true;
    bool killed = false;
    int report = 0;
    // Bytes of the current report received so far. A read may deliver part of an int, so the next
    // one continues behind it.
    std::size_t have = 0;
    for (;;) {
      ssize_t got = read(reports[0], reinterpret_cast<char*>(&report) + have, sizeof report - have);
      if (got < 0 && errno == EINTR) continue;
      // 0 is the end of the pipe, reached once the child is gone and the buffer is drained.
      if (got <= 0) break;
      have += static_cast<std::size_t>(got);
      if (have < sizeof report) continue;
      have = 0;
      // Reports must run 0, 1, 2 and so on; a gap would make acknowledged useless for the
      // arithmetic below.
      inOrder = inOrder && report == acknowledged + 1;
      acknowledged = report;
      // Reports count from 0, so acknowledged + 1 is how many have come. The loop goes on after
      // the kill, and the flag keeps it from being sent again.
      if (!killed && acknowledged + 1 >= killAfter) {
        kill(child, SIGKILL);
        killed = true;
      }
    }
    close(reports[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_TRUE(inOrder);
    ASSERT_GE(acknowledged + 1, killAfter);

    {
      LogCapture log;
      auto profile = ProfileDatabase::Open(path_);
      ASSERT_TRUE(profile->persistent());
      EXPECT_TRUE(MovedAside().empty()) << (log.lines().empty() ? "" : log.lines()[0]);
      // Each key holds its last acknowledged write, or the one the child was making when killed.
      const int inFlight = acknowledged + 1;
      // Stops at acknowledged because, in a short run, later keys were not written yet. It also
      // keeps acknowledged - k from going negative.
      for (int k = 0; k < keys && k <= acknowledged; ++k) {
        // The newest report number that falls on key k. With acknowledged 100 and k 10: (100 - 10)
        // % 48 is 42, so last is 58, and the next write to that key, 106, was not made.
        int last = acknowledged - ((acknowledged - k) % keys);
        // Picks the reader by the same rule the child used. An entry of the other type reads as
        // the fallback and does not match.
        auto holds = [&](int i) {
          return i % 5 == 0 ? profile->readString(key(k)) == text(i) : profile->readInt(key(k), -1) == i;
        };
        // With acknowledged 100 the open write is 101, and 101 % 48 is 5: k5 may hold 101 or its
        // earlier 53, while every other key must hold its last.
        EXPECT_TRUE(holds(last) || (inFlight % keys == k && holds(inFlight)))
            << key(k) << " lost write " << last << " of " << acknowledged << ": holds int "
            << profile->readInt(key(k), -1) << " or text \"" << profile->readString(key(k)).substr(0, 12)
            << "\"";
      }
    }
    // The profile above is closed by now. A plain connection then asks SQLite to check the file's
    // structure, which correct values alone do not prove; a sound file answers with a single row,
    // "ok".
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
  }
}

// A checkpoint inside a write once held up its frame for tens of milliseconds; the log is folded by
// the engine's own thread instead, and still kept to a bounded size.
TEST_F(ProfileDatabaseTest, WritesNeverFoldTheLogIntoTheFileThemselves) {
  // Comes first so that the profile opens through it, and is destroyed after the profiles that use
  // it.
  DatabaseFileWatch watch;
  auto profile = ProfileDatabase::Open(path_);
  ASSERT_TRUE(profile->persistent());
  const fs::path wal = path_ + "-wal";
  constexpr int writes = 12'000;
  std::uintmax_t largestLog = 0;
  // Counting starts after Open, because setting up a new file writes to it on this thread.
  watch.watchThisThread();
  for (int i = 0; i < writes; ++i) {
    profile->writeInt(fmt::format("k{}", i % 64), i);
    ASSERT_TRUE(profile->lastWriteOk()) << i;
    // Sampled on every hundredth write, 120 times in all, which is enough to see growth without
    // asking for the size on each write.
    if (i % 100 == 0) largestLog = std::max(largestLog, fs::file_size(wal));
  }
  // Ends before the close below: closing the last connection normally folds the log on the closing
  // thread, and that would be counted against this one.
  watch.stop();
  EXPECT_EQ(watch.onWatchedThread(), 0) << "a write touched the database file, so it checkpointed";
  EXPECT_GT(watch.onOtherThreads(), 0) << "nothing folded the log";
  // The ceiling holds writes back only for a while (a fold stalled on a busy disk lets them go on), so
  // what is checked is what matters: the log never grows to where the next open would refuse the file.
  EXPECT_LT(largestLog, ProfileDatabase::maxFileBytes);
  profile.reset();
  auto reopened = ProfileDatabase::Open(path_);
  // The last write to k is the largest i below 12000 with i % 64 == k. For k 31 that is 11999; for
  // k 0, 11999 % 64 is 31, so 11968.
  for (int k = 0; k < 64; ++k)
    EXPECT_EQ(reopened->readInt(fmt::format("k{}", k), -1), writes - 1 - (writes - 1 - k) % 64) << k;
}

TEST_F(ProfileDatabaseTest, CheckpointEmptiesTheLogAndKeepsTheWrites) {
  auto profile = ProfileDatabase::Open(path_);
  // Past the worker's fold limit, so a fold may be running when checkpoint() asks for its own.
  for (int i = 0; i < 1500; ++i) profile->writeInt("Cash", i);
  const fs::path wal = path_ + "-wal";
  // Shows there is something to fold, so that the size of 0 afterwards is the work of
  // checkpoint().
  EXPECT_GT(fs::file_size(wal), 0u);
  EXPECT_TRUE(profile->checkpoint());
  EXPECT_EQ(fs::file_size(wal), 0u);
  profile.reset();
  EXPECT_EQ(ProfileDatabase::Open(path_)->readInt("Cash"), 1499);
}

// One way to spoil a profile. make is called with the folder in place and no file in it; being a
// plain function pointer, it takes lambdas that capture nothing.
struct BadFile {
  const char* name;
  void (*make)(const fs::path& path);
  const char* reason;  // part of the log line
};

// The expected reasons differ from row to row, so the test also shows which check turned the file
// away, not just that one did.
const BadFile badFiles[] = {
    {"garbage bytes", [](const fs::path& p) { WriteFile(p, std::string(5000, '\x5a') + "not a database"); },
     "not a database"},
    {"another program's database",
     [](const fs::path& p) {
       // Sets no application_id, so this is a valid database without the profile's mark.
       RunSql(p, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)");
     },
     "different kind"},
    {"our mark on a different table layout",
     [](const fs::path& p) {
       // Carries the mark, which gets it past the "different kind" refusal; the layout is then
       // what it fails on.
       RunSql(
           p,
           "PRAGMA application_id=1129140294; PRAGMA user_version=1; CREATE TABLE entries(key TEXT, value)");
     },
     "different table layout"},
    {"a newer profile version",
     [](const fs::path& p) {
       // Same mark as the row above, but with user_version 2, the number the log line must name.
       RunSql(p,
              "PRAGMA application_id=1129140294; PRAGMA user_version=2; CREATE TABLE entries(key TEXT "
              "PRIMARY KEY "
              "NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID");
     },
     "unknown version 2"},
    {"an oversized file",
     [](const fs::path& p) {
       // resize_file needs an existing file, hence the empty one first. One byte above the limit
       // is the smallest size that must be refused.
       WriteFile(p, "");
       fs::resize_file(p, ProfileDatabase::maxFileBytes + 1);
     },
     "larger than"},
    // Reads as an empty database, yet its header sets incremental vacuum with no root page: a table
    // made in it is saved and then the whole file fails the check on the next start.
    {"an empty database with a damaged header",
     [](const fs::path& p) {
       // Works on a copy, so the sample in the source tree stays as it is.
       WriteFile(p, ReadFile(CM_SOURCE_DIR "/fuzz/profile/regressions/incremental_vacuum_flag_empty.db"));
     },
     "the file is damaged"},
};

TEST_F(ProfileDatabaseTest, BadFileIsMovedAsideAndAnEmptyProfileStarts) {
  for (const auto& bad : badFiles) {
    SCOPED_TRACE(bad.name);
    fs::remove_all(fs::path(path_).parent_path());
    fs::create_directories(fs::path(path_).parent_path());
    bad.make(path_);
    // Taken before Open, for comparison with the renamed file. Size and first 4096 bytes are used
    // because the oversized row is too big to read whole for each check.
    std::uintmax_t badSize = fs::file_size(path_);
    std::string badStart = ReadFile(path_, 4096);

    LogCapture log;
    auto profile = ProfileDatabase::Open(path_);
    ASSERT_TRUE(profile->persistent());
    EXPECT_TRUE(profile->entries().empty());
    // One line per bad file: the player's log says once what happened and why.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("not a valid profile"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(bad.reason), std::string::npos) << log.lines()[0];

    auto aside = MovedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::file_size(aside[0]), badSize);
    EXPECT_EQ(ReadFile(aside[0], 4096), badStart);

    // The replacement has to be a working profile, so a value is written and read back after a
    // restart.
    profile->writeInt("Cash", 50);
    profile.reset();
    EXPECT_EQ(ProfileDatabase::Open(path_)->readInt("Cash"), 50);
  }
}

TEST_F(ProfileDatabaseTest, TamperedRowsAreSkippedAndTheRestKept) {
  // The temporary profile is destroyed at the end of this statement, which closes the file before
  // RunSql opens it.
  ProfileDatabase::Open(path_)->writeInt("Cash", 900);
  // Five rows, each wrong in one way: a kind that is not known, 4294967296 (2 to the 32nd) where a
  // 32-bit int belongs, text under an int kind, null under a float kind, and an overlong key.
  // hex() gives two digits per byte, so zeroblob(600) becomes 1200 zeros, each replaced by k.
  RunSql(path_,
         "INSERT INTO entries VALUES('unknown kind', 7, 1);"
         "INSERT INTO entries VALUES('too big', 0, 4294967296);"
         "INSERT INTO entries VALUES('int as text', 0, 'x');"
         "INSERT INTO entries VALUES('float as null', 1, NULL);"
         "INSERT INTO entries VALUES(replace(hex(zeroblob(600)), '0', 'k'), 2, 'long key')");

  LogCapture log;
  auto profile = ProfileDatabase::Open(path_);
  EXPECT_TRUE(profile->persistent());
  EXPECT_EQ(profile->entries(), (std::vector<ProfileDatabase::Entry>{{"Cash", 900}}));
  EXPECT_TRUE(log.contains("skipped 5 unreadable entries")) << (log.lines().empty() ? "" : log.lines()[0]);
  // Bad rows in a valid table cost just those rows; unlike the bad files above, the file stays in
  // place.
  EXPECT_TRUE(MovedAside().empty());
}

TEST_F(ProfileDatabaseTest, UnwritablePlaceFallsBackToMemory) {
  // An ordinary file named "save" blocks the folder from being created, for root as well, so this
  // test needs no permission bits.
  WriteFile(dir_ / "save", "a file where the folder should be");
  LogCapture log;
  auto profile = ProfileDatabase::Open(path_);
  EXPECT_FALSE(profile->persistent());
  EXPECT_TRUE(log.contains("stays in memory"));
  profile->writeInt("Cash", 10);
  // Without a file, a write counts as good once memory holds it.
  EXPECT_TRUE(profile->lastWriteOk());
  EXPECT_EQ(profile->readInt("Cash"), 10);
  EXPECT_EQ(ReadFile(dir_ / "save"), "a file where the folder should be");
}

TEST_F(ProfileDatabaseTest, OversizedOrNanWritesAreRefusedAndKeepTheOldValue) {
  auto profile = ProfileDatabase::Open(path_);
  profile->writeString("k", "old");
  profile->writeFloat("f", 1.5f);
  const std::string longKey(ProfileDatabase::maxKeyBytes + 1, 'k');

  // Starts after the two good writes, so it holds what the refusals logged.
  LogCapture log;
  profile->writeString("k", std::string(ProfileDatabase::maxStringBytes + 1, 'x'));
  EXPECT_FALSE(profile->lastWriteOk());
  profile->writeFloat("f", std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(profile->lastWriteOk());
  profile->writeInt(longKey, 1);
  EXPECT_FALSE(profile->lastWriteOk());
  // Three refusals in a row, for a long value, a NaN and a long key, and still one line.
  EXPECT_EQ(log.count("could not save"), 1) << "a run of failures logs once";

  EXPECT_EQ(profile->readString("k"), "old");
  EXPECT_EQ(profile->readFloat("f"), 1.5f);
  EXPECT_EQ(profile->readInt(longKey, -1), -1);

  // The limits themselves are fine.
  profile->writeString(std::string(ProfileDatabase::maxKeyBytes, 'k'),
                       std::string(ProfileDatabase::maxStringBytes, 'x'));
  EXPECT_TRUE(profile->lastWriteOk());
  profile.reset();
  auto reopened = ProfileDatabase::Open(path_);
  EXPECT_EQ(reopened->readString(std::string(ProfileDatabase::maxKeyBytes, 'k')).size(),
            ProfileDatabase::maxStringBytes);
  EXPECT_EQ(reopened->readString("k"), "old");
}

// Uses a profile without a file to show that the limit on the total is kept in memory too.
TEST_F(ProfileDatabaseTest, TotalContentIsBounded) {
  auto profile = ProfileDatabase::InMemory();
  const std::string big(ProfileDatabase::maxStringBytes, 'x');
  std::size_t stored = 0;
  for (int i = 0; i < 64; ++i) {
    profile->writeString(fmt::format("s{}", i), big);
    if (!profile->lastWriteOk()) break;
    ++stored;
  }
  // s0 to s30 went in and s31 was the first to be refused. The 64 tries merely bound the loop.
  EXPECT_EQ(stored, 31u);
  // Replacing an entry with a smaller one is still allowed at the limit.
  profile->writeString("s0", "small");
  EXPECT_TRUE(profile->lastWriteOk());
  // Shrinking s0 gave back nearly a full string's worth of room, so another of the largest size
  // fits. The total follows replacements and does not just grow.
  profile->writeString("another", big);
  EXPECT_TRUE(profile->lastWriteOk());
}

std::string AllLines(const LogCapture& log) {
  std::string all;
  for (const auto& line : log.lines()) all += line + "\n";
  return all;
}

// Leaves a closed, valid profile with two entries behind. Call it with no FaultyFolder fault set,
// or the first check fails.
void WriteProfile(const std::string& path) {
  auto profile = ProfileDatabase::Open(path);
  ASSERT_TRUE(profile->persistent());
  profile->writeInt("Cash", 700);
  profile->writeString("Name", "Ann");
}

// Permission bits stop everyone but root.
bool RunningAsRoot() { return geteuid() == 0; }

// One way to make a valid profile unopenable, either by a fault in SQLite's file layer or by
// changing the real file. A row that uses make needs undo to bring the original back, because the
// test then compares its bytes.
struct UnopenableFile {
  const char* name;
  FaultyFolder::Fault fault;
  void (*make)(const fs::path& path);  // breaks the profile at path; null keeps it as written
  void (*undo)(const fs::path& path);
  bool needsPermissions;  // the row means nothing as root
};

const UnopenableFile unopenableFiles[] = {
    {"the file cannot be opened", FaultyFolder::Fault::cannotOpen, nullptr, nullptr, false},
    {"every read fails", FaultyFolder::Fault::readsFail, nullptr, nullptr, false},
    {"no permission to read it", FaultyFolder::Fault::none,
     [](const fs::path& p) { fs::permissions(p, fs::perms::none); },
     [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write); }, true},
    {"a folder where the file should be", FaultyFolder::Fault::none,
     [](const fs::path& p) {
       // The ending ".kept" does not match what MovedAside looks for, so the original set aside
       // here is not taken for a file the profile code renamed.
       fs::rename(p, p.string() + ".kept");
       fs::create_directory(p);
     },
     [](const fs::path& p) {
       EXPECT_TRUE(fs::is_directory(p)) << "the folder was moved away";
       fs::remove_all(p);
       fs::rename(p.string() + ".kept", p);
     },
     false},
};

// A valid profile the game cannot open is not damaged: renaming it aside would make the player's
// progress look lost for good.
TEST_F(ProfileDatabaseTest, ProfileThatCannotBeOpenedIsLeftAsItIs) {
  for (const auto& row : unopenableFiles) {
    SCOPED_TRACE(row.name);
    if (row.needsPermissions && RunningAsRoot()) {
      std::cout << "[ skipped row ] " << row.name << ": root opens any file\n";
      continue;
    }
    fs::remove_all(fs::path(path_).parent_path());
    WriteProfile(path_);
    // Read while the profile is closed, as the state that must still be there at the end.
    const std::string bytes = ReadFile(path_);
    if (row.make) row.make(path_);
    {
      // The faults last for this scope. The profile is declared later and so closes first, and the
      // reopening at the end sees the plain file layer again.
      FaultyFolder folder(dir_);
      folder.set(row.fault);
      LogCapture log;
      auto profile = ProfileDatabase::Open(path_);
      EXPECT_FALSE(profile->persistent());
      EXPECT_TRUE(MovedAside().empty()) << AllLines(log);
      ASSERT_EQ(log.lines().size(), 1u) << AllLines(log);
      EXPECT_TRUE(log.contains("cannot open")) << AllLines(log);
      EXPECT_TRUE(log.contains("left as it is")) << AllLines(log);
      EXPECT_TRUE(log.contains("stays in memory")) << AllLines(log);
      profile->writeInt("Cash", 5);
      EXPECT_TRUE(profile->lastWriteOk());
      EXPECT_EQ(profile->readInt("Cash"), 5);
    }
    if (row.undo) row.undo(path_);
    // Compared inside EXPECT_TRUE so that a failure prints the message and not two binary files.
    EXPECT_TRUE(ReadFile(path_) == bytes) << "the file changed";
    // 700 and not 5: the write made above stayed in memory.
    EXPECT_EQ(ProfileDatabase::Open(path_)->readInt("Cash"), 700);
  }
}

// A profile on a read-only medium or in a folder the player may not write to has no room for a
// write-ahead log, which reading a log-mode file normally needs beside it.
TEST_F(ProfileDatabaseTest, ReadOnlyProfileInReadOnlyFolderIsPlayedFromMemory) {
  struct ReadOnlyPlace {
    const char* name;
    bool injected;  // by the faulty folder, or else by permission bits
  };
  for (const ReadOnlyPlace& place : {ReadOnlyPlace{"a read-only folder", true},
                                     ReadOnlyPlace{"permission bits on file and folder", false}}) {
    SCOPED_TRACE(place.name);
    if (!place.injected && RunningAsRoot()) {
      std::cout << "[ skipped row ] " << place.name << ": root writes anywhere\n";
      continue;
    }
    fs::remove_all(fs::path(path_).parent_path());
    WriteProfile(path_);
    const fs::path folderPath = fs::path(path_).parent_path();
    const std::string bytes = ReadFile(path_);
    {
      // Installed for both places; with permission bits its fault stays at none and it passes
      // everything through.
      FaultyFolder folder(dir_);
      if (place.injected) {
        folder.set(FaultyFolder::Fault::readOnly);
      } else {
        // The folder keeps its execute bit, without which the file in it could not be reached at
        // all. Without the write bit no log can be created there.
        fs::permissions(path_, fs::perms::owner_read);
        fs::permissions(folderPath, fs::perms::owner_read | fs::perms::owner_exec);
      }
      LogCapture log;
      auto profile = ProfileDatabase::Open(path_);
      EXPECT_FALSE(profile->persistent());
      // Unlike a file that cannot be opened, this one can be read, so play starts from the saved
      // values.
      EXPECT_EQ(profile->readInt("Cash"), 700) << AllLines(log);
      EXPECT_EQ(profile->readString("Name"), "Ann");
      EXPECT_EQ(log.lines().size(), 1u) << AllLines(log);
      EXPECT_TRUE(log.contains("read-only")) << AllLines(log);
      EXPECT_TRUE(log.contains("progress will not be kept")) << AllLines(log);
      profile->writeInt("Cash", 5);
      EXPECT_TRUE(profile->lastWriteOk());
      EXPECT_EQ(profile->readInt("Cash"), 5);
      // Closed while the place is still read-only, so closing cannot write to the file either.
      profile.reset();
      // Without throwing, so a file that went missing fails the checks below, not the whole test.
      std::error_code ec;
      fs::permissions(folderPath, fs::perms::owner_all, ec);
      fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write, ec);
    }
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_TRUE(ReadFile(path_) == bytes) << "the file changed";
    EXPECT_EQ(ProfileDatabase::Open(path_)->readInt("Cash"), 700);
  }
}

// A file whose header names a format SQLite will not write (found by fuzzing: one byte, the write
// version, changed) once opened and then refused every write, so no session's progress was kept.
TEST_F(ProfileDatabaseTest, ProfileThatReadsButWillNotBeWrittenIsCarriedIntoANewFile) {
  {
    auto profile = ProfileDatabase::Open(path_);
    profile->writeInt("Cash", 700);
    profile->writeString("Name", "Ann");
  }
  std::string bytes = ReadFile(path_);
  // Makes sure the byte at offset 18 exists before it is changed.
  ASSERT_GT(bytes.size(), 18u);
  // Offset 18 holds the version for writing, the next byte the one for reading. SQLite knows
  // versions up to 2 and opens a file with a higher one here, such as 0x12 (18), for reading
  // alone.
  bytes[18] = '\x12';
  WriteFile(path_, bytes);
  {
    LogCapture log;
    auto profile = ProfileDatabase::Open(path_);
    EXPECT_TRUE(profile->persistent()) << AllLines(log);
    EXPECT_TRUE(log.contains("carried its 2 entries into a new one")) << AllLines(log);
    EXPECT_EQ(profile->readInt("Cash"), 700);
    profile->writeInt("Cash", 900);
    EXPECT_TRUE(profile->lastWriteOk());
  }
  auto aside = MovedAside();
  ASSERT_EQ(aside.size(), 1u);
  // The old file must be kept with its changed byte, so no progress depends on the copy having
  // gone well.
  EXPECT_TRUE(ReadFile(aside[0]) == bytes) << "the old file was changed, not kept";
  auto reopened = ProfileDatabase::Open(path_);
  EXPECT_EQ(reopened->readInt("Cash"), 900);
  EXPECT_EQ(reopened->readString("Name"), "Ann");
}

// A full disk once logged "not an error": the message was read after a rollback had reset it.
TEST_F(ProfileDatabaseTest, FullDiskIsReportedAsSuchAndKeepsTheFile) {
  // The text SQLite gives for SQLITE_FULL.
  constexpr std::string_view full = "database or disk is full";
  {
    SCOPED_TRACE("creating a new profile");
    FaultyFolder folder(dir_);
    folder.set(FaultyFolder::Fault::diskFull);
    LogCapture log;
    auto profile = ProfileDatabase::Open(path_);
    EXPECT_FALSE(profile->persistent());
    EXPECT_TRUE(log.contains(full)) << AllLines(log);
    EXPECT_FALSE(log.contains("not an error")) << AllLines(log);
  }
  {
    SCOPED_TRACE("an empty file left by an earlier full disk");
    fs::remove_all(fs::path(path_).parent_path());
    fs::create_directories(fs::path(path_).parent_path());
    // SQLite takes a file of zero bytes for an empty database, so this is no bad file: it must
    // stay where it is and not be moved aside.
    WriteFile(path_, "");
    FaultyFolder folder(dir_);
    folder.set(FaultyFolder::Fault::diskFull);
    LogCapture log;
    auto profile = ProfileDatabase::Open(path_);
    EXPECT_FALSE(profile->persistent());
    EXPECT_TRUE(log.contains(full)) << AllLines(log);
    EXPECT_TRUE(MovedAside().empty()) << AllLines(log);
  }
  {
    SCOPED_TRACE("writing to an open profile");
    fs::remove_all(fs::path(path_).parent_path());
    WriteProfile(path_);
    FaultyFolder folder(dir_);
    // Opened while the disk still has room; the fault comes after, so it is the writes that fail
    // and not the opening.
    auto profile = ProfileDatabase::Open(path_);
    ASSERT_TRUE(profile->persistent());
    folder.set(FaultyFolder::Fault::diskFull);
    LogCapture log;
    profile->writeInt("Cash", 5);
    EXPECT_FALSE(profile->lastWriteOk());
    profile->writeString("Name", "Bo");
    EXPECT_FALSE(profile->lastWriteOk());
    // The new value is kept in memory although the file did not get it. A refused value, by
    // contrast, leaves the old one in place, so lastWriteOk() being false does not say which of
    // the two a read returns.
    EXPECT_EQ(profile->readInt("Cash"), 5);
    EXPECT_EQ(log.count("could not save"), 1) << AllLines(log);
    EXPECT_TRUE(log.contains(full)) << AllLines(log);
    EXPECT_FALSE(log.contains("not an error")) << AllLines(log);
    folder.set(FaultyFolder::Fault::none);
    // A write of a different key, which must also take along the two that failed before it.
    profile->writeInt("Level", 2);
    EXPECT_TRUE(profile->lastWriteOk());
    profile.reset();
    EXPECT_EQ(ProfileDatabase::Open(path_)->entries(),
              (std::vector<ProfileDatabase::Entry>{{"Cash", 5}, {"Level", 2}, {"Name", "Bo"}}))
        << "the writes that found the disk full went with the next one";
  }
  {
    SCOPED_TRACE("clearing, then closing");
    FaultyFolder folder(dir_);
    // Starts from the three entries the block above left, so the clear has something to remove.
    auto profile = ProfileDatabase::Open(path_);
    folder.set(FaultyFolder::Fault::diskFull);
    profile->clear();
    EXPECT_FALSE(profile->lastWriteOk());
    profile->writeInt("Level", 3);
    EXPECT_FALSE(profile->lastWriteOk());
    // Room is back, but no further write follows, so closing is the one chance left to save.
    folder.set(FaultyFolder::Fault::none);
    profile.reset();
    // The result shows the order too: without the clear, Cash and Name would still be there, and
    // with the clear last, Level would be gone.
    EXPECT_EQ(ProfileDatabase::Open(path_)->entries(), (std::vector<ProfileDatabase::Entry>{{"Level", 3}}))
        << "closing wrote what the full disk had refused, the clear first";
  }
}

}  // namespace
}  // namespace cm
