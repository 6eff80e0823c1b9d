/*
 * Passes the button's clicked signal to OnClick with the button itself, and does nothing while no
 * handler is set.
 */
#include "toolkit/Button.h"

namespace tarnick {

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) OnClick(this);
  });
}

}  // namespace tarnick
