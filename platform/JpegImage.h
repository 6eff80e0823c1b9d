#pragma once

#include <cstddef>
#include <string>

#include <QImage>

#include "platform/JpegDecode.h"

namespace tarnick {

// A decode into a picture (JpegDecode without Qt). A missing, broken, cut
// or too large file, or one that cannot be allocated, gives a null image.
QImage DecodeJpegFile(const std::string& path, JpegLimits limits = {});

// The same for bytes in memory.
QImage DecodeJpegData(const unsigned char* data, std::size_t size, JpegLimits limits = {});

}  // namespace tarnick
