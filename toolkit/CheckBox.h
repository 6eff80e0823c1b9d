#pragma once

#include <QCheckBox>
#include <functional>

namespace tarnick {

// A check box whose caption starts with blanks that leave room for a
// control placed over them. The blanks of a substitute face are narrower
// than the original's, so the visible text is set at TextLeft (when not
// negative) instead of after the blanks; the caption itself is kept.
// OnClick comes with every change of the state, by the user or the program.
class TCheckBox : public QCheckBox {
 public:
  TCheckBox(const QString& caption, QWidget* parent);
  std::function<void(TCheckBox*)> OnClick;
  int TextLeft = -1;
  // Where the first non-blank character of the caption is drawn.
  int VisibleTextLeft() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace tarnick
