#pragma once

#include "toolkit/Controls.h"

namespace tarnick {

// The toolkit's rectangle shape: a pen outline and a brush fill.
class TRectShape : public TGraphicControl {
 public:
  explicit TRectShape(QWidget* parent);
  TPen Pen;
  TBrush Brush;

 protected:
  void Paint() override;
};

}  // namespace tarnick
