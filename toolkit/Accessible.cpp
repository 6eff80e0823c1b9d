/*
 * Supplies Qt accessibility interfaces for the toolkit's widgets. A factory registered with
 * QAccessible picks an interface class by the widget's dynamic type: labels, panels, track bars,
 * check boxes, combo boxes, hint windows, line edits, or a generic control with a fitting role.
 * The shared base names a widget from its accessible name, then its caption, window title or hint,
 * and gives the hint as a description only when something else named it. The range base maps Qt's
 * value interface and its increase and decrease actions onto virtual Value, Minimum, Maximum,
 * SetValue, Increase and Decrease, which subclasses supply. The Notify helpers send change events
 * only while an assistive client is active, and the deferred helpers run their work later from the
 * event loop.
 */
#include "toolkit/Accessible.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "toolkit/AccessibleText.h"
#include "toolkit/AutoLabel.h"
#include "toolkit/BevelLine.h"
#include "toolkit/CheckBox.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Controls.h"
#include "toolkit/HintWindow.h"
#include "toolkit/Label.h"
#include "toolkit/RectShape.h"
#include "toolkit/StaticLabel.h"
#include "toolkit/StretchImage.h"
#include "toolkit/TrackBar.h"
#include "toolkit/WinPanel.h"

namespace tarnick {

// Strips only leading whitespace and keeps trailing blanks, so "  Volume " gives "Volume ". An
// all-blank hint gives an empty string, which callers treat as no text.
QString AccessibleHintText(const std::string& hint) {
  const QString text = QString::fromStdString(hint);
  qsizetype start = 0;
  while (start < text.size() && text[start].isSpace()) ++start;
  return text.mid(start);
}

// A TControl's own Hint wins over the Qt tooltip. A null control yields an empty string.
std::string HintOf(const QWidget* control) {
  if (auto* c = dynamic_cast<const TControl*>(control)) return c->Hint();
  return control ? control->toolTip().toStdString() : std::string();
}

void NotifyAccessibleValue(QObject* control, const QVariant& value) {
  // Returns at once when no assistive client listens, so no event is built in that case.
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent e(control, value);
  QAccessible::updateAccessibility(&e);
}

void NotifyAccessibleName(QObject* control) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent e(control, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&e);
}

void NotifyAccessibleDescription(QObject* control) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent e(control, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&e);
}

// ---------------------------------------------------------------- shared

TAccessibleControl::TAccessibleControl(QWidget* control, QAccessible::Role role)
    : QAccessibleWidget(control, role) {}

// Caption is virtual and empty unless a subclass supplies one.
QString TAccessibleControl::text(QAccessible::Text t) const {
  const QWidget* w = widget();
  switch (t) {
    // Name falls through in order: explicit accessible name, caption with leading blanks stripped,
    // window title for top-level widgets, then the hint.
    case QAccessible::Name: {
      if (!w->accessibleName().isEmpty()) return w->accessibleName();
      const QString caption = AccessibleHintText(Caption());
      if (!caption.isEmpty()) return caption;
      if (w->isWindow()) return w->windowTitle();
      return AccessibleHintText(HintOf(w));
    }
    case QAccessible::Description:
      if (!w->accessibleDescription().isEmpty()) return w->accessibleDescription();
      // A control named by its hint does not say it twice.
      if (AccessibleHintText(Caption()).isEmpty()) return {};
      // An explicit accessible name equal to the hint would otherwise be repeated as the
      // description.
      if (AccessibleHintText(HintOf(w)) == w->accessibleName()) return {};
      return AccessibleHintText(HintOf(w));
    default:
      return QAccessibleWidget::text(t);
  }
}

// The timer is parented to the control, so Qt drops it if the control is destroyed first. The
// enabled state is checked again when the timer fires, because it may have changed since the
// action was asked for.
void TAccessibleControl::LaterIfEnabled(QWidget* control, std::function<void()> act) {
  QTimer::singleShot(0, control, [control, act = std::move(act)] {
    if (control->isEnabled()) act();
  });
}

