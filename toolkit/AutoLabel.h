#pragma once

#include <string>

#include "toolkit/Controls.h"

namespace tarnick {

// A label that sizes itself to its text, on its own background colour, or,
// transparent, on whatever lies beneath it.
class TAutoLabel : public TGraphicControl {
 public:
  explicit TAutoLabel(QWidget* parent);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool transparent);

 protected:
  void Paint() override;
  void CMFontChanged() override;

 private:
  void AdjustBounds();
  std::string FCaption;
  bool FTransparent = false;
};

}  // namespace tarnick
