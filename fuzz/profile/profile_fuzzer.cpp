// Fuzzes the profile file: any bytes on disk open as a profile (or are set aside), and it then works.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(Folder(), ignored);
    });
    return fs::path(name);
  }();
  return folder;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path path = Folder() / "profile.db";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  bool persistent = false;
  {
    auto db = cm::ProfileDatabase::Open(path.string());
    Check(db != nullptr);
    for (const auto& entry : db->entries()) (void)db->readString(entry.key);
    // Whatever was found, the profile takes writes and reads them back.
    db->writeInt("fuzz.int", 7);
    db->writeString("fuzz.text", "seven");
    Check(db->readInt("fuzz.int") == 7);
    Check(db->readString("fuzz.text") == "seven");
    persistent = db->persistent();
    if (persistent) Check(db->lastWriteOk());
  }
  if (persistent) {
    // What was written before closing is there on the next start.
    auto db = cm::ProfileDatabase::Open(path.string());
    Check(db->readInt("fuzz.int") == 7 && db->readString("fuzz.text") == "seven");
  }
  // A profile set aside or reopened starts the next input from an empty folder.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(Folder(), ignored)) fs::remove_all(entry.path(), ignored);
  return 0;
}
