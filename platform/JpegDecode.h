#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tarnick {

// The largest picture a decode accepts. The header's dimensions are checked
// before anything is allocated, so a small file claiming a huge picture
// costs nothing.
struct JpegLimits {
  int MaxWidth = 4096;
  int MaxHeight = 4096;
};

// The preview is made at 80x60; a margin allows an encoder that rounds up.
inline constexpr JpegLimits PreviewJpegLimits{320, 240};

// What libjpeg may allocate for one decode, beyond the picture itself.
inline constexpr long JpegWorkMemoryBytes = 64L * 1024 * 1024;

// Where a decode puts its rows: told the size once, it gives the memory
// for each row of RGB triples (width * 3 bytes), or null when it has none.
struct JpegRowSink {
  std::function<bool(int width, int height)> Begin;
  std::function<unsigned char*(int row)> Row;
};

// Decodes a JPEG file or bytes in memory with libjpeg, without Qt, so the
// console program needs no GUI library. False for a file that is missing,
// not a JPEG, cut short (the encoder may still be writing it), larger than
// `limits`, or whose rows the sink could not take.
bool DecodeJpegFileRows(const std::string& path, JpegLimits limits, const JpegRowSink& sink);
bool DecodeJpegDataRows(const unsigned char* data, std::size_t size, JpegLimits limits,
                        const JpegRowSink& sink);

struct JpegSize {
  int Width = 0;
  int Height = 0;
};

// The size of a JPEG file that decodes whole; nullopt otherwise.
std::optional<JpegSize> DecodedJpegFileSize(const std::string& path, JpegLimits limits = {});

}  // namespace tarnick
