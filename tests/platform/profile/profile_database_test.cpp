// The profile file: round-trips, fallbacks, bounds, damaged files and crash safety.
#include "platform/profile/profile_database.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/core/log.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path, std::size_t limit = 1 << 20) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void RunSql(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class ProfileDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cm-profile-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "save" / "profile.db").string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Files next to the profile whose name starts with its name plus ".bad-".
  std::vector<fs::path> MovedAside() const {
    std::vector<fs::path> found;
    for (const auto& item : fs::directory_iterator(fs::path(path_).parent_path())) {
      std::string name = item.path().filename().string();
      if (name.starts_with("profile.db.bad-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
        found.push_back(item.path());
    }
    return found;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(ProfileDatabaseTest, EveryTypeRoundTripsThroughTheFile) {
  std::vector<ProfileDatabase::Entry> written;
  {
    auto profile = ProfileDatabase::Open(path_);
    ASSERT_TRUE(profile->persistent());
    profile->writeInt("Cash", 1200);
    profile->writeInt("low", std::numeric_limits<std::int32_t>::min());
    profile->writeInt("high", std::numeric_limits<std::int32_t>::max());
    profile->writeFloat("Energy", 0.1f);
    profile->writeFloat("negative zero", -0.0f);
    profile->writeFloat("far", std::numeric_limits<float>::infinity());
    profile->writeString("LevelName", "Level 3: \xe6\x8a\xa2\xe5\x8a\xab");
    profile->writeString(std::string("nul\0key", 7), std::string("a\0b", 3));
    profile->writeString("empty", "");
    profile->writeInt("Cash", 1400);  // replaces, keeps one entry
    EXPECT_TRUE(profile->lastWriteOk());
    EXPECT_EQ(profile->readInt("Cash"), 1400);
    EXPECT_EQ(profile->readFloat("Energy"), 0.1f);
    written = profile->entries();
  }
  ASSERT_EQ(written.size(), 9u);
  auto reopened = ProfileDatabase::Open(path_);
  EXPECT_EQ(reopened->entries(), written);
  EXPECT_TRUE(std::signbit(reopened->readFloat("negative zero")));
  EXPECT_EQ(reopened->readString(std::string("nul\0key", 7)), std::string("a\0b", 3));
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

  EXPECT_EQ(profile->readInt("f", -1), -1);
  EXPECT_EQ(profile->readInt("s", -1), -1);
  EXPECT_EQ(profile->readFloat("n", -1.0f), -1.0f);
  EXPECT_EQ(profile->readFloat("s", -1.0f), -1.0f);
  EXPECT_EQ(profile->readString("n", "none"), "none");
  EXPECT_EQ(profile->readString("f", "none"), "none");

  // A write of another type replaces the entry, on disk too.
  profile->writeString("n", "now text");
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
    profile->writeInt("Weapon1", 1);
  }
  auto reopened = ProfileDatabase::Open(path_);
  EXPECT_EQ(reopened->entries(), (std::vector<ProfileDatabase::Entry>{{"Weapon1", 1}}));
}

TEST_F(ProfileDatabaseTest, KilledWriterLosesNoFinishedWrite) {
  constexpr int count = 300;
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    auto profile = ProfileDatabase::Open(path_);
    for (int i = 0; i < count; ++i) profile->writeInt(fmt::format("key{}", i), i * 3);
    profile->writeString("last", "written");
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  auto profile = ProfileDatabase::Open(path_);
  ASSERT_EQ(profile->entries().size(), static_cast<std::size_t>(count + 1));
  for (int i = 0; i < count; ++i) EXPECT_EQ(profile->readInt(fmt::format("key{}", i), -1), i * 3) << i;
  EXPECT_EQ(profile->readString("last"), "written");
}

TEST_F(ProfileDatabaseTest, WritesLeaveCheckpointsToTheEngine) {
  auto profile = ProfileDatabase::Open(path_);
  // Well past SQLite's own automatic checkpoint (1000 pages), which would have restarted the log.
  for (int i = 0; i < 1500; ++i) profile->writeInt("Cash", i);
  const fs::path wal = path_ + "-wal";
  EXPECT_GT(fs::file_size(wal), 1200u * 4096u);
  EXPECT_TRUE(profile->checkpoint());
  EXPECT_EQ(fs::file_size(wal), 0u);
  profile.reset();
  EXPECT_EQ(ProfileDatabase::Open(path_)->readInt("Cash"), 1499);
}

struct BadFile {
  const char* name;
  void (*make)(const fs::path& path);
  const char* reason;  // part of the log line
};

const BadFile badFiles[] = {
    {"garbage bytes", [](const fs::path& p) { WriteFile(p, std::string(5000, '\x5a') + "not a database"); },
     "not a database"},
    {"another program's database",
     [](const fs::path& p) {
       RunSql(p, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)");
     },
     "different kind"},
    {"our mark on a different table layout",
     [](const fs::path& p) {
       RunSql(
           p,
           "PRAGMA application_id=1129140294; PRAGMA user_version=1; CREATE TABLE entries(key TEXT, value)");
     },
     "different table layout"},
    {"a newer profile version",
     [](const fs::path& p) {
       RunSql(p,
              "PRAGMA application_id=1129140294; PRAGMA user_version=2; CREATE TABLE entries(key TEXT "
              "PRIMARY KEY "
              "NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID");
     },
     "unknown version 2"},
    {"an oversized file",
     [](const fs::path& p) {
       WriteFile(p, "");
       fs::resize_file(p, ProfileDatabase::maxFileBytes + 1);
     },
     "larger than"},
};

TEST_F(ProfileDatabaseTest, BadFileIsMovedAsideAndAnEmptyProfileStarts) {
  for (const auto& bad : badFiles) {
    SCOPED_TRACE(bad.name);
    fs::remove_all(fs::path(path_).parent_path());
    fs::create_directories(fs::path(path_).parent_path());
    bad.make(path_);
    std::uintmax_t badSize = fs::file_size(path_);
    std::string badStart = ReadFile(path_, 4096);

    LogCapture log;
    auto profile = ProfileDatabase::Open(path_);
    ASSERT_TRUE(profile->persistent());
    EXPECT_TRUE(profile->entries().empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("not a valid profile"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(bad.reason), std::string::npos) << log.lines()[0];

    auto aside = MovedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::file_size(aside[0]), badSize);
    EXPECT_EQ(ReadFile(aside[0], 4096), badStart);

    profile->writeInt("Cash", 50);
    profile.reset();
    EXPECT_EQ(ProfileDatabase::Open(path_)->readInt("Cash"), 50);
  }
}

TEST_F(ProfileDatabaseTest, TamperedRowsAreSkippedAndTheRestKept) {
  ProfileDatabase::Open(path_)->writeInt("Cash", 900);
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
  EXPECT_TRUE(MovedAside().empty());
}

TEST_F(ProfileDatabaseTest, UnwritablePlaceFallsBackToMemory) {
  WriteFile(dir_ / "save", "a file where the folder should be");
  LogCapture log;
  auto profile = ProfileDatabase::Open(path_);
  EXPECT_FALSE(profile->persistent());
  EXPECT_TRUE(log.contains("stays in memory"));
  profile->writeInt("Cash", 10);
  EXPECT_TRUE(profile->lastWriteOk());
  EXPECT_EQ(profile->readInt("Cash"), 10);
  EXPECT_EQ(ReadFile(dir_ / "save"), "a file where the folder should be");
}

TEST_F(ProfileDatabaseTest, OversizedOrNanWritesAreRefusedAndKeepTheOldValue) {
  auto profile = ProfileDatabase::Open(path_);
  profile->writeString("k", "old");
  profile->writeFloat("f", 1.5f);
  const std::string longKey(ProfileDatabase::maxKeyBytes + 1, 'k');

  LogCapture log;
  profile->writeString("k", std::string(ProfileDatabase::maxStringBytes + 1, 'x'));
  EXPECT_FALSE(profile->lastWriteOk());
  profile->writeFloat("f", std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(profile->lastWriteOk());
  profile->writeInt(longKey, 1);
  EXPECT_FALSE(profile->lastWriteOk());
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

TEST_F(ProfileDatabaseTest, TotalContentIsBounded) {
  auto profile = ProfileDatabase::InMemory();
  const std::string big(ProfileDatabase::maxStringBytes, 'x');
  std::size_t stored = 0;
  for (int i = 0; i < 64; ++i) {
    profile->writeString(fmt::format("s{}", i), big);
    if (!profile->lastWriteOk()) break;
    ++stored;
  }
  EXPECT_EQ(stored, 31u);
  // Replacing an entry with a smaller one is still allowed at the limit.
  profile->writeString("s0", "small");
  EXPECT_TRUE(profile->lastWriteOk());
  profile->writeString("another", big);
  EXPECT_TRUE(profile->lastWriteOk());
}

}  // namespace
}  // namespace cm