// Unlike LaterIfEnabled, this does not check the enabled state before clicking.
void TAccessibleControl::ClickLater(TControl* control) {
  QTimer::singleShot(0, control, [control] { control->PerformClick(); });
}

void* TAccessibleRangeControl::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
  return TAccessibleControl::interface_cast(t);
}

QString TAccessibleRangeControl::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) return QString::number(Value());
  return TAccessibleControl::text(t);
}

QStringList TAccessibleRangeControl::actionNames() const {
  QStringList names = TAccessibleControl::actionNames();
  // Increase and decrease are offered only while the control is writable and enabled. doAction
  // checks again, since a client may send a named action anyway.
  if (!ReadOnly() && widget()->isEnabled()) names << increaseAction() << decreaseAction();
  return names;
}

void TAccessibleRangeControl::doAction(const QString& action) {
  const bool mayChange = !ReadOnly() && widget()->isEnabled();
  if (action == increaseAction()) {
    if (mayChange) Increase();
  } else if (action == decreaseAction()) {
    if (mayChange) Decrease();
  } else {
    TAccessibleControl::doAction(action);
  }
}

void TAccessibleRangeControl::setCurrentValue(const QVariant& value) {
  if (ReadOnly() || !widget()->isEnabled()) return;
  bool ok = false;
  // AT-SPI hands every value over as a double.
  const double v = value.toDouble(&ok);
  // NaN and infinity are rejected before rounding and converting to int.
  if (!ok || !std::isfinite(v)) return;
  // Example: 7.6 against a range of 0..5 rounds to 8 and then clamps to 5.
  const double held = std::clamp(std::round(v), double(Minimum()), double(Maximum()));
  SetValue(int(held));
}

namespace {

// ---------------------------------------------------------------- kinds

// TLabel, TShadowLabel, TAutoLabel and TStaticLabel: static text.
class TAccessibleLabel : public TAccessibleControl {
 public:
  explicit TAccessibleLabel(TControl* label) : TAccessibleControl(label, QAccessible::StaticText) {}

 protected:
  std::string Caption() const override {
    if (auto* l = dynamic_cast<const TCustomLabel*>(widget())) return l->Caption();
    if (auto* l = dynamic_cast<const TAutoLabel*>(widget())) return l->Caption();
    if (auto* l = dynamic_cast<const TStaticLabel*>(widget())) return l->Caption;
    return {};
  }
};

class TAccessiblePanel : public TAccessibleControl {
 public:
  explicit TAccessiblePanel(TWinPanel* panel) : TAccessibleControl(panel, QAccessible::Grouping) {}

 protected:
  std::string Caption() const override { return static_cast<const TWinPanel*>(widget())->Caption; }
};

// A bar whose positions stand for something else is read as that: its
// value is the number a position stands for and its words are the value's
// text and, spoken when it takes the focus, its description. (Qt 6.4 does
// not pass a value's text on, and sends a change of name or description
// without the words, so a change is told by its number.)
class TAccessibleTrackBar : public TAccessibleRangeControl {
 public:
  explicit TAccessibleTrackBar(TTrackBar* bar)
      : TAccessibleRangeControl(bar, QAccessible::Slider) {}

  QString text(QAccessible::Text t) const override {
    // With PositionText set, both Value and Description give the text for the current position.
    if (Bar()->PositionText && (t == QAccessible::Value || t == QAccessible::Description))
      return QString::fromStdString(Bar()->PositionText(Bar()->Position()));
    return TAccessibleRangeControl::text(t);
  }

