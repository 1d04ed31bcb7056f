// A property check for the fuzz targets that names what broke, so a crash report says more than "abort".
#pragma once

#include <cstdio>
#include <cstdlib>

namespace cm::fuzz {

inline void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace cm::fuzz

#define CHECK(condition) ::cm::fuzz::Check((condition), #condition)
