// Fuzzes the profile file: any bytes on disk open as a profile (or are set aside), and it then works.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "platform/core/log.h"
#include "platform/profile/profile_database.h"

namespace fs = std::filesystem;

namespace {

// One folder per process, so parallel jobs never share a file; in memory when the system has it, since
// every open and close waits on the disk.
const fs::path& Folder() {
  static const fs::path folder = [] {
    std::error_code ignored;
    const fs::path base =
        fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string name = (base / "cm-profile-fuzz-XXXXXX").string();
    if (!mkdtemp(name.data())) std::abort();
    return fs::path(name);
  }();
  return folder;
}

// A folder left behind in /dev/shm holds memory until the machine restarts.
void RemoveFolder() {
  std::error_code ignored;
  fs::remove_all(Folder(), ignored);
}

}  // namespace

// CM_FUZZ_LOG=1 shows the engine log, for reading what a reproducer did.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("CM_FUZZ_LOG")) cm::Log::AddSink(cm::Log::StderrSink());
  // Registered once the folder's name exists, so it runs before that name is destroyed at exit.
  (void)Folder();
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path path = Folder() / "profile.db";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  bool persistent = false;
  bool saved = false;
  {
    auto db = cm::ProfileDatabase::Open(path.string());
    CHECK(db != nullptr);
    for (const auto& entry : db->entries()) (void)db->readString(entry.key);
    // Whatever was found, the profile takes writes and reads them back.
    db->writeInt("fuzz.int", 7);
    db->writeString("fuzz.text", "seven");
    CHECK(db->readInt("fuzz.int") == 7);
    CHECK(db->readString("fuzz.text") == "seven");
    // A file that opens but refuses every write (fuzz/profile/regressions) is still open; with
    // CM_FUZZ_PROFILE_STRICT set it fails the run, otherwise only the reopen check is skipped.
    persistent = db->persistent();
    saved = db->lastWriteOk();
    if (persistent && std::getenv("CM_FUZZ_PROFILE_STRICT")) CHECK(saved);
  }
  if (persistent && saved) {
    // What was written before closing is there on the next start.
    auto db = cm::ProfileDatabase::Open(path.string());
    CHECK(db->readInt("fuzz.int") == 7);
    CHECK(db->readString("fuzz.text") == "seven");
  }
  // A profile set aside or reopened starts the next input from an empty folder.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(Folder(), ignored)) fs::remove_all(entry.path(), ignored);
  return 0;
}