 protected:
  TTrackBar* Bar() const { return static_cast<TTrackBar*>(widget()); }
  // PositionValue maps a position to a number. Without it, a position is its own number.
  int ValueAt(int position) const {
    return Bar()->PositionValue ? Bar()->PositionValue(position) : position;
  }
  int Value() const override { return ValueAt(Bar()->Position()); }
  int Minimum() const override { return Extreme(false); }
  int Maximum() const override { return Extreme(true); }
  // With a mapping, the step is 1 whatever the LineSize is.
  int Step() const override { return Bar()->PositionValue ? 1 : Bar()->LineSize(); }
  // The position whose number lies nearest.
  void SetValue(int v) override {
    int best = Bar()->Min();
    // Only a strictly closer number replaces the best, so a tie keeps the lower position. Example:
    // numbers 10, 20 and 30 at positions 0 to 2 with v = 15 give distances 5 and 5, so position 0
    // stays.
    for (int p = Bar()->Min(); p <= Bar()->Max(); ++p)
      if (std::abs(ValueAt(p) - v) < std::abs(ValueAt(best) - v)) best = p;
    Bar()->SetPosition(best);
  }
  // IncreaseTowardsMin flips which way along the positions counts as an increase.
  void Increase() override { Move(Bar()->IncreaseTowardsMin ? -1 : 1); }
  void Decrease() override { Move(Bar()->IncreaseTowardsMin ? 1 : -1); }

 private:
  void Move(int direction) {
    // One step moves by LineSize positions, not by one.
    Bar()->SetPosition(Bar()->Position() + direction * Bar()->LineSize());
  }
  // With a mapping, every position is scanned because mapped numbers need not rise with position.
  // Example: numbers 5, 1 and 9 give Minimum 1 and Maximum 9.
  int Extreme(bool most) const {
    if (!Bar()->PositionValue) return most ? Bar()->Max() : Bar()->Min();
    int e = ValueAt(Bar()->Min());
    for (int p = Bar()->Min() + 1; p <= Bar()->Max(); ++p)
      e = most ? std::max(e, ValueAt(p)) : std::min(e, ValueAt(p));
    return e;
  }
};

// The check box of the toolkit: its caption's leading blanks only make room
// for a control laid over them.
class TAccessibleCheckBox : public TAccessibleControl {
 public:
  explicit TAccessibleCheckBox(TCheckBox* box) : TAccessibleControl(box, QAccessible::CheckBox) {}

  QAccessible::State state() const override {
    QAccessible::State s = TAccessibleControl::state();
    s.checkable = true;
    // Checkable is always reported, and checked mirrors the box.
    s.checked = Box()->isChecked();
    return s;
  }
  QStringList actionNames() const override {
    QStringList names = TAccessibleControl::actionNames();
    // The toggle action is listed first, before the inherited actions.
    if (Box()->isEnabled()) names.prepend(toggleAction());
    return names;
  }
  void doAction(const QString& action) override {
    if (action == toggleAction()) {
      if (Box()->isEnabled()) Box()->toggle();
    } else {
      TAccessibleControl::doAction(action);
    }
  }

 protected:
  TCheckBox* Box() const { return static_cast<TCheckBox*>(widget()); }
  // The caption is the button text, and AccessibleHintText then strips its leading blanks for the
  // name.
  std::string Caption() const override { return Box()->text().toStdString(); }
};

// The drop-down list, named by the item it shows as Qt's own is. Its
// value is the item's position: a change of it is announced as a change
// of value, which a screen reader speaks, where a change of a combo box's
// name or selection is dropped as redundant.
class TAccessibleComboBox : public TAccessibleControl, public QAccessibleValueInterface {
 public:
  explicit TAccessibleComboBox(TCustomComboBox* box)
      : TAccessibleControl(box, QAccessible::ComboBox) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return TAccessibleControl::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    // The hint the box is named by elsewhere is its description here.
    if (t == QAccessible::Name && !Box()->currentText().isEmpty()) return Box()->currentText();
    if (t == QAccessible::Value) return Box()->currentText();
    if (t == QAccessible::Description) {
      const QString hint = AccessibleHintText(HintOf(Box()));
      // The description is empty when the hint only repeats the shown item.
      return hint == Box()->currentText() ? QString() : hint;
    }
    return TAccessibleControl::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = TAccessibleControl::state();
    s.expandable = true;
    // Expanded follows whether the popup view is visible. With no view, the box reads as
    // collapsed.
    s.expanded = Box()->view() && Box()->view()->isVisible();
    s.collapsed = !s.expanded;
    return s;
  }
  // The open list is its one child.
  int childCount() const override { return Box()->view() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && Box()->view() ? QAccessible::queryAccessibleInterface(Box()->view())
                                       : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* c) const override {
    // Only the view's own interface maps to index 0. Anything else, null included, gives -1.
    return c && c == child(0) ? 0 : -1;
  }
  QStringList actionNames() const override {
    QStringList names = TAccessibleControl::actionNames();
    if (Box()->isEnabled()) names.prepend(showMenuAction());
    return names;
  }
  void doAction(const QString& action) override {
    if (action != showMenuAction()) return TAccessibleControl::doAction(action);
    TCustomComboBox* box = Box();
    // The popup opens from the event loop, and only if the box is still enabled when the timer
    // fires.
    LaterIfEnabled(box, [box] { box->showPopup(); });
  }

