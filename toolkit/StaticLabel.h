#pragma once

#include <string>

#include "toolkit/Controls.h"

namespace tarnick {

// The toolkit's label: text on its parent's colour.
class TStaticLabel : public TGraphicControl {
 public:
  TStaticLabel(QWidget* parent, const std::string& caption);
  std::string Caption;
  TAlignment Alignment = taLeftJustify;
  // Sized to its text (AdjustBounds) when the loading ends.
  bool AutoSize = false;

  // The toolkit label's auto size: as wide as its text, a right-aligned
  // one keeping its right edge (substitute faces are wider than the
  // layout's own).
  void AdjustBounds();

 protected:
  void Paint() override;
  void Loaded() override;
};

}  // namespace tarnick
