#include "toolkit/StretchImage.h"

namespace tarnick {

TStretchImage::TStretchImage(QWidget* parent) : TGraphicControl(parent) {}

void TStretchImage::SetPicture(const QImage& picture) {
  FPicture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
  Invalidate();
}

void TStretchImage::Paint() {
  // Without a picture the control shows what lies beneath.
  if (FPicture.isNull()) return;
  GetCanvas().StretchBlt(0, 0, Width(), Height(), FPicture, 0, 0, FPicture.width(),
                         FPicture.height(), SRCCOPY);
}

}  // namespace tarnick