  QVariant currentValue() const override { return Box()->currentIndex(); }
  void setCurrentValue(const QVariant& value) override {
    bool ok = false;
    const double v = value.toDouble(&ok);
    // An empty box is ignored, since its highest index would be -1.
    if (!ok || !std::isfinite(v) || !Box()->isEnabled() || Box()->count() == 0) return;
    // Example: 4.4 with 3 items rounds to 4 and then clamps to index 2.
    Box()->setCurrentIndex(int(std::clamp(std::round(v), 0.0, double(Box()->count() - 1))));
  }
  // The max keeps the range at 0..0 for an empty box.
  QVariant maximumValue() const override { return std::max(0, Box()->count() - 1); }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  TCustomComboBox* Box() const { return static_cast<TCustomComboBox*>(widget()); }
};

class TAccessibleHintWindow : public TAccessibleControl {
 public:
  explicit TAccessibleHintWindow(THintWindow* hint)
      : TAccessibleControl(hint, QAccessible::ToolTip) {}

 protected:
  std::string Caption() const override {
    return static_cast<const THintWindow*>(widget())->Caption();
  }
};

// Check boxes, hint windows, line edits and combo boxes are tested before the TControl
// requirement, so they get their own interface whatever their base. Returning null leaves the
// widget to Qt's other factories and built-in interfaces.
QAccessibleInterface* ToolkitFactory(const QString& className, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  if (!w) return nullptr;
  if (auto* c = dynamic_cast<TCheckBox*>(w)) return new TAccessibleCheckBox(c);
  if (auto* h = dynamic_cast<THintWindow*>(w)) return new TAccessibleHintWindow(h);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return new TAccessibleLineEdit(e);
  if (auto* b = dynamic_cast<TCustomComboBox*>(w)) return new TAccessibleComboBox(b);
  auto* c = dynamic_cast<TControl*>(w);
  if (!c) {
    // A plain top-level widget (a form of the program) is a window; Qt
    // would call it a client area.
    if (className == QLatin1String("QWidget") && w->isWindow() &&
        std::string_view(w->metaObject()->className()) == "QWidget")
      return new TAccessibleControl(w, QAccessible::Window);
    return nullptr;
  }
  if (dynamic_cast<TCustomLabel*>(c) || dynamic_cast<TAutoLabel*>(c) ||
      dynamic_cast<TStaticLabel*>(c))
    return new TAccessibleLabel(c);
  if (auto* p = dynamic_cast<TWinPanel*>(c)) return new TAccessiblePanel(p);
  if (auto* t = dynamic_cast<TTrackBar*>(c)) return new TAccessibleTrackBar(t);
  // Bevel lines are separators, and shapes and images are graphics. Any other TControl is a window
  // when top-level and a client area otherwise.
  if (dynamic_cast<TBevelLine*>(c)) return new TAccessibleControl(c, QAccessible::Separator);
  if (dynamic_cast<TRectShape*>(c) || dynamic_cast<TStretchImage*>(c))
    return new TAccessibleControl(c, QAccessible::Graphic);
  return new TAccessibleControl(c, c->isWindow() ? QAccessible::Window : QAccessible::Client);
}

}  // namespace

// Until this runs, Qt builds its own interfaces for these widgets.
void InstallToolkitAccessibility() {
  QAccessible::installFactory(ToolkitFactory);
}

}  // namespace tarnick
