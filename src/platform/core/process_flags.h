// Process-wide gameplay flags by name, so front ends can report them without knowing their owners.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cm {

class ProcessFlags {
 public:
  // The owner keeps the flag (a static member); registering a name again replaces the pointer.
  static void Register(const std::string& name, const bool* flag) {
    for (auto& entry : Entries())
      if (entry.first == name) {
        entry.second = flag;
        return;
      }
    Entries().emplace_back(name, flag);
  }
  static const std::vector<std::pair<std::string, const bool*>>& All() { return Entries(); }

 private:
  static std::vector<std::pair<std::string, const bool*>>& Entries() {
    static std::vector<std::pair<std::string, const bool*>> entries;
    return entries;
  }
};

}  // namespace cm
