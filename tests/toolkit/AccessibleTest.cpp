// The toolkit's controls through Qt's accessibility interfaces alone.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include "toolkit/Accessible.h"
#include "toolkit/AutoLabel.h"
#include "toolkit/CheckBox.h"
#include "toolkit/HintWindow.h"
#include "toolkit/Label.h"
#include "toolkit/StaticLabel.h"
#include "toolkit/TrackBar.h"
#include "toolkit/WinPanel.h"

namespace tarnick {
namespace {

// Asks Qt for a widget's interface; the toolkit's own interfaces answer only once the suite has
// installed them in SetUpTestSuite.
QAccessibleInterface* Face(QWidget* w) {
  return QAccessible::queryAccessibleInterface(w);
}

// Each control in a test is made as a child of form, so Qt deletes it with the fixture and no test
// deletes its own.
class AccessibleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallToolkitAccessibility(); }
  QWidget form;
};

TEST_F(AccessibleTest, LabelsArePlainTextNamedByTheirCaption) {
  auto* label = new TLabel(&form);
  label->SetCaption("動画ﾋﾞｯﾄﾚｰﾄ");
  auto* autoLabel = new TAutoLabel(&form);
  autoLabel->SetCaption("a.avi -> a.mp4");
  auto* staticLabel = new TStaticLabel(&form, "48000Hz");
  const std::pair<QWidget*, QString> cases[] = {
      {label, "動画ﾋﾞｯﾄﾚｰﾄ"}, {autoLabel, "a.avi -> a.mp4"}, {staticLabel, "48000Hz"}};
  for (const auto& [control, name] : cases) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(Face(control)->role(), QAccessible::StaticText);
    EXPECT_EQ(Face(control)->text(QAccessible::Name), name);
  }
  // A caption set later is the name from then on.
  autoLabel->SetCaption("b.avi -> b.mp4");
  EXPECT_EQ(Face(autoLabel)->text(QAccessible::Name), "b.avi -> b.mp4");
}

// A caption becomes the name, and the hint, less its leading blank, becomes the description. With
// no caption the trimmed hint is the name instead, so " 動画のｻｲｽﾞ" names the panel and leaves no
// description. With neither, both are empty.
TEST_F(AccessibleTest, ACaptionNamesAndTheHintDescribesElseTheHintNames) {
  struct Case {
    std::string Caption, Hint;
    QString Name, Description;
  };
  const Case cases[] = {
      {"[ ここにファイルをドロップ ]", " ここにファイルをドロップ", "[ ここにファイルをドロップ ]",
       "ここにファイルをドロップ"},
      {"", " 動画のｻｲｽﾞ", "動画のｻｲｽﾞ", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Hint);
    // A new panel for each case, so no caption or hint carries over from the one before.
    auto* panel = new TWinPanel(&form);
    panel->Caption = c.Caption;
    panel->SetHint(c.Hint);
    QAccessibleInterface* face = Face(panel);
    EXPECT_EQ(face->role(), QAccessible::Grouping);
    EXPECT_EQ(face->text(QAccessible::Name), c.Name);
    EXPECT_EQ(face->text(QAccessible::Description), c.Description);
  }
}

// With range 0..5, position 1 and line size 2, setting 4 gives 4. The decrease action then steps
// back by the line size to 2, and 99 is held to the maximum 5. Each move fires OnChange, so all
// three values are recorded.
TEST_F(AccessibleTest, TrackBarIsASliderMovedThroughItsOwnSetter) {
  auto* bar = new TTrackBar(&form);
  bar->SetRange(0, 5);
  bar->SetPosition(1);
  bar->SetLineSize(2);
  std::vector<int> changes;
  bar->OnChange = [&](TTrackBar* b) { changes.push_back(b->Position()); };
  QAccessibleInterface* face = Face(bar);
  EXPECT_EQ(face->role(), QAccessible::Slider);
  QAccessibleValueInterface* value = face->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->maximumValue().toInt(), 5);
  EXPECT_EQ(value->minimumStepSize().toInt(), 2);
  value->setCurrentValue(4);
  face->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  value->setCurrentValue(99);
  EXPECT_EQ(changes, (std::vector<int>{4, 2, 5}));
  EXPECT_EQ(value->currentValue().toInt(), 5);
}

TEST_F(AccessibleTest, CheckBoxIsNamedWithoutTheBlanksUnderItsNeighbourAndToggles) {
  // The caption starts with five blanks that the name drops, just as the tool tip's single leading
  // blank is dropped from the description.
  auto* box = new TCheckBox("     秒目のサムネイル画像を生成", &form);
  box->setToolTip(" ｻﾑﾈｲﾙ画像生成の有無");
  int clicks = 0;
  box->OnClick = [&](TCheckBox*) { ++clicks; };
  QAccessibleInterface* face = Face(box);
  EXPECT_EQ(face->role(), QAccessible::CheckBox);
  EXPECT_EQ(face->text(QAccessible::Name), "秒目のサムネイル画像を生成");
  EXPECT_EQ(face->text(QAccessible::Description), "ｻﾑﾈｲﾙ画像生成の有無");
  EXPECT_FALSE(face->state().checked);
  face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(face->state().checked);
  EXPECT_EQ(clicks, 1);
  // Once the box is disabled, the toggle action leaves it as it was, still checked.
  box->setEnabled(false);
  face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(box->isChecked());
}

// Each ActivateHint replaces the text, and the same interface reports the newest one as its name.
TEST_F(AccessibleTest, HintWindowIsAToolTipWithItsText) {
  THintWindow hint;
  hint.ActivateHint(TRect{10, 10, 120, 30}, "変換後⇒ﾌｧｲﾙ保存");
  QAccessibleInterface* face = Face(&hint);
  EXPECT_EQ(face->role(), QAccessible::ToolTip);
  EXPECT_EQ(face->text(QAccessible::Name), "変換後⇒ﾌｧｲﾙ保存");
  hint.ActivateHint(TRect{10, 10, 120, 30}, "一覧をｸﾘｱ");
  EXPECT_EQ(face->text(QAccessible::Name), "一覧をｸﾘｱ");
  hint.ReleaseHint();
}

}  // namespace
}  // namespace tarnick
