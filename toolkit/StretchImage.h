#pragma once

#include <QImage>

#include "toolkit/Controls.h"

namespace tarnick {

// The toolkit's image control with its picture stretched to the control's
// size.
class TStretchImage : public TGraphicControl {
 public:
  explicit TStretchImage(QWidget* parent);
  const QImage& Picture() const { return FPicture; }
  void SetPicture(const QImage& picture);
  void Clear() { SetPicture(QImage()); }

 protected:
  void Paint() override;

 private:
  QImage FPicture;
};

}  // namespace tarnick
