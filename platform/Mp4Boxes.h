#pragma once

#include <cstdint>

namespace tarnick {

// A number stored with its most significant byte first, as MP4 stores them.
std::uint64_t BigEndianNumber(const unsigned char* bytes, int count);

// One box of an MP4 file, read by its header only.
struct Mp4Box {
  char Type[4] = {};
  std::uint64_t Content = 0;  // where its content starts
  std::uint64_t End = 0;      // the first byte after it
  bool Is(const char* type) const;
};

// The box whose header starts at `at` in the open file `fd`, inside a box
// or file that ends at `end`: false when its header is cut short or it runs
// past `end` (a size 0 box runs to `end`).
bool ReadMp4Box(int fd, std::uint64_t at, std::uint64_t end, Mp4Box& box);

// The first box of `type` among those in [from, end): false when there is
// none, or the boxes do not follow each other up to it.
bool FindMp4Box(int fd, std::uint64_t from, std::uint64_t end, const char* type, Mp4Box& box);

}  // namespace tarnick
