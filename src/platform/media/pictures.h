// Decoded pictures by name, for UI images whose sprite names them: size and RGBA bytes, rows top first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine_system.h"

namespace cm {

class Engine;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, the top row first
  std::uint64_t version = 0;       // grows with every replacement, so a drawer knows to upload again
};

class Pictures : public EngineSystem {
 public:
  static Pictures& Of(Engine& engine);

  // Replaces any picture of that name. Bytes that do not match the size are refused (false).
  bool put(const std::string& name, int width, int height, std::vector<std::uint8_t> rgba);
  [[nodiscard]] const Picture* find(std::string_view name) const;
  bool remove(std::string_view name);
  [[nodiscard]] std::size_t size() const { return pictures_.size(); }
  [[nodiscard]] const std::map<std::string, Picture, std::less<>>& all() const { return pictures_; }

 private:
  std::map<std::string, Picture, std::less<>> pictures_;
  std::uint64_t nextVersion_ = 1;
};

}  // namespace cm
