/*
 * Gives assistive tools an accessible interface for five of the program's own controls.
 * ControlsFactory checks each widget Qt asks about and wraps the matching control. The wrappers
 * read value, range and text straight from the control and route increase, decrease and press
 * actions to the control's own click handlers, so a reader steps a control as a mouse press would.
 * InstallControlAccessibility installs the toolkit's support first and this factory after it.
 */
#include "controls/Accessible.h"

#include "controls/Digitbar.h"
#include "controls/Dxfprogressbar.h"
#include "controls/Kitbrowseedit.h"
#include "controls/Kitspinedit.h"
#include "controls/Pcvfadebutton.h"
#include "toolkit/Accessible.h"

namespace tarnick {

namespace {

class TAccessibleFadeButton : public TAccessibleControl {
 public:
  explicit TAccessibleFadeButton(TPCVFadeButton* button)
      : TAccessibleControl(button, QAccessible::PushButton) {}

  QStringList actionNames() const override {
    QStringList names = TAccessibleControl::actionNames();
    // The press action is offered only while the button is enabled, and it then comes first in the
    // list.
    if (widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& action) override {
    // A press goes through ClickLater; every other action goes to the base control.
    if (action == pressAction())
      ClickLater(Button());
    else
      TAccessibleControl::doAction(action);
  }

 protected:
  TPCVFadeButton* Button() const { return static_cast<TPCVFadeButton*>(widget()); }
  std::string Caption() const override { return Button()->Caption(); }
};

// Its up and down buttons step it as a press on them does.
class TAccessibleDigitBar : public TAccessibleRangeControl {
 public:
  explicit TAccessibleDigitBar(TDigitBar* bar)
      : TAccessibleRangeControl(bar, QAccessible::SpinBox) {}

  QString text(QAccessible::Text t) const override {
    // When the bar has a PositionText function, the value reads as that function's text for the
    // current position; otherwise the base wording is used.
    if (t == QAccessible::Value && Bar()->PositionText)
      return QString::fromStdString(Bar()->PositionText(Bar()->Position()));
    return TAccessibleRangeControl::text(t);
  }

 protected:
  TDigitBar* Bar() const { return static_cast<TDigitBar*>(widget()); }
  int Value() const override { return Bar()->Position(); }
  int Minimum() const override { return Bar()->Min(); }
  int Maximum() const override { return Bar()->Max(); }
  int Step() const override { return Bar()->Increment; }
  void SetValue(int v) override { Bar()->SetPosition(v); }
  void Increase() override { Bar()->DoUpClick(); }
  void Decrease() override { Bar()->DoDownClick(); }
};

class TAccessibleProgressBar : public TAccessibleRangeControl {
 public:
  explicit TAccessibleProgressBar(TdxfProgressBar* bar)
      : TAccessibleRangeControl(bar, QAccessible::ProgressBar) {}

  // What the bar shows ("25 %"), whether or not it shows it; or the finer
  // share a reader is given.
  QString text(QAccessible::Text t) const override {
    // A nonnegative ReadPercent switches value, minimum and maximum together to a 0 to 100 scale.
    // ReadPercent 25 reads "25 %" over 0..100, while -1 reads the bar's own Text and Position
    // within Min..Max.
    if (t == QAccessible::Value)
      return Reads() ? QStringLiteral("%1 %").arg(Bar()->ReadPercent())
                     : QString::fromStdString(Bar()->Text());
    return TAccessibleRangeControl::text(t);
  }

