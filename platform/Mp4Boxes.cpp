/*
 * Walks MP4 boxes by reading only their 8- or 16-byte headers with pread, which leaves the file
 * offset alone. FindMp4Box chains ReadMp4Box calls, and each box's End is where the next header is
 * read.
 */
#include "platform/Mp4Boxes.h"

#include <unistd.h>

#include <cstring>

namespace tarnick {
std::uint64_t BigEndianNumber(const unsigned char* bytes, int count) {
  std::uint64_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | bytes[i];
  return v;
}

bool Mp4Box::Is(const char* type) const {
  return std::memcmp(Type, type, 4) == 0;
}

bool ReadMp4Box(int fd, std::uint64_t at, std::uint64_t end, Mp4Box& box) {
  unsigned char h[16];
  // at > end is tested first so that end - at cannot wrap around.
  if (at > end || end - at < 8 || ::pread(fd, h, 8, static_cast<off_t>(at)) != 8) return false;
  std::uint64_t size = BigEndianNumber(h, 4);
  std::uint64_t header = 8;
  if (size == 1) {
    // A 64-bit size follows the type.
    if (end - at < 16 || ::pread(fd, h + 8, 8, static_cast<off_t>(at + 8)) != 8) return false;
    size = BigEndianNumber(h + 8, 8);
    header = 16;
  } else if (size == 0) {
    size = end - at;
  }
  // Header length is at least 8, so End always lies past at and the walk in FindMp4Box moves
  // forward; a 64-bit size of 8 is refused here.
  if (size < header || size > end - at) return false;
  std::memcpy(box.Type, h + 4, 4);
  box.Content = at + header;
  box.End = at + size;
  return true;
}

bool FindMp4Box(int fd, std::uint64_t from, std::uint64_t end, const char* type, Mp4Box& box) {
  for (std::uint64_t at = from; at < end; at = box.End) {
    if (!ReadMp4Box(fd, at, end, box)) return false;
    if (box.Is(type)) return true;
  }
  return false;
}

}  // namespace tarnick
