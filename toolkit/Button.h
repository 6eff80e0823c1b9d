#pragma once

#include <QPushButton>
#include <functional>

namespace tarnick {

// The toolkit's push button; its click is the OnClick event.
class TButton : public QPushButton {
 public:
  TButton(const QString& caption, QWidget* parent);
  std::function<void(TButton*)> OnClick;
};

}  // namespace tarnick