 protected:
  TdxfProgressBar* Bar() const { return static_cast<TdxfProgressBar*>(widget()); }
  bool Reads() const { return Bar()->ReadPercent() >= 0; }
  int Value() const override { return Reads() ? Bar()->ReadPercent() : Bar()->Position(); }
  int Minimum() const override { return Reads() ? 0 : Bar()->Min(); }
  int Maximum() const override { return Reads() ? 100 : Bar()->Max(); }
  // Nothing to step: Qt lists a step for every value it is given.
  int Step() const override { return 0; }
  // A reader can watch the value but never set it.
  bool ReadOnly() const override { return true; }
};

// The spin button is a part of the box, not a control of its own: its two
// halves are the box's increase and decrease.
class TAccessibleSpinEdit : public TAccessibleRangeControl {
 public:
  explicit TAccessibleSpinEdit(TKitSpinEdit* edit)
      : TAccessibleRangeControl(edit, QAccessible::SpinBox) {}

  // With no children reported, a reader that hit-tests the spin button gets the box itself.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QAccessible::State state() const override {
    QAccessible::State s = TAccessibleRangeControl::state();
    // Editable follows the box's ReadOnly, so a read-only box is announced as not editable.
    s.editable = !Edit()->ReadOnly();
    return s;
  }
  // The text as typed, suffix and all.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Edit()->text();
    return TAccessibleRangeControl::text(t);
  }

 protected:
  TKitSpinEdit* Edit() const { return static_cast<TKitSpinEdit*>(widget()); }
  int Value() const override { return Edit()->PeekValue(); }
  int Minimum() const override { return Edit()->MinValue(); }
  int Maximum() const override { return Edit()->MaxValue(); }
  int Step() const override { return Edit()->LineSize(); }
  bool ReadOnly() const override { return Edit()->ReadOnly(); }
  void SetValue(int v) override { Edit()->SetValue(v); }
  void Increase() override { Edit()->UpClick(Edit()); }
  void Decrease() override { Edit()->DownClick(Edit()); }
};

// The path field with its browse button: the press opens the folder picker.
class TAccessibleBrowseEdit : public TAccessibleControl {
 public:
  explicit TAccessibleBrowseEdit(TKitBrowseEdit* edit)
      : TAccessibleControl(edit, QAccessible::EditableText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QString::fromStdString(Edit()->Text());
    return TAccessibleControl::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = TAccessibleControl::state();
    s.editable = !Edit()->ReadOnly();
    return s;
  }
  QStringList actionNames() const override {
    QStringList names = TAccessibleControl::actionNames();
    if (widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& action) override {
    // Actions other than press go to the base control.
    if (action != pressAction()) return TAccessibleControl::doAction(action);
    TKitBrowseEdit* edit = Edit();
    // The browse handler is handed to LaterIfEnabled, with the edit itself as its sender.
    LaterIfEnabled(edit, [edit] { edit->DoOnBrowseClick(edit, 0); });
  }

 protected:
  TKitBrowseEdit* Edit() const { return static_cast<TKitBrowseEdit*>(widget()); }
};

QAccessibleInterface* ControlsFactory(const QString&, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  // Objects that are not widgets, and widgets of no listed class, get nullptr, so Qt goes on to
  // other factories.
  if (!w) return nullptr;
  // Each match returns a new interface wrapping that control, and the first class that matches
  // wins.
  if (auto* b = dynamic_cast<TPCVFadeButton*>(w)) return new TAccessibleFadeButton(b);
  if (auto* d = dynamic_cast<TDigitBar*>(w)) return new TAccessibleDigitBar(d);
  if (auto* p = dynamic_cast<TdxfProgressBar*>(w)) return new TAccessibleProgressBar(p);
  if (auto* s = dynamic_cast<TKitSpinEdit*>(w)) return new TAccessibleSpinEdit(s);
  if (auto* e = dynamic_cast<TKitBrowseEdit*>(w)) return new TAccessibleBrowseEdit(e);
  return nullptr;
}

}  // namespace

void InstallControlAccessibility() {
  InstallToolkitAccessibility();
  // Asked before the toolkit's, which would take these for plain controls.
  QAccessible::removeFactory(ControlsFactory);
  QAccessible::installFactory(ControlsFactory);
}

}  // namespace tarnick
