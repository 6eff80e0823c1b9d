// The custom controls through Qt's accessibility interfaces alone.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QWidget>

#include "controls/Accessible.h"
#include "controls/Digitbar.h"
#include "controls/Dxfprogressbar.h"
#include "controls/Kitbrowseedit.h"
#include "controls/Kitspinedit.h"
#include "controls/Pcvfadebutton.h"
#include "toolkit/Hint.h"

namespace tarnick {
namespace {

QAccessibleInterface* Face(QWidget* w) {
  return QAccessible::queryAccessibleInterface(w);
}

class ControlsAccessibleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallControlAccessibility(); }
  QWidget form;
};

TEST_F(ControlsAccessibleTest, EachKindHasItsRole) {
  const std::pair<QWidget*, QAccessible::Role> cases[] = {
      {new TPCVFadeButton(&form), QAccessible::PushButton},
      {new TDigitBar(&form), QAccessible::SpinBox},
      {new TdxfProgressBar(&form), QAccessible::ProgressBar},
      {new TKitSpinEdit(&form), QAccessible::SpinBox},
      {new TKitBrowseEdit(&form), QAccessible::EditableText},
  };
  for (const auto& [control, role] : cases) {
    SCOPED_TRACE(int(role));
    EXPECT_EQ(Face(control)->role(), role);
  }
}

TEST_F(ControlsAccessibleTest, FadeButtonIsNamedByItsCaptionAsItChanges) {
  auto* button = new TPCVFadeButton(&form);
  button->SetCaption("info.");
  SetHint(button, " インフォメーション");
  QAccessibleInterface* face = Face(button);
  EXPECT_EQ(face->text(QAccessible::Name), "info.");
  EXPECT_EQ(face->text(QAccessible::Description), "インフォメーション");
  button->SetCaption("Del");
  EXPECT_EQ(face->text(QAccessible::Name), "Del");
  int clicks = 0;
  button->OnClick = [&](TControl*) { ++clicks; };
  face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks, 0);  // not inside the call
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsAccessibleTest, DigitBarStepsAsItsButtonsDo) {
  auto* bar = new TDigitBar(&form);
  bar->SetMin(10);
  bar->SetMax(20);
  bar->SetPosition(12);
  bar->Increment = 3;
  std::vector<TBarClickType> clicks;
  bar->OnClick = [&](TDigitBar*, TBarClickType t) { clicks.push_back(t); };
  QAccessibleInterface* face = Face(bar);
  EXPECT_EQ(face->valueInterface()->minimumStepSize().toInt(), 3);
  face->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(bar->Position(), 15);
  face->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  face->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_EQ(bar->Position(), 10);
  EXPECT_EQ(clicks, (std::vector<TBarClickType>{bctUp, bctDown, bctDown}));
}

TEST_F(ControlsAccessibleTest, ProgressBarShowsItsValueButTakesNone) {
  auto* bar = new TdxfProgressBar(&form);
  bar->SetMax(4);
  bar->SetPosition(1);
  QAccessibleInterface* face = Face(bar);
  EXPECT_EQ(face->valueInterface()->currentValue().toInt(), 1);
  EXPECT_EQ(face->valueInterface()->maximumValue().toInt(), 4);
  EXPECT_EQ(face->text(QAccessible::Value), QString::fromStdString(bar->Text()));
  face->valueInterface()->setCurrentValue(3);
  EXPECT_FALSE(face->actionInterface()->actionNames().contains(
      QAccessibleActionInterface::increaseAction()));
  face->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(bar->Position(), 1);
}

// Its spin button is a part of it, reached through increase and decrease.
TEST_F(ControlsAccessibleTest, SpinEditIsOneSpinBoxWithoutItsButton) {
  auto* edit = new TKitSpinEdit(&form);
  edit->SetMinValue(0);
  edit->SetMaxValue(60);
  edit->SetValue(1);
  SetHint(edit, " ｻﾑﾈｲﾙ画像生成の有無");
  std::vector<std::string> changes;
  edit->OnChange = [&](QObject*) { changes.push_back(edit->Text()); };
  QAccessibleInterface* face = Face(edit);
  EXPECT_EQ(face->text(QAccessible::Name), "ｻﾑﾈｲﾙ画像生成の有無");
  EXPECT_EQ(face->childCount(), 0);
  EXPECT_TRUE(face->state().editable);
  face->valueInterface()->setCurrentValue(30);
  face->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  face->valueInterface()->setCurrentValue(-5);
  EXPECT_EQ(changes, (std::vector<std::string>{"30", "31", "0"}));
  EXPECT_EQ(face->text(QAccessible::Value), "0");
  // Read while the user types: the half-typed text stays.
  edit->SetText("-");
  EXPECT_EQ(face->valueInterface()->currentValue().toInt(), 0);
  EXPECT_EQ(edit->Text(), "-");
  edit->SetReadOnly(true);
  face->valueInterface()->setCurrentValue(7);
  EXPECT_EQ(edit->GetValue(), 0);
}

}  // namespace
}  // namespace tarnick
