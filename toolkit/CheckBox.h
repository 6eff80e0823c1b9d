#pragma once

#include <QCheckBox>
#include <functional>

#include "toolkit/Graphics.h"

namespace tarnick {

// A check box whose caption starts with blanks that leave room for a
// control placed over them. The blanks of a substitute face are narrower
// than the original's, so the visible text is set at TextLeft (when not
// negative) instead of after the blanks; the caption itself is kept.
// OnClick comes with every change of the state, by the user or the program.
// The box, the tick and the caption are painted through the canvas in the
// platform's classic look, whatever the desktop's style; a press anywhere on
// the control is a press on the box.
class TCheckBox : public QCheckBox {
 public:
  TCheckBox(const QString& caption, QWidget* parent);
  std::function<void(TCheckBox*)> OnClick;
  int TextLeft = -1;
  // The caption's font; its colour is the text's while enabled.
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  // Where the first non-blank character of the caption is drawn.
  int VisibleTextLeft() const;
  // The sunken box: 13 pixels square, or as high as the control when that
  // is less, at the left and centred vertically.
  TRect BoxRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  TFont FFont;
};

}  // namespace tarnick
