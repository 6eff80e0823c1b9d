#pragma once

#include "toolkit/Controls.h"

namespace tarnick {

// A lowered bevel line: a shadow line, then a highlight line beside it.
class TBevelLine : public TGraphicControl {
 public:
  TBevelLine(QWidget* parent, bool vertical);
  bool Vertical;

 protected:
  void Paint() override;
};

}  // namespace tarnick
