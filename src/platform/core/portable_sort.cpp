// qsort under the C library's name, stable, for the same reason as portable_math.cpp: the C
// libraries order equal elements each their own way (the browser's is not stable), and Recast and
// Detour sort the city's polygons with it, ties and all, into the navigation mesh the game walks on.
// A stable sort has one answer, so every build agrees.
#include <cstddef>

namespace {

using Compare = int (*)(const void*, const void*);

// Merges the runs [0, middle) and [middle, count) of `from` into `to`, the left run first on ties.
void Merge(const unsigned char* from, unsigned char* to, std::size_t middle, std::size_t count,
           std::size_t size, Compare compare) {
  std::size_t left = 0, right = middle, out = 0;
  while (left < middle && right < count) {
    const bool takeRight = compare(from + right * size, from + left * size) < 0;
    __builtin_memcpy(to + out * size, from + (takeRight ? right++ : left++) * size, size);
    ++out;
  }
  if (left < middle) __builtin_memcpy(to + out * size, from + left * size, (middle - left) * size);
  if (right < count) __builtin_memcpy(to + out * size, from + right * size, (count - right) * size);
}

// Sorts `count` elements of `data` using `scratch` of the same size; the result ends in `data`.
void MergeSort(unsigned char* data, unsigned char* scratch, std::size_t count, std::size_t size,
               Compare compare) {
  if (count < 2) return;
  const std::size_t middle = count / 2;
  MergeSort(data, scratch, middle, size, compare);
  MergeSort(data + middle * size, scratch, count - middle, size, compare);
  if (compare(data + (middle - 1) * size, data + middle * size) <= 0) return;  // already in order
  Merge(data, scratch, middle, count, size, compare);
  __builtin_memcpy(data, scratch, count * size);
}

// Without memory for the merge: insertion, also stable, one element held in a small buffer at a time.
void InsertionSort(unsigned char* data, std::size_t count, std::size_t size, Compare compare) {
  for (std::size_t i = 1; i < count; ++i)
    for (std::size_t j = i; j > 0 && compare(data + (j - 1) * size, data + j * size) > 0; --j)
      for (std::size_t b = 0; b < size; ++b) {
        const unsigned char held = data[(j - 1) * size + b];
        data[(j - 1) * size + b] = data[j * size + b];
        data[j * size + b] = held;
      }
}

}  // namespace

extern "C" void qsort(void* base, std::size_t count, std::size_t size, Compare compare) {
  if (count < 2 || size == 0) return;
  auto* data = static_cast<unsigned char*>(base);
  if (count > static_cast<std::size_t>(-1) / size) return;  // no such array
  if (void* scratch = __builtin_malloc(count * size)) {
    MergeSort(data, static_cast<unsigned char*>(scratch), count, size, compare);
    __builtin_free(scratch);
  } else {
    InsertionSort(data, count, size, compare);
  }
}
