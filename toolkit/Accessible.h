#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QVariant>

#include <functional>
#include <string>

namespace tarnick {

class TControl;

// The toolkit's controls as assistive technology sees them. Every toolkit
// control is a QWidget without a meta-object of its own, so Qt knows it
// only as "QWidget"; the factories below tell the kinds apart by their C++
// class. Install after the application object exists (it installs Qt's own
// factory, and the last one installed is asked first).
void InstallToolkitAccessibility();

// A hint as assistive technology reads it: without the blanks it starts
// with (they only keep the text off the hint window's edge).
QString AccessibleHintText(const std::string& hint);

// A control's hint: a toolkit control's Hint, any other widget's tool tip.
std::string HintOf(const QWidget* control);

// Tell assistive technology that a control changed, so a screen reader
// hears it. Nothing is sent while none listens.
void NotifyAccessibleValue(QObject* control, const QVariant& value);
void NotifyAccessibleName(QObject* control);
void NotifyAccessibleDescription(QObject* control);

// What every control's interface shares: the name is the caption, else the
// hint; the description is the hint when the caption names the control; a
// window is named by its title.
class TAccessibleControl : public QAccessibleWidget {
 public:
  TAccessibleControl(QWidget* control, QAccessible::Role role);
  QString text(QAccessible::Text t) const override;

 protected:
  virtual std::string Caption() const { return {}; }
  // Clicks the control once the current event is done: a click that opens a
  // message box must not hold the assistive technology's call until the
  // box is closed. A disabled control ignores it then.
  static void ClickLater(TControl* control);
  // Runs `act` on the control once the current event is done, unless the
  // control is disabled by then (a modal dialog it opens must not hold the
  // assistive technology's call).
  static void LaterIfEnabled(QWidget* control, std::function<void()> act);
};

// A control whose value lies in a range, read and set as an integer.
class TAccessibleRangeControl : public TAccessibleControl, public QAccessibleValueInterface {
 public:
  TAccessibleRangeControl(QWidget* control, QAccessible::Role role)
      : TAccessibleControl(control, role) {}

  void* interface_cast(QAccessible::InterfaceType t) override;
  QString text(QAccessible::Text t) const override;
  QStringList actionNames() const override;
  void doAction(const QString& action) override;

  QVariant currentValue() const override { return Value(); }
  // Goes through the control's own setter, so its change events come as
  // with a user's change; values outside the range are held in it there.
  void setCurrentValue(const QVariant& value) override;
  QVariant maximumValue() const override { return Maximum(); }
  QVariant minimumValue() const override { return Minimum(); }
  QVariant minimumStepSize() const override { return Step(); }

 protected:
  virtual int Value() const = 0;
  virtual int Minimum() const = 0;
  virtual int Maximum() const = 0;
  virtual int Step() const { return 1; }
  // Read-only when it does nothing (a progress bar).
  virtual void SetValue(int) {}
  virtual bool ReadOnly() const { return false; }
  virtual void Increase() { SetValue(Value() + Step()); }
  virtual void Decrease() { SetValue(Value() - Step()); }
};

}  // namespace tarnick
