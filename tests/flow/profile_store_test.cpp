// The game's view of the profile: defaults on a fresh store, typed reads, ClearAll, the installed file.
#include "flow/ProfileStore.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/profile/active_profile.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// ProfileStore is static and outlives a test, so each test both starts and ends on the empty
// in-memory database that Use(nullptr) puts in place.
class ProfileStoreTest : public testing::Test {
 protected:
  void SetUp() override { ProfileStore::Use(nullptr); }
  void TearDown() override { ProfileStore::Use(nullptr); }
};

TEST_F(ProfileStoreTest, FreshStoreReadsDefaults) {
  EXPECT_FALSE(ProfileStore::Database().persistent());
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 0);
  EXPECT_EQ(ProfileStore::ReadInt("number", 0), 0);
  // A missing key gives back the caller's default, here 4, and 0 when none is passed.
  EXPECT_EQ(ProfileStore::ReadInt("number", 4), 4);
  EXPECT_EQ(ProfileStore::ReadFloat("Energy"), 0.0f);
  EXPECT_EQ(ProfileStore::ReadString("Rank"), "");
}

TEST_F(ProfileStoreTest, WritesReadBackByTypeUntilClearAll) {
  const int mission = 4;
  ProfileStore::WriteInt(fmt::format("CompletedChallenges{}", mission), 2);
  ProfileStore::WriteFloat("Energy", 1.0f);
  ProfileStore::WriteString("LevelName", "Docks");
  // The first read finds no Cash and yields 0, so the two steps store 200 and then 400.
  ProfileStore::WriteInt("Cash", ProfileStore::ReadInt("Cash") + 200);
  ProfileStore::WriteInt("Cash", ProfileStore::ReadInt("Cash") + 200);

  EXPECT_EQ(ProfileStore::ReadInt("CompletedChallenges4"), 2);
  EXPECT_EQ(ProfileStore::ReadFloat("Energy"), 1.0f);
  EXPECT_EQ(ProfileStore::ReadString("LevelName"), "Docks");
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 400);
  // Reads do not convert: a key holding text gives an integer read its default of -1, and a key
  // holding an integer reads as an empty string.
  EXPECT_EQ(ProfileStore::ReadInt("LevelName", -1), -1);
  EXPECT_EQ(ProfileStore::ReadString("Cash"), "");

  ProfileStore::ClearAll();
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 0);
  EXPECT_EQ(ProfileStore::ReadFloat("Energy"), 0.0f);
  EXPECT_EQ(ProfileStore::ReadString("LevelName"), "");
}

TEST_F(ProfileStoreTest, InstalledFileKeepsEveryWriteForTheNextRun) {
  std::string dir = (fs::temp_directory_path() / "cm-store-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so dir must be a mutable string and names
  // the real directory only after this call.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string path = dir + "/profile.db";

  ProfileStore::Use(ProfileDatabase::Open(path));
  ASSERT_TRUE(ProfileStore::Database().persistent());
  ProfileStore::WriteInt("LevelsCleared", 3);
  ProfileStore::WriteString("Agree to the privacy policy", "Agreed");
  ProfileStore::Checkpoint();

  // The next run: a fresh process state, then the same file.
  ProfileStore::Use(nullptr);
  // A 0 here proves that the 3 read below comes from the file and not from values left in memory.
  EXPECT_EQ(ProfileStore::ReadInt("LevelsCleared"), 0);
  ProfileStore::Use(ProfileDatabase::Open(path));
  EXPECT_EQ(ProfileStore::ReadInt("LevelsCleared"), 3);
  EXPECT_EQ(ProfileStore::ReadString("Agree to the privacy policy"), "Agreed");

  ProfileStore::ClearAll();
  // Opening the file again shows that the clear reached the disk and not just the installed
  // database.
  ProfileStore::Use(ProfileDatabase::Open(path));
  EXPECT_EQ(ProfileStore::ReadInt("LevelsCleared"), 0);

  // The file's database is swapped out before its directory is deleted.
  ProfileStore::Use(nullptr);
  fs::remove_all(dir);
}

// The front end installs and dumps the profile through the engine's slot; the game must see that one.
TEST_F(ProfileStoreTest, ReadsAndWritesTheProfileTheFrontEndInstalled) {
  auto installed = ProfileDatabase::InMemory();
  installed->writeInt("Cash", 700);
  // The address is taken before the move, which leaves installed null. Comparing it later shows
  // that both classes use the same object and not a copy.
  ProfileDatabase* expected = installed.get();
  ActiveProfile::Use(std::move(installed));
  EXPECT_EQ(&ProfileStore::Database(), expected);
  EXPECT_EQ(ProfileStore::ReadInt("Cash"), 700);
  ProfileStore::WriteString("LevelName", "Docks");
  EXPECT_EQ(ActiveProfile::Database().readString("LevelName"), "Docks");

  ProfileStore::Use(nullptr);
  EXPECT_EQ(ActiveProfile::Database().readInt("Cash"), 0);
}

}  // namespace
}  // namespace cm
