/*
 * Decodes JPEG files or bytes into a QImage through a sink that allocates an RGB888 picture and
 * lends its scan lines to the shared row decoder.
 */
#include "platform/JpegImage.h"

namespace tarnick {
namespace {

// The rows go straight into the picture.
JpegRowSink ImageSink(QImage& image) {
  return {[&image](int width, int height) {
            image = QImage(width, height, QImage::Format_RGB888);
            return !image.isNull();
          },
          [&image](int row) { return image.scanLine(row); }};
}

}  // namespace

QImage DecodeJpegFile(const std::string& path, JpegLimits limits) {
  QImage image;
  // A failure may leave a partly filled picture behind, so a null image is returned instead.
  if (!DecodeJpegFileRows(path, limits, ImageSink(image))) return {};
  return image;
}

QImage DecodeJpegData(const unsigned char* data, std::size_t size, JpegLimits limits) {
  QImage image;
  if (!DecodeJpegDataRows(data, size, limits, ImageSink(image))) return {};
  return image;
}

}  // namespace tarnick
